#pragma once
// Peak resident memory of this process, for the benchmarks.

#include <QtGlobal>

// Bytes; -1 where the platform does not tell.
qint64 peakResidentBytes();
