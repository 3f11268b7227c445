#include "runlock.h"

#include "nameregistry.h"
#include "ownermode.h"
#include "runmark.h"
#include "statusof.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// New ids tried before the folder is taken to take no lock file.
constexpr int LockAttempts = 16;
} // namespace

void RunLock::drop()
{
    if (slot >= 0 && owner == ::getpid()) {
        NameRegistry &r = nameRegistry();
        const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
        if (!fileKept)
            ::unlinkat(dirfd, name.constData(), 0);
        r.entries[size_t(slot)] = ListedName();
    }
    // The file goes before its lock: a run that looks meanwhile finds no
    // free lock of a live run.
    file.reset();
    slot = -1;
    users = 0;
    fileKept = false;
    m_id.clear();
}

void RunLock::giveUpFile()
{
    if (slot < 0 || owner != ::getpid())
        return;
    NameRegistry &r = nameRegistry();
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    // Marked first, for a folder that refuses the removal just now (made
    // immutable, say): a lock file that gives no one any right is never a
    // dead run's (runIsOver).
    ::fchmod(file.get(), 0);
    ::unlinkat(dirfd, name.constData(), 0);
    r.entries[size_t(slot)] = ListedName();
    slot = -1;  // nothing more for drop() or a signal to remove
}

QByteArray RunLock::acquire()
{
    const pid_t self = ::getpid();
    if (owner != self) {
        // Made by the process this one was forked from, whose lock it is:
        // a child's names are kept alive by a lock of its own.
        slot = -1;
        drop();
        none = false;
        owner = self;
    }
    if (m_id.isEmpty() && !none && !make())
        none = true;
    if (!m_id.isEmpty())
        ++users;
    return m_id;
}

void RunLock::release()
{
    if (owner == ::getpid() && users > 0 && --users == 0)
        drop();
}

bool RunLock::make()
{
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        const QByteArray id = newLockId();
        const QByteArray lockName = lockFileName(id);
        UniqueFd fd(::openat(dirfd, lockName.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                             mode_t(OwnerOnlyFile)));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            // A run that looked at the folder took it first, and removes it.
            if (errno == EWOULDBLOCK)
                continue;
            ::unlinkat(dirfd, lockName.constData(), 0);
            return false;
        }
        // Still the file at the name: a run that took it before this lock
        // removed it.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) != 0
            || ::fstatat(dirfd, lockName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || fileIdOf(held) != fileIdOf(named))
            continue;
        ListedName entry;
        entry.dirfd = dirfd;
        entry.name = lockName;
        entry.kind = ListedName::Kind::LockFile;
        slot = listName(nameRegistry(), entry);
        file = std::move(fd);
        name = lockName;
        m_id = id;
        return true;
    }
    return false;
}

bool runIsOver(int dirfd, const QByteArray &lockId, std::optional<uid_t> owner, UniqueFd &taken)
{
    const QByteArray lockName = lockFileName(lockId);
    // Unreadable (another user's) or gone: it may be alive, or no run's.
    UniqueFd fd(::openat(dirfd, lockName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return false;
    // Another user's lock is not even tried where only the user's own count:
    // taking it, however briefly, could keep that user's run from its lock.
    // One that gives no one any right was given up by its run, which kept a
    // file of the user's under one of its names (RunLock::giveUpFile).
    struct stat held {};
    if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) || (owner && held.st_uid != *owner)
        || (held.st_mode & 07777) == 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Taken, but perhaps of a file that another run removed meanwhile (its
    // own at its end, or a dead run's after its names): only the file at the
    // name says whether the names are a dead run's.
    struct stat named {};
    if (::fstatat(dirfd, lockName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || fileIdOf(named) != fileIdOf(held))
        return false;
    taken = std::move(fd);
    return true;
}
