#include "deadruns.h"

#include "foldernames.h"
#include "removetree.h"
#include "runlock.h"
#include "runmark.h"
#include "statusof.h"

#include <QByteArray>
#include <QHash>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Who looks through the folder, and what of a dead run's is theirs to remove.
struct Sweeper {
    uid_t self = 0;
    // A shared folder (the sticky bit, as /tmp has it): only the user's own
    // names, also for root, who could remove anyone's there.
    bool sticky = true;

    // A folder only when it is the user's own; a file also where a
    // privileged run may have given what it made to the owner of the file
    // it replaced.
    bool mayRemove(const struct stat &st) const
    {
        if (st.st_uid == self)
            return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
        return S_ISREG(st.st_mode) && self == 0 && !sticky;
    }
};

Sweeper sweeperOf(const Folder &folder)
{
    Sweeper s;
    s.self = ::geteuid();
    struct stat st {};
    // Where the folder cannot be asked, it is taken as a shared one.
    s.sticky = ::fstat(folder.fd(), &st) != 0 || (st.st_mode & S_ISVTX) != 0;
    return s;
}

// Removes the entry `name` of `dirfd` that was `st` when it was looked at,
// where it is the sweeper's to remove and only while it still stands at
// that name. True when the name is gone.
bool removeEntry(int dirfd, const QByteArray &name, const struct stat &st, const Sweeper &sweeper)
{
    if (!sweeper.mayRemove(st))
        return false;
    struct stat named {};
    if (::fstatat(dirfd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (fileIdOf(named) != fileIdOf(st))
        return false;
    if (S_ISDIR(st.st_mode))
        return removeTree(dirfd, name.constData());
    return ::unlinkat(dirfd, name.constData(), 0) == 0 || errno == ENOENT;
}

// Removes a dead run's name, judged by what the kernel says of the file on
// a descriptor of the name itself (a link is never followed). True when it
// is gone.
bool removeDeadName(int dirfd, const QByteArray &name, const Sweeper &sweeper)
{
    const UniqueFd fd(::openat(dirfd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT;
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && removeEntry(dirfd, name, st, sweeper);
}
} // namespace

void removeDeadRunsLeftovers(const Folder &folder)
{
    if (!folder.firstLookForLeftovers())
        return;
    const std::optional<std::vector<QByteArray>> names = folderNames(folder.fd());
    if (!names)
        return;  // a folder the user may not list keeps what it holds
    // The names of each lock id, and the ids of lock files standing alone.
    QHash<QByteArray, std::vector<QByteArray>> runs;
    for (const QByteArray &name : *names) {
        if (const std::optional<QByteArray> id = lockIdOfLockFile(name)) {
            runs[*id];
        } else if (const std::optional<QByteArray> id = lockIdOf(name)) {
            // A name that no lock keeps is never taken for a dead run's.
            if (!id->isEmpty())
                runs[*id].push_back(name);
        }
    }
    const Sweeper sweeper = sweeperOf(folder);
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        // Only a lock file that is there and free says that its names are a
        // dead run's; its lock stays taken while they go.
        UniqueFd taken;
        if (!runIsOver(folder.fd(), run.key(), sweeper.sticky ? std::optional<uid_t>(sweeper.self) : std::nullopt,
                       taken))
            continue;
        bool allGone = true;
        for (const QByteArray &name : *run)
            allGone = removeDeadName(folder.fd(), name, sweeper) && allGone;
        // The lock file last, and only once none of its names is left: it
        // alone tells a later run that they are a dead run's.
        struct stat lock {};
        if (allGone && ::fstat(taken.get(), &lock) == 0)
            removeEntry(folder.fd(), lockFileName(run.key()), lock, sweeper);
    }
}
