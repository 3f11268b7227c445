#include "deadruns.h"

#include "removetree.h"
#include "runmark.h"

#include <QByteArray>

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void removeDeadRunsLeftovers(const Folder &folder)
{
    if (!currentRun().known() || !folder.firstLookForLeftovers())
        return;
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;  // a folder the user may not list keeps what it holds
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<QByteArray> dead;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        const std::optional<RunMark> mark = markOf(name);
        if (mark && isDeadRun(*mark))
            dead.push_back(name);
    }
    const uid_t self = ::geteuid();
    for (const QByteArray &name : dead) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // What a privileged run made may have been given to the file's
        // owner; a folder is always the run's own.
        if (S_ISDIR(st.st_mode)) {
            if (st.st_uid == self)
                removeTree(::dirfd(dir), name.constData());
        } else if (S_ISREG(st.st_mode) && (st.st_uid == self || self == 0)) {
            ::unlinkat(::dirfd(dir), name.constData(), 0);
        }
    }
    ::closedir(dir);
}
