#include "namesteplock.h"

#include "lockwait.h"
#include "stopbell.h"
#include "uniquefd.h"

#include <algorithm>
#include <fcntl.h>
#include <tuple>
#include <utility>

NameStepLock::~NameStepLock()
{
    unlock();
}

void NameStepLock::unlock()
{
    held.clear();
}

bool NameStepLock::lock(std::vector<std::shared_ptr<const Folder>> folders, const HeldFileWait &wait)
{
    unlock();
    // Not told: the holder is most likely another run that commits into the
    // same folder just then, which holds no file of this run's.
    HeldFileWait untold = wait;
    untold.told = nullptr;
    std::vector<std::pair<FileId, std::shared_ptr<const Folder>>> byId;
    for (std::shared_ptr<const Folder> &folder : folders) {
        if (!folder)
            continue;
        const FileId id = folder->status().id;
        if (!id.known)
            continue;
        const bool known =
            std::any_of(byId.begin(), byId.end(), [&id](const auto &other) { return other.first == id; });
        if (!known)
            byId.emplace_back(id, std::move(folder));
    }
    std::sort(byId.begin(), byId.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first.device, a.first.inode) < std::tie(b.first.device, b.first.inode);
    });
    for (const auto &folder : byId) {
        // An open file of its own: the lock is this object's alone, and it
        // goes with the descriptor.
        UniqueFd fd(::openat(folder.second->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid())
            continue;
        switch (takeFileLock(fd.get(), &untold)) {
        case LockTaken::Locked:
            held.push_back(std::move(fd));
            break;
        case LockTaken::NoLocks:
        case LockTaken::Failed:
            break;
        case LockTaken::GivenUp:
            unlock();
            return false;
        }
    }
    return true;
}
