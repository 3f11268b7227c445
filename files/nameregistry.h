#pragma once
// The list of unfinished names (unfinishedname.h), shared by the names that
// are made and finished and by the removal when a signal ends the program
// (endingsignals.h). Inside files/ only.

#include "folder.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <vector>

struct ListedName {
    std::shared_ptr<const Folder> folder;
    QByteArray name;
    bool isFolder = false;
    bool listed = false;
};

struct NameRegistry {
    // Timed: the removal after a crash does not wait forever for a thread
    // that crashed holding it.
    std::timed_mutex mutex;
    std::vector<ListedName> entries;  // a slot is used again once it was cleared
};

// The one list of the process; never destroyed, so that the removal may
// still use it while the program ends, after the static objects have gone.
NameRegistry &nameRegistry();

// Removes the listed name from its folder. True when it is gone.
bool removeListedName(const ListedName &entry);
// Removes every listed name; called with the list's lock held.
void removeEveryListedName(NameRegistry &registry);
