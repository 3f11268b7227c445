/*
 * Splits a benchmark program's arguments after its name into flags, options with a value and the
 * rest, refusing any argument it cannot place. countAt reads a positional word as a bounded count,
 * and usageError prints the usage for a refused line.
 */
#include "benchargs.h"

#include "nativepath.h"

#include <algorithm>
#include <cstdio>

namespace {
std::optional<qint64> countArgument(const QString &text, qint64 most)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // Digits alone: no sign, no blank, no other base.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // ok is false for a number beyond qint64; "0" passes the digit test but fails n < 1.
    if (!ok || !digits || n < 1 || n > most)
        return std::nullopt;
    return n;
}
} // namespace

std::optional<CommandLine> parseCommandLine(int argc, char **argv, const QStringList &flags,
                                            const QStringList &valueOptions)
{
    const QStringList arguments = argumentTexts(argc, argv).mid(1);
    CommandLine line;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (!a.isEmpty() && !nativePath(a)) {
            return std::nullopt;
        } else if (!a.startsWith(QLatin1Char('-'))) {
            line.positional << a;
        } else if (flags.contains(a) && !line.flags.contains(a)) {
            line.flags.insert(a);
        } else if (valueOptions.contains(a) && !line.values.contains(a) && i + 1 < arguments.size()) {
            line.values.insert(a, arguments.at(++i));
        } else {
            return std::nullopt;
        }
    }
    return line;
}

std::optional<qint64> countAt(const CommandLine &line, int index, qint64 fallback, qint64 most)
{
    return index < line.positional.size() ? countArgument(line.positional.at(index), most) : fallback;
}

int usageError(const char *usage)
{
    std::fputs(usage, stderr);
    return 2;
}
