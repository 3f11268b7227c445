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

bool removeListedName(const ListedName &entry)
{
    if (entry.isFolder)
        return removeTree(entry.folder->fd(), entry.name.constData());
    return ::unlinkat(entry.folder->fd(), entry.name.constData(), 0) == 0 || errno == ENOENT;
}

void removeEveryListedName(NameRegistry &registry)
{
    for (const ListedName &e : registry.entries) {
        if (e.listed)
            removeListedName(e);
    }
}
