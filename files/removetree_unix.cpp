#include "removetree.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Folders inside an unpacked template; deeper ones are not removed.
constexpr int MaxTreeDepth = 64;

bool removeAt(int dirfd, const char *name, int depth)
{
    if (::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (depth > MaxTreeDepth)
        return false;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    bool removed = true;
    for (const QByteArray &n : names)
        removed = removeAt(::dirfd(dir), n.constData(), depth + 1) && removed;
    ::closedir(dir);
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}
} // namespace

bool removeTree(int dirfd, const char *name)
{
    return removeAt(dirfd, name, 0);
}
