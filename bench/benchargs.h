#pragma once
// A benchmark program's command line. What the program does not know is an
// error (the usage on the error output, exit code 2, nothing written): an
// option it does not take is never taken for a file name, nor a word for a
// number.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct CommandLine {
    QSet<QString> flags;             // the flags given
    QHash<QString, QString> values;  // the options given with their value
    QStringList positional;          // the rest, in order
};

// The program's arguments after its name split into the `flags` and the
// `valueOptions` (each followed by its value) that the program takes, and
// the rest. None when an argument begins with "-" and is none of them, an
// option has no value, one is given twice, or an argument holds bytes that
// are no text in the system's encoding (it would name another file than the
// one given).
std::optional<CommandLine> parseCommandLine(int argc, char **argv, const QStringList &flags,
                                            const QStringList &valueOptions = {});

// The positional argument `index` of `line` as a whole number from 1 to
// `most` (digits alone), `fallback` where the line has fewer; none for
// anything else.
std::optional<qint64> countAt(const CommandLine &line, int index, qint64 fallback, qint64 most);

// Prints `usage` on the error output; returns the exit code of a wrong
// command line.
int usageError(const char *usage);
