#include "rawtext.h"

#include "platformtime.h"

void TimeText::rebuild(int64_t seconds)
{
    std::tm t{};
    if (!utcBrokenDown(seconds, &t))
        t = std::tm{};
    // The reader's times are unsigned 32-bit seconds, 1970 to 2106: every
    // field is in range, and the year has the four digits the formats want.
    textSize = int(putDateTime(text, t, separator) - text);
    cachedSecond = seconds;
    cachedValid = true;
}
