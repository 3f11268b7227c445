#include "diskwrite.h"

#include "folder.h"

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

bool syncFolder(const Folder &folder)
{
    return !diskSync || folder.sync();
}
