#pragma once
// Who waits for a lock on a file: /proc/locks lists each waiter after "->",
// with its process id and the file's device and inode.

#include "testfiles.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

// The processes that wait for a lock, each with the file, as /proc/locks
// writes it ("MAJOR:MINOR:INODE").
struct LockWaiter {
    pid_t pid;
    QByteArray file;
};

inline QList<LockWaiter> lockWaiters()
{
    QList<LockWaiter> waiters;
    for (const QByteArray &line : readFile("/proc/locks").split('\n')) {
        if (!line.contains("->"))
            continue;
        // "1: -> FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 7)
            waiters.push_back({pid_t(fields.at(5).toInt()), fields.at(6)});
    }
    return waiters;
}

// The process that started `pid`; 0 when it is gone.
inline pid_t parentOf(pid_t pid)
{
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ")".
    const QByteArray stat = readFile("/proc/" + QByteArray::number(pid) + "/stat");
    const int end = stat.lastIndexOf(')');
    const QList<QByteArray> after = end < 0 ? QList<QByteArray>() : stat.mid(end + 2).split(' ');
    return after.size() > 1 ? pid_t(after.at(1).toInt()) : 0;
}

// Whether `pid`, or a process it started, waits for a lock.
inline bool waitsForLock(pid_t pid)
{
    for (const LockWaiter &w : lockWaiters()) {
        if (w.pid == pid || parentOf(w.pid) == pid)
            return true;
    }
    return false;
}

// The processes that wait for a lock on the file at `path`.
inline QList<pid_t> waitersOn(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(qulonglong(st.st_ino));
    QList<pid_t> pids;
    for (const LockWaiter &w : lockWaiters()) {
        if (w.file == file)
            pids << w.pid;
    }
    return pids;
}
