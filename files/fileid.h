#pragma once
// What tells files apart: the same file under any of its names (hard links,
// bind mounts, links, "../" detours) has one identity.

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool known = false;

    bool operator==(const FileId &o) const { return known && o.known && device == o.device && inode == o.inode; }
    bool operator!=(const FileId &o) const { return !(*this == o); }
};

// What the file system says of one file: its identity, who owns it, who may
// use it and how many names it has.
struct FileStatus {
    enum class Kind { None, File, Folder, Link, Other };
    Kind kind = Kind::None;
    FileId id;
    quint32 owner = 0;
    quint32 group = 0;
    quint32 mode = 0;  // permission bits, set-id and sticky bits included
    quint64 links = 0;
    qint64 size = 0;
};

// The identity of the file `path` leads to, links followed; unknown when
// there is none. A path given as text that cannot name a file has none.
FileId fileIdOf(const QString &path);
