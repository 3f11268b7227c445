#pragma once
// The list of unfinished names (unfinishedname.h) and of the lock files that
// keep them alive for other runs (runlock.h), shared by what makes and
// finishes them and by the removal when a signal ends the program
// (endingsignals.h). Inside files/ only.

#include "folder.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <vector>

struct ListedName {
    enum class Kind { File, Folder, LockFile };
    // Held while a file or folder is listed; a lock file is listed by its
    // folder, which unlists it before it closes.
    std::shared_ptr<const Folder> folder;
    int dirfd = -1;  // the folder's descriptor
    QByteArray name;
    Kind kind = Kind::File;
    bool listed = false;
};

struct NameRegistry {
    // Timed: the removal after a crash does not wait forever for a thread
    // that crashed holding it. Recursive: a step that must be done whole
    // (endingsignals.h) may make, name and remove names itself.
    std::recursive_timed_mutex mutex;
    std::vector<ListedName> entries;  // a slot is used again once it was cleared
};

// The one list of the process; never destroyed, so that the removal may
// still use it while the program ends, after the static objects have gone.
NameRegistry &nameRegistry();

// Lists a name that was just made, with the list's lock held; its slot.
int listName(NameRegistry &registry, ListedName entry);
// Removes the listed name from its folder. True when it is gone.
bool removeListedName(const ListedName &entry);
// Removes every listed name, the lock files last (each only where none of
// its names stayed), with the list's lock held.
void removeEveryListedName(NameRegistry &registry);
