#include "deadruns.h"

#include "foldernames.h"
#include "removetree.h"
#include "runlock.h"
#include "runmark.h"

#include <QByteArray>
#include <QHash>

#include <vector>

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
    const std::optional<std::vector<QByteArray>> names = folderNames(folder.fd());
    if (!names)
        return;  // a folder the user may not list keeps what it holds
    QHash<QByteArray, RunNames> runs;
    for (const QByteArray &name : *names) {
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
        if (!runIsOver(folder.fd(), run.key(), taken))
            continue;
        for (const QByteArray &name : run->names)
            removeDeadName(folder.fd(), name, self);
        if (run->lockFile)
            removeDeadName(folder.fd(), lockFileName(run.key()), self);
    }
}
