/*
 * One process-wide atomic switch, on by default, that the sync calls read.
 */
#include "diskwrite.h"

#include <atomic>

namespace {
std::atomic<bool> diskSync{true};
} // namespace

void setDiskSync(bool on)
{
    diskSync = on;
}

bool diskSyncOn()
{
    return diskSync;
}
