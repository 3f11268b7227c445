#pragma once
// Waiting for the lock on an open file that another program holds, in a
// way that the user can give up at once (Linux).

struct HeldFileWait;

enum class LockWait { Taken, GivenUp, Failed };

// Takes the exclusive lock (flock) of the open file `fd` once its holder
// lets go, unless `wait` gives it up first. The wait itself is a child
// process that shares the open file: the lock it takes is this process's,
// and giving up kills it, which the kernel takes as the end of its request,
// however far the holder is. It dies with the thread that waits for it.
LockWait waitForFileLock(int fd, const HeldFileWait &wait);

enum class LockTaken { Locked, NoLocks, GivenUp, Failed };

// Takes the exclusive lock (flock) of the open file `fd`: at once where no
// one holds it, else once its holder lets go. With `wait` and its bell the
// wait is told and given up as `wait` says (above); without, only a signal
// that ends the program ends it. NoLocks where the file system keeps no
// locks (a network share whose lock service does not answer): there no
// writer can take one.
LockTaken takeFileLock(int fd, const HeldFileWait *wait);
