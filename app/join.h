#pragma once
// Joins recorder files into one new recorder file: the signature record of
// the first input, the records of every input in the order given, and one
// end record with the last input's end time and the duration of all inputs.

#include <QString>
#include <QStringList>

#include <functional>

enum ExitCode { ExitSuccess = 0, ExitFailure = 1 };

using MessageFn = std::function<void(const QString &)>;

// Returns 0 after success and 1 after an error, which is shown through
// `message`. An existing output is never touched; after an error the output
// keeps what was written.
int joinRecordings(const QStringList &inputs, const QString &output, const MessageFn &message);
