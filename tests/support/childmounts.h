#pragma once
// A forked child with mounts of its own: a small file system that fills up,
// a machine without /proc. Tests run as root, who may make a private mount
// namespace; what the child mounts is gone with it.

#include "forkedchild.h"

#include <QByteArray>

#include <functional>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a child process with a private mount namespace; its result
// is the child's exit code, or -1 when the child could not be made, could
// not have mounts of its own (125) or ended otherwise.
inline int inPrivateMounts(const std::function<int()> &body)
{
    return inForkedChild([&body] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 125;
        return body();
    });
}

// A tmpfs of `options` (such as "size=4m") at `folder`.
inline bool mountTmpfs(const QByteArray &folder, const char *options)
{
    return ::mount("tmpfs", folder.constData(), "tmpfs", 0, options) == 0;
}

// /proc covered by an empty file system: a machine without it.
inline bool hideProc()
{
    return ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") == 0;
}

// Takes `capability` out of the process's effective set.
inline bool dropCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[capability / 32].effective &= ~(1u << (capability % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}
