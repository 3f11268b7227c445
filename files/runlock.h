#pragma once
// The lock that tells other runs that the unfinished names a process made in
// a folder are alive: a lock file in that folder (runmark.h), locked for as
// long as the process may write there. The system drops the lock when the
// process ends, however it ends, whatever namespaces, clocks and clones
// say: a lock that can be taken is no live run's.

#include "uniquefd.h"

#include <QByteArray>

#include <optional>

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
    // A name it kept alive could not be removed: the lock file then stays
    // when the lock is let go, so that a later run finds that name a dead
    // run's and removes it.
    void keepFile() { fileKept = true; }
    // A name it kept alive now holds a file of the user's that must stay
    // where it is: the lock file goes at once, so that no later run takes
    // that name for a dead run's; where the folder refuses that, it stays,
    // marked so (no rights at all) that no run takes it for a dead one's.
    // The lock is still held until its last name is finished; names of it
    // that a kill leaves in the folder then stay for the user to remove.
    void giveUpFile();

private:
    bool make();
    void drop();

    int dirfd;
    UniqueFd file;
    QByteArray m_id;
    QByteArray name;
    pid_t owner = 0;   // the process that made it: a forked child makes its own
    bool none = false; // the file system holds no lock
    bool fileKept = false;
    int users = 0;     // names it keeps alive
    int slot = -1;
};

// Whether the run of the lock `lockId` in the folder `dirfd` is over for
// certain: its lock file is there, a file (of `owner`'s, where one is
// given) that its run did not give up, its lock can be taken, and it still
// stands at its name once taken. A lock file that is gone tells nothing: a name of that lock may be
// the user's own file that only looks like a run's. A lock that was taken
// stays in `taken` while the run's names are removed.
bool runIsOver(int dirfd, const QByteArray &lockId, std::optional<uid_t> owner, UniqueFd &taken);
