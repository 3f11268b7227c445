/*
 * Renames without replacing by renameat2 where it is built and supported, else by a hard link and
 * then unlinking the old name, else by a plain rename once a look finds nothing at the new name;
 * swapping has no fallback.
 */
#include "renamefree.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool renameWithoutReplacing(int dirfd, const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirfd, from, dirfd, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::linkat(dirfd, from, dirfd, to, 0) == 0) {
        if (::unlinkat(dirfd, from, 0) == 0)
            return true;
        ::unlinkat(dirfd, to, 0);  // one name each, or none
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    struct stat st {};
    if (::fstatat(dirfd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;  // as the rename that refuses to replace says it
        return false;
    }
    // A look that failed for a reason other than ENOENT returns false with its errno.
    return errno == ENOENT && ::renameat(dirfd, from, dirfd, to) == 0;
}

bool exchangeNames(int dirfd, const char *a, const char *b)
{
#ifdef RENAME_EXCHANGE
    return ::renameat2(dirfd, a, dirfd, b, RENAME_EXCHANGE) == 0;
#else
    errno = ENOSYS;
    return false;
#endif
}
