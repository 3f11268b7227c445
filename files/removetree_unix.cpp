#include "removetree.h"

#include "foldernames.h"
#include "uniquefd.h"

#include <QByteArray>

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Folders inside an unpacked template; deeper ones are not removed.
constexpr int MaxTreeDepth = 64;

// The folder `name` in `dirfd`, opened only where it lies on the same
// mount: never a file system mounted there, nor a folder bound there.
int openOnSameMount(int dirfd, const char *name)
{
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const int fd = int(::syscall(SYS_openat2, dirfd, name, &how, sizeof how));
    if (fd >= 0 || errno != ENOSYS)
        return fd;
    // A kernel without openat2: a mount's root, or another file system.
    const int opened = ::openat(dirfd, name, how.flags);
    if (opened < 0)
        return -1;
    struct stat parent {};
    struct stat inside {};
    struct statx root {};
    const bool mountRoot = ::statx(opened, "", AT_EMPTY_PATH, 0, &root) == 0
                           && (root.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
                           && (root.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (mountRoot || ::fstat(dirfd, &parent) != 0 || ::fstat(opened, &inside) != 0 || parent.st_dev != inside.st_dev) {
        ::close(opened);
        errno = EXDEV;
        return -1;
    }
    return opened;
}

bool removeAt(int dirfd, const char *name, int depth)
{
    if (::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (depth > MaxTreeDepth)
        return false;
    {
        // Closed before the folder goes: some file systems keep an open one.
        const UniqueFd folder(openOnSameMount(dirfd, name));
        if (!folder.valid())
            return false;
        const std::optional<std::vector<QByteArray>> names = folderNames(folder.get());
        if (!names)
            return false;
        for (const QByteArray &n : *names)
            removeAt(folder.get(), n.constData(), depth + 1);
    }
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}
} // namespace

bool removeTree(int dirfd, const char *name)
{
    return removeAt(dirfd, name, 0);
}
