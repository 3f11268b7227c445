#pragma once
// Another user than the one running: tests run as root, for whom a file's
// permissions refuse nothing, so what a user may not do is tried in a child
// process that has dropped to an unprivileged user.

#include "forkedchild.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

// The unprivileged user and group of the tests ("nobody", "nogroup").
constexpr uid_t OtherUid = 65534;
constexpr gid_t OtherGid = 65534;
// A third user, who owns nothing but what a test gives them.
constexpr uid_t ThirdUid = 65533;

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Makes this process (a forked child) the user `uid`, of the unprivileged
// group, with no further groups. False when the system refused.
inline bool becomeUser(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(OtherGid) == 0 && ::setuid(uid) == 0;
}

// Runs `body` in a child process as the unprivileged user; its result is the
// child's exit code, or -1 when the child could not be made or ended
// otherwise. The child ends with _exit: nothing of the test runs twice.
inline int asOtherUser(const std::function<int()> &body)
{
    return inForkedChild([&body] {
        if (!becomeUser(OtherUid))
            return 125;
        return body();
    });
}

// Gives a path (a link itself, not its target) to a user and group.
inline bool giveTo(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

inline bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}
