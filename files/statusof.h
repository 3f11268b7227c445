/*
 * Converts a POSIX stat record into a FileStatus. The entry kind comes from the mode's type bits,
 * the identity is the device and inode marked known, and owner, group, permission bits, link count
 * and size are copied.
 */
#pragma once
// The file system's stat record as a FileStatus (Linux).

#include "fileid.h"

#include <sys/stat.h>

inline FileId fileIdOf(const struct stat &st)
{
    FileId id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.known = true;
    return id;
}

inline FileStatus statusOf(const struct stat &st)
{
    FileStatus s;
    if (S_ISREG(st.st_mode))
        s.kind = FileStatus::Kind::File;
    else if (S_ISDIR(st.st_mode))
        s.kind = FileStatus::Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        s.kind = FileStatus::Kind::Link;
    else
        s.kind = FileStatus::Kind::Other;
    s.id = fileIdOf(st);
    s.owner = st.st_uid;
    s.group = st.st_gid;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the type bits.
    s.mode = st.st_mode & 07777;
    s.links = quint64(st.st_nlink);
    s.size = qint64(st.st_size);
    return s;
}
