#include "unnamedfile.h"

#include "deadruns.h"
#include "ownermode.h"
#include "unfinishedname.h"
#include "privilege.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <unistd.h>

namespace {
const char ProcSelfFd[] = "/proc/self/fd";

bool procAvailable()
{
    return ::access(ProcSelfFd, X_OK) == 0;
}
} // namespace

int createUnnamedFile(const Folder &folder, int permissions)
{
#ifdef O_TMPFILE
    // Read-write whatever the caller writes: the kernel wants a handle that
    // can write, and a file written into another in place is read back.
    return ::openat(folder.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(permissions));
#else
    Q_UNUSED(folder)
    Q_UNUSED(permissions)
    errno = EOPNOTSUPP;
    return -1;
#endif
}

bool canNameUnnamedFiles()
{
    return procAvailable() || hasCapability(CAP_DAC_READ_SEARCH);
}

bool linkUnnamedFile(int fd, const Folder &folder, const QByteArray &name)
{
    if (procAvailable()) {
        const QByteArray self = ProcSelfFd + QByteArray("/") + QByteArray::number(fd);
        return ::linkat(AT_FDCWD, self.constData(), folder.fd(), name.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    // Without /proc only a privileged process may name a file by its handle.
    return ::linkat(fd, "", folder.fd(), name.constData(), AT_EMPTY_PATH) == 0;
}

int createScratchFile()
{
    const std::shared_ptr<const Folder> folder = Folder::temporary();
    if (!folder)
        return -1;
    // In a folder others may read: the user's alone.
    int fd = createUnnamedFile(*folder, OwnerOnlyFile);
    if (fd < 0) {
        removeDeadRunsLeftovers(*folder);
        UnfinishedName named;
        fd = named.createFile(folder, "plixconv-scratch", OwnerOnlyFile);
        named.remove();
    }
    return fd;
}

bool openScratchFile(QFile &file)
{
    const int fd = createScratchFile();
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}
