#pragma once
// Putting what was written on the disk: the file, its folder's entries, and
// the disk's write-back while a large file is still being written.

#include <QFile>

// Puts what was written to the open file on the disk. A file system that
// cannot do so at all counts as done.
bool syncToDisk(QFile &file);
#ifndef Q_OS_WIN
// Puts the file or folder `fd` on the disk. A file system that cannot do so
// at all counts as done.
bool syncDescriptor(int fd);
#endif
// While a file is written: starts the disk's write-back of what was written
// to it since `started` (an offset, moved on), and waits until what lies
// more than `lagBytes` before that is on the disk (`waited`, moved on), so
// that syncToDisk at the end waits only for the tail. Nothing where the
// system has no such call.
void writeBackBehind(QFile &file, qint64 lagBytes, qint64 &started, qint64 &waited);
// Switches the three off, for the benchmarks that set a durable commit
// against one without; the program always syncs.
void setDiskSync(bool on);
bool diskSyncOn();
