#include "namesteplock.h"

#include "lockwait.h"
#include "stopbell.h"
#include "uniquefd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <tuple>
#include <utility>

namespace {
enum class Locked { Yes, NoLocks, GivenUp };

// The exclusive lock of the open folder `fd`.
Locked lockFolder(int fd, const HeldFileWait &wait)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Locked::Yes;
    if (errno != EWOULDBLOCK)
        return Locked::NoLocks;
    if (wait.bell) {
        if (wait.told)
            wait.told(true);
        const LockWait waited = waitForFileLock(fd, wait);
        if (wait.told)
            wait.told(false);
        if (waited == LockWait::GivenUp)
            return Locked::GivenUp;
        return waited == LockWait::Taken ? Locked::Yes : Locked::NoLocks;
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? Locked::Yes : Locked::NoLocks;
}
} // namespace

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
        switch (lockFolder(fd.get(), wait)) {
        case Locked::Yes:
            held.push_back(std::move(fd));
            break;
        case Locked::NoLocks:
            break;
        case Locked::GivenUp:
            unlock();
            return false;
        }
    }
    return true;
}
