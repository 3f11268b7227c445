#pragma once
// Files without a name: they go with the last handle on them, however the
// program ends, even when it is killed.

#include "folder.h"
#include "ownermode.h"

#include <QByteArray>
#include <QFile>

// A new file without a name in `folder`, open for reading and writing, for
// `permissions` less the umask: its descriptor, or -1 (errno set) where the
// folder's file system cannot make one.
int createUnnamedFile(const Folder &folder, int permissions = PlainOpenRights);
// Whether this process can give such a file a name later: it names it
// through /proc, or, without /proc, only a privileged process may.
bool canNameUnnamedFiles();
// Gives the unnamed file `fd` the name `name` in `folder`, only while
// nothing stands there (errno EEXIST when something does).
bool linkUnnamedFile(int fd, const Folder &folder, const QByteArray &name);

// A scratch file in the temporary folder, only the user's, that is gone
// when its descriptor is closed: unnamed where the system can, else named
// for the moment it takes to remove the name again. Its descriptor, open
// for reading and writing, or -1.
int createScratchFile();
// The same, opened in `file` for reading and writing.
bool openScratchFile(QFile &file);
