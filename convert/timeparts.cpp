#include "timeparts.h"

#include "platformtime.h"

// One place breaks times down for the whole program, the platform's
// thread-safe calls behind it.

bool utcTimeParts(qint64 seconds, std::tm &parts)
{
    return utcBrokenDown(seconds, &parts);
}

bool localTimeParts(qint64 seconds, std::tm &parts)
{
    return localBrokenDown(seconds, &parts);
}
