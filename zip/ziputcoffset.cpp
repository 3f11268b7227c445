// The present UTC offset, one branch per platform.
#include "ziptime.h"

#include "platformtime.h"

#include <QtGlobal>

#include <cmath>
#include <ctime>

#ifdef Q_OS_WIN

int zip_currentUtcOffset()
{
    const time_t now = time(nullptr);
    _tzset();
    std::tm utc;
    if (!utcBrokenDown(int64_t(now), &utc))
        return 0;
    const time_t utcAsLocal = mktime(&utc);
    std::tm local;
    if (!localBrokenDown(int64_t(now), &local))
        return 0;
    const bool dst = local.tm_isdst > 0;
    const time_t localBack = mktime(&local);
    // mktime reads the UTC fields as local time, so this difference is the offset with its sign
    // flipped; adding 0.5 before floor rounds it to whole seconds.
    const double d = std::floor(difftime(utcAsLocal, localBack) + 0.5);
    return int(-d) + (dst ? 3600 : 0);
}

#else

int zip_currentUtcOffset()
{
    std::tm local;
    if (!localBrokenDown(int64_t(time(nullptr)), &local))
        return 0;
    // tm_gmtoff already holds seconds east of UTC, with DST included.
    return int(local.tm_gmtoff);
}

#endif
