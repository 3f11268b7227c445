/*
 * Compares files by the identity their paths lead to, so two unknown identities never match; bare
 * path names compare case-blind on Windows.
 */
#include "fileid.h"

bool isSameFile(const QString &a, const QString &b)
{
    return fileIdOf(a) == fileIdOf(b);
}

bool isSameFileAsAny(const QString &path, const QStringList &others)
{
    const FileId id = fileIdOf(path);
    // An unknown identity equals nothing, so the others are not looked up.
    if (!id.known)
        return false;
    for (const QString &other : others) {
        if (fileIdOf(other) == id)
            return true;
    }
    return false;
}

bool samePathName(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}
