#pragma once
// Files without a name: they go with the last handle on them, however the
// program ends, even when it is killed.

#include <QFile>
#include <QString>

// Opens `file` (ReadWrite, or WriteOnly as `mode` says) on a new file that has
// no name yet, in `folder`, for permissions 0666 less the umask. False when
// the folder's file system cannot make one (or on Windows), with nothing made.
bool openUnnamedFile(QFile &file, const QString &folder, QIODevice::OpenMode mode);

// Opens `file` for reading and writing on a scratch file in the temporary
// folder that is gone when it is closed: unnamed where the system can, else
// named and removed on close.
bool openScratchFile(QFile &file);
