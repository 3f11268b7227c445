#include "casefolding.h"

#include "foldernames.h"
#include "statusof.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum class Listed { Both, NotBoth, Unknown };

// Whether the folder's listing holds both names, each as its own entry.
Listed bothListed(const Folder &folder, const QByteArray &a, const QByteArray &b)
{
    const std::optional<std::vector<QByteArray>> names = folderNames(folder.fd());
    if (!names)
        return Listed::Unknown;
    const auto listed = [&names](const QByteArray &n) { return std::find(names->begin(), names->end(), n) != names->end(); };
    return listed(a) && listed(b) ? Listed::Both : Listed::NotBoth;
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
