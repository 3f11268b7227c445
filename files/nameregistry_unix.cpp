#include "nameregistry.h"

#include "removetree.h"

#include <cerrno>
#include <fcntl.h>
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

void removeEveryListedName(NameRegistry &registry)
{
    // A lock file goes after the names it keeps alive: a run that looks at
    // them meanwhile never finds a name without its lock.
    for (const bool locks : {false, true}) {
        for (const ListedName &e : registry.entries) {
            if (e.listed && (e.kind == ListedName::Kind::LockFile) == locks)
                removeListedName(e);
        }
    }
}
