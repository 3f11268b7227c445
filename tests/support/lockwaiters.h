#pragma once
// Whether a process waits for a lock on a file: /proc/locks lists each
// waiter after "->", with its process id.

#include "testfiles.h"

#include <QByteArray>

#include <sys/types.h>

inline bool waitsForLock(pid_t pid)
{
    const QByteArray wanted = " " + QByteArray::number(pid) + " ";
    for (const QByteArray &line : readFile("/proc/locks").split('\n')) {
        if (line.contains("->") && line.contains(wanted))
            return true;
    }
    return false;
}
