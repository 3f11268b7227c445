#pragma once
// Whether two paths name one and the same existing file. Comparing paths,
// even canonical ones, misses hard links and bind mounts; an output opened
// for writing over such a name would destroy the recording it reads.

#include <QString>
#include <QStringList>

// True when both exist and are the same file (on Linux: device and inode).
bool isSameFile(const QString &a, const QString &b);
// True when `path` exists and is one of `others`.
bool isSameFileAsAny(const QString &path, const QStringList &others);
// Whether two paths are one name as the platform compares names: letter
// case counts on Linux, not on Windows. Neither needs to exist.
bool samePathName(const QString &a, const QString &b);
