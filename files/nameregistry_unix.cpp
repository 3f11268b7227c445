#include "nameregistry.h"

#include "removetree.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NameRegistry &nameRegistry()
{
    static NameRegistry &r = *new NameRegistry;
    return r;
}

int listName(NameRegistry &registry, ListedName entry)
{
    size_t slot = 0;
    while (slot < registry.entries.size() && registry.entries[slot].listed)
        ++slot;
    if (slot == registry.entries.size())
        registry.entries.emplace_back();
    entry.listed = true;
    registry.entries[slot] = std::move(entry);
    return int(slot);
}

bool removeListedName(const ListedName &entry)
{
    if (entry.kind == ListedName::Kind::Folder)
        return removeTree(entry.dirfd, entry.name.constData());
    return ::unlinkat(entry.dirfd, entry.name.constData(), 0) == 0 || errno == ENOENT;
}

namespace {
// Whether a listed name in the folder `dirfd` (a file or folder, not a lock
// file) still stands: one that could not be removed.
bool nameStaysIn(const NameRegistry &registry, int dirfd)
{
    struct stat st {};
    for (const ListedName &e : registry.entries) {
        if (e.listed && e.kind != ListedName::Kind::LockFile && e.dirfd == dirfd
            && ::fstatat(dirfd, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
    }
    return false;
}
} // namespace

void removeEveryListedName(NameRegistry &registry)
{
    // A lock file goes after the names it keeps alive: a run that looks at
    // them meanwhile never finds a name without its lock. It stays where one
    // of them could not be removed, so that a later run removes that one.
    for (const ListedName &e : registry.entries) {
        if (e.listed && e.kind != ListedName::Kind::LockFile)
            removeListedName(e);
    }
    for (const ListedName &e : registry.entries) {
        if (e.listed && e.kind == ListedName::Kind::LockFile && !nameStaysIn(registry, e.dirfd))
            removeListedName(e);
    }
}
