#include "namesteplock.h"

// A folder cannot be locked here as a file is, and names are never swapped:
// a name another run took meanwhile keeps the earlier file beside it.
NameStepLock::~NameStepLock() = default;

void NameStepLock::unlock()
{
}

bool NameStepLock::lock(std::vector<std::shared_ptr<const Folder>>, const HeldFileWait &)
{
    return true;
}
