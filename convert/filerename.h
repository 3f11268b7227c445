#pragma once
// The platform's renames and disk flush behind a file that is replaced only
// when complete (ReplacingFile).

#include <QFile>
#include <QString>

// Renames `from` to `to`, replacing what stands at `to`.
bool renameReplacing(const QString &from, const QString &to);
// Renames `from` to `to` only while nothing stands at `to`.
bool renameWithoutReplacing(const QString &from, const QString &to);
// Puts what was written to the open file on the disk. A filesystem that
// cannot do so at all counts as done.
bool syncToDisk(QFile &file);
