/*
 * Wraps the C library's time conversions: 64-bit seconds are range-checked into time_t before
 * gmtime or localtime, using the reentrant variant of each platform, and mktime turns a local
 * broken-down time back into seconds.
 */
#include "platformtime.h"

#include <QtGlobal>

#include <limits>

namespace {
bool toTimeT(int64_t seconds, std::time_t *t)
{
    if (seconds < int64_t(std::numeric_limits<std::time_t>::min())
        || seconds > int64_t(std::numeric_limits<std::time_t>::max()))
        return false;
    *t = std::time_t(seconds);
    return true;
}
} // namespace

bool utcBrokenDown(int64_t seconds, std::tm *out)
{
    std::time_t t;
    if (!toTimeT(seconds, &t))
        return false;
#ifdef Q_OS_WIN
    return gmtime_s(out, &t) == 0;
#else
    return gmtime_r(&t, out) != nullptr;
#endif
}

bool localBrokenDown(int64_t seconds, std::tm *out)
{
    std::time_t t;
    if (!toTimeT(seconds, &t))
        return false;
#ifdef Q_OS_WIN
    return localtime_s(out, &t) == 0;
#else
    return localtime_r(&t, out) != nullptr;
#endif
}

bool localToSeconds(std::tm local, int64_t *seconds)
{
    const std::time_t t = std::mktime(&local);
    // mktime also returns -1 for the second before 1970, so that moment counts as a failure too.
    if (t == std::time_t(-1))
        return false;
    *seconds = int64_t(t);
    return true;
}
