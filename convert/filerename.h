#pragma once
// The platform's renames and disk flush behind a file that is replaced only
// when complete (ReplacingFile).

#include <QFile>
#include <QString>

// Renames `from` to `to`, replacing what stands at `to`.
bool renameReplacing(const QString &from, const QString &to);
// Renames `from` to `to` only while nothing stands at `to`.
bool renameWithoutReplacing(const QString &from, const QString &to);
// Gives the open file that has no name yet (openUnnamedFile) the name `to`,
// only while nothing stands there. False (errno EEXIST when the name was
// taken) where it cannot, and on Windows, which has no such files.
bool linkUnnamed(QFile &file, const QString &to);
// Gives the open new file the owner and group (where the user may give
// them) and the permissions of the file `from`, which it is to replace.
void takeOwnerAndMode(QFile &file, const QString &from);
// Puts what was written to the open file on the disk. A filesystem that
// cannot do so at all counts as done.
bool syncToDisk(QFile &file);
// While a file is written: starts the disk's write-back of what was written
// to it since `started` (an offset, moved on), and waits until what lies
// more than `lagBytes` before that is on the disk (`waited`, moved on), so
// that syncToDisk at the end waits only for the tail. Nothing where the
// system has no such call.
void writeBackBehind(QFile &file, qint64 lagBytes, qint64 &started, qint64 &waited);
// Switches syncToDisk and writeBackBehind off, for the benchmarks that set
// a durable commit against one without; the program always syncs.
void setDiskSync(bool on);
