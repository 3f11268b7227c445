#include "timeparts.h"

#include <limits>

#ifdef Q_OS_WIN

bool utcTimeParts(qint64 seconds, std::tm &parts)
{
    const __time64_t t = seconds;
    return _gmtime64_s(&parts, &t) == 0;
}

bool localTimeParts(qint64 seconds, std::tm &parts)
{
    const __time64_t t = seconds;
    return _localtime64_s(&parts, &t) == 0;
}

#else

namespace {

bool fitsTimeT(qint64 seconds)
{
    return seconds >= qint64(std::numeric_limits<time_t>::min()) && seconds <= qint64(std::numeric_limits<time_t>::max());
}

} // namespace

bool utcTimeParts(qint64 seconds, std::tm &parts)
{
    if (!fitsTimeT(seconds))
        return false;
    const time_t t = time_t(seconds);
    return gmtime_r(&t, &parts) != nullptr;
}

bool localTimeParts(qint64 seconds, std::tm &parts)
{
    if (!fitsTimeT(seconds))
        return false;
    const time_t t = time_t(seconds);
    return localtime_r(&t, &parts) != nullptr;
}

#endif
