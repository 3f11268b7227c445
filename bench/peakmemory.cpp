#include "peakmemory.h"

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

qint64 peakResidentBytes()
{
#ifdef Q_OS_WIN
    return -1;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return qint64(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
#endif
}
