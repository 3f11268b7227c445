#include "lockwait.h"

#include "stopbell.h"
#include "uniquefd.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The child, between its fork and its end: system calls only, since the
// other threads of the process it was forked from may have held any lock.
[[noreturn]] void lockInChild(int fd, int said, pid_t parent)
{
    // No child waits on for a run that is gone: killed with the thread that
    // forked it, and gone at once when that ended before this was set.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    const int locked = ::flock(fd, LOCK_EX);
    const char taken = 1;
    ::_exit(locked == 0 && ::write(said, &taken, 1) == 1 ? 0 : 1);
}
} // namespace

LockWait waitForFileLock(int fd, const HeldFileWait &wait)
{
    const auto givenUp = [&wait] { return wait.givenUp && wait.givenUp(); };
    if (givenUp())
        return LockWait::GivenUp;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return LockWait::Failed;
    UniqueFd heard(ends[0]);
    UniqueFd said(ends[1]);
    const pid_t parent = ::getpid();
    // The child is born with every signal held back, and keeps them so: a
    // signal meant for the run (Ctrl+C to the whole group, a kill of the
    // wrong process) must not run the run's own handlers in this copy of it,
    // which would remove the run's unfinished names while the run goes on.
    // Only SIGKILL ends it, from the run or with it.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t child = ::fork();
    if (child == 0)
        lockInChild(fd, said.get(), parent);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    said.reset();
    if (child < 0)
        return LockWait::Failed;
    // The child's word, or its end; or the bell. No timer: the kernel wakes
    // this thread for either.
    pollfd watched[2] = {{heard.get(), POLLIN, 0}, {wait.bell ? wait.bell->descriptor() : -1, POLLIN, 0}};
    bool gaveUp = false;
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            ::kill(child, SIGKILL);
            break;
        }
        if (watched[0].revents != 0)
            break;
        if (watched[1].revents != 0) {
            if (givenUp()) {
                gaveUp = true;
                ::kill(child, SIGKILL);
                break;
            }
            // A bell rung without a stop stays rung: it would wake this
            // thread again and again.
            watched[1].fd = -1;
        }
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // A lock the child took just before it was killed is held all the same:
    // the caller lets it go.
    char taken = 0;
    if (::read(heard.get(), &taken, 1) == 1 && taken == 1)
        return LockWait::Taken;
    return gaveUp ? LockWait::GivenUp : LockWait::Failed;
}

LockTaken takeFileLock(int fd, const HeldFileWait *wait)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return LockTaken::Locked;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
        return LockTaken::NoLocks;
    if (errno != EWOULDBLOCK)
        return LockTaken::Failed;
    // Another program holds it: a wait that may be long.
    if (wait && wait->bell) {
        if (wait->told)
            wait->told(true);
        const LockWait waited = waitForFileLock(fd, *wait);
        if (wait->told)
            wait->told(false);
        switch (waited) {
        case LockWait::Taken:
            return LockTaken::Locked;
        case LockWait::GivenUp:
            return LockTaken::GivenUp;
        case LockWait::Failed:
            break;
        }
        return LockTaken::Failed;
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? LockTaken::Locked : LockTaken::Failed;
}
