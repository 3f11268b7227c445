#pragma once
// Peak resident memory and CPU time of this process, for the benchmarks.

#include <QtGlobal>

// Bytes; -1 where the platform does not tell.
qint64 peakResidentBytes();

// User and system time so far, in seconds; -1 where the platform does not tell.
double processCpuSeconds();
