#include "deadruns.h"

#include "removetree.h"
#include "runlock.h"
#include "runmark.h"

#include <QByteArray>
#include <QHash>

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The names of one lock's run, its lock file among them.
struct RunNames {
    std::vector<QByteArray> names;
    bool lockFile = false;
};

// Removes a dead run's name: what a privileged run made may have been given
// to the file's owner; a folder is always the run's own.
void removeDeadName(int dirfd, const QByteArray &name, uid_t self)
{
    struct stat st {};
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (st.st_uid == self)
            removeTree(dirfd, name.constData());
    } else if (S_ISREG(st.st_mode) && (st.st_uid == self || self == 0)) {
        ::unlinkat(dirfd, name.constData(), 0);
    }
}
} // namespace

void removeDeadRunsLeftovers(const Folder &folder)
{
    if (!folder.firstLookForLeftovers())
        return;
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;  // a folder the user may not list keeps what it holds
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    QHash<QByteArray, RunNames> runs;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (const std::optional<QByteArray> id = lockIdOfLockFile(name)) {
            runs[*id].lockFile = true;
        } else if (const std::optional<QByteArray> id = lockIdOf(name)) {
            // A name that no lock keeps is never taken for a dead run's.
            if (!id->isEmpty())
                runs[*id].names.push_back(name);
        }
    }
    const uid_t self = ::geteuid();
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        // The lock stays taken while the names go, and the lock file last.
        UniqueFd taken;
        if (!runIsOver(::dirfd(dir), run.key(), taken))
            continue;
        for (const QByteArray &name : run->names)
            removeDeadName(::dirfd(dir), name, self);
        if (run->lockFile)
            removeDeadName(::dirfd(dir), lockFileName(run.key()), self);
    }
    ::closedir(dir);
}
