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
        ::unlinkat(dirfd, name.constData(), 0);
        r.entries[size_t(slot)] = ListedName();
    }
    // The file goes before its lock: a run that looks meanwhile finds no
    // free lock of a live run.
    file.reset();
    slot = -1;
    users = 0;
    m_id.clear();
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

bool runIsOver(int dirfd, const QByteArray &lockId, UniqueFd &taken)
{
    UniqueFd fd(::openat(dirfd, lockFileName(lockId).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT;  // unreadable (another user's): it may be alive
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    taken = std::move(fd);
    return true;
}
