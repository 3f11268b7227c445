/*
 * Lists a folder's names through a directory stream on a new descriptor of its own, leaving the
 * caller's descriptor and its position untouched.
 */
#include "foldernames.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

std::optional<std::vector<QByteArray>> folderNames(int fd)
{
    // A description of its own: the listing moves its position alone.
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(own);
    // When fdopendir fails, the descriptor is still open and must be closed here; after it
    // succeeds, closedir closes it.
    if (!dir) {
        ::close(own);
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}
