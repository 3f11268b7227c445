#pragma once
// Runs a test's body in a forked child, for what must not touch the test
// process itself: another user, mounts of its own, an alarm.

#include <functional>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit code, or -1 when it could not be made or ended
// otherwise (a signal). The child ends with _exit: nothing of the test runs
// twice.
inline int inForkedChild(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
