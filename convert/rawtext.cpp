#include "rawtext.h"

#include "platformtime.h"

void TimeText::rebuild(int64_t seconds)
{
    std::tm t{};
    if (!utcBrokenDown(seconds, &t))
        t = std::tm{};
    // The reader's times are unsigned 32-bit seconds, 1970 to 2106: every
    // field is in range there, and the formatter writes what the raw outputs
    // have always written. Beyond that they differ: the raw outputs write the
    // year in exactly four digits, its last four, where the formatter widens
    // the field. The raw outputs' bytes are kept: a later year is cut to its
    // last four digits. (No time before 1970 reaches a raw output.)
    constexpr int YearDigitsLimit = 10000;
    const int year = t.tm_year + 1900;
    if (year >= YearDigitsLimit)
        t.tm_year = year % YearDigitsLimit - 1900;
    textSize = int(putDateTime(text, t, separator) - text);
    cachedSecond = seconds;
    cachedValid = true;
}
