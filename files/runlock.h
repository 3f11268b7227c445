#pragma once
// The lock that tells other runs that the unfinished names a process made in
// a folder are alive: a lock file in that folder (runmark.h), locked for as
// long as the process may write there. The system drops the lock when the
// process ends, however it ends, whatever namespaces, clocks and clones
// say: a lock that can be taken is no live run's.

#include "uniquefd.h"

#include <QByteArray>

#include <sys/types.h>

class RunLock
{
public:
    // In the folder `dirfd`, which stays open while this lives.
    explicit RunLock(int dirfd) : dirfd(dirfd) {}
    // Removes the lock file, and then lets the lock go.
    ~RunLock() { drop(); }
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    // For one more name: the lock's id, the lock made for the first name,
    // with the list of names locked (nameregistry.h). Empty, and nothing
    // counted, where the folder's file system holds no lock.
    QByteArray acquire();
    // That name is finished: with the last, the lock file goes.
    void release();

private:
    bool make();
    void drop();

    int dirfd;
    UniqueFd file;
    QByteArray m_id;
    QByteArray name;
    pid_t owner = 0;   // the process that made it: a forked child makes its own
    bool none = false; // the file system holds no lock
    int users = 0;     // names it keeps alive
    int slot = -1;
};

// Whether the run of the lock `lockId` in the folder `dirfd` is over for
// certain: its lock file is gone, or its lock can be taken. A lock that was
// taken stays in `taken` while the run's names are removed.
bool runIsOver(int dirfd, const QByteArray &lockId, UniqueFd &taken);
