#pragma once
// One run at a time takes, gives back and keeps names in a folder. A run
// that swapped a name and then fails puts the earlier file back only where
// no other run has taken that name in between; two runs of one recording
// at once (its repaired copy) would otherwise each find the name the
// other's, and the earlier copy could end up with neither. The lock is the
// folder's own (flock), so the kernel drops it with its holder, however
// the run ends.

#include "folder.h"
#include "uniquefd.h"

#include <memory>
#include <vector>

struct HeldFileWait;

class NameStepLock
{
public:
    NameStepLock() = default;
    ~NameStepLock();
    NameStepLock(const NameStepLock &) = delete;
    NameStepLock &operator=(const NameStepLock &) = delete;

    // Locks each of `folders` once, in the order of their identities, so
    // that two runs that share folders never wait for each other in a
    // circle. Another run that holds one is waited for and given up as
    // `wait` says (lockwait.h), but not told: the holder is most likely
    // another run that commits into the same folder just then. False when
    // given up, with nothing held. A folder
    // whose file system keeps no locks, or that this user may not open for
    // reading, is gone on with unlocked: such a run is as safe as one
    // without this lock, since a name another took meanwhile keeps the
    // earlier file beside it rather than putting it back.
    bool lock(std::vector<std::shared_ptr<const Folder>> folders, const HeldFileWait &wait);

private:
    void unlock();

#ifndef Q_OS_WIN
    std::vector<UniqueFd> held;  // descriptors of their own: closed, the lock goes
#endif
};
