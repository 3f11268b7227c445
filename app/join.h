#pragma once
// Joins recorder files into one new recorder file: the signature record of
// the first input, the records of every input in the order given, and one
// end record with the last input's end time and the duration of all inputs.

#include <QString>
#include <QStringList>

#include <functional>

enum ExitCode {
    ExitSuccess = 0,    // every input joined whole
    ExitFailure = 1,    // nothing at the output path
    ExitInputsCut = 2,  // joined, but inputs were cut where they are marked for repair (a zero gap, damage)
};

using MessageFn = std::function<void(const QString &)>;

// Returns an ExitCode; an error, or the inputs that were cut, are shown
// through `message`. An existing output is never touched. The output is
// written under a temporary name beside it and takes its name only when
// whole: after an error nothing is at the output path.
int joinRecordings(const QStringList &inputs, const QString &output, const MessageFn &message);
