#include "casefolding.h"

#include "statusof.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum class Listed { Both, NotBoth, Unknown };

// Whether the folder's listing holds both names, each as its own entry.
Listed bothListed(const Folder &folder, const QByteArray &a, const QByteArray &b)
{
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Listed::Unknown;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return Listed::Unknown;
    }
    bool seenA = false;
    bool seenB = false;
    while (const dirent *e = ::readdir(dir)) {
        seenA = seenA || a == e->d_name;
        seenB = seenB || b == e->d_name;
    }
    ::closedir(dir);
    return seenA && seenB ? Listed::Both : Listed::NotBoth;
}
} // namespace

bool foldsCase(const Folder &folder, const QByteArray &existingName)
{
    const QByteArray other = otherCaseName(existingName);
    struct stat named {};
    if (other == existingName || ::fstatat(folder.fd(), existingName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    struct stat otherCase {};
    if (::fstatat(folder.fd(), other.constData(), &otherCase, AT_SYMLINK_NOFOLLOW) != 0)
        return errno != ENOENT;
    if (fileIdOf(named) == fileIdOf(otherCase))
        return true;
    // Two identities: two entries of a folder that keeps case, each listed,
    // or one entry of a card through FUSE, listed once.
    return bothListed(folder, existingName, other) != Listed::Both;
}
