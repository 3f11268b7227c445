#pragma once
// The mark of the program's own names for unfinished files, and of the lock
// files that say whose they are. A name carries the id of a lock its run
// holds in the same folder (runlock.h) for as long as it may write there;
// the system drops the lock when the run ends, however it ends. A name
// whose lock file is there and can be locked is a dead run's; one whose
// lock file is gone may be the user's own file, and stays. The mark only
// tells the program's names from the user's own files.

#include <QByteArray>

#include <optional>

// A new hidden name for an unfinished file made from `base` (a file name;
// shortened, so that any name length limit takes it), with the id of the
// lock that keeps it alive; an empty id marks a name that no lock keeps,
// which is never taken for a dead run's.
QByteArray markedName(const QByteArray &base, const QByteArray &lockId);
// The lock id in a name that markedName made (empty for a name that no lock
// keeps); none for any other name.
std::optional<QByteArray> lockIdOf(const QByteArray &name);

// The name of the lock file of the lock `lockId`, and the id in such a name
// (none for any other name).
QByteArray lockFileName(const QByteArray &lockId);
std::optional<QByteArray> lockIdOfLockFile(const QByteArray &name);

// A new random lock id.
QByteArray newLockId();

// A plain name beside `base` (a file name) for a file of the user's that the
// program keeps there, "<base>.earlier", or with `attempt` above 0 a
// numbered one: short enough for any name length limit, and never one that
// the mark's shape takes for the program's, so that no sweep removes it.
QByteArray keptName(const QByteArray &base, int attempt);
