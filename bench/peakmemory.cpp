/*
 * Reads this process's peak resident memory and CPU time through getrusage; the Windows build
 * reports -1 for both.
 */
#include "peakmemory.h"

#ifdef Q_OS_WIN

qint64 peakResidentBytes()
{
    return -1;
}

double processCpuSeconds()
{
    return -1;
}

#else

#include <sys/resource.h>

qint64 peakResidentBytes()
{
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : -1;  // Linux counts kilobytes
}

double processCpuSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    // User and system times are summed in seconds and microseconds separately: 1.6 s user plus 0.5
    // s system gives 1 + 1100000/1e6 = 2.1 s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

#endif
