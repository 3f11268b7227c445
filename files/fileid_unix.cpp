/*
 * Reads a path's identity by stat, links followed; a path with no native form is unknown.
 */
#include "fileid.h"

#include "nativepath.h"
#include "statusof.h"

FileId fileIdOf(const QString &path)
{
    const std::optional<QByteArray> bytes = nativePath(path);
    struct stat st {};
    if (!bytes || ::stat(bytes->constData(), &st) != 0)
        return FileId();
    return fileIdOf(st);
}
