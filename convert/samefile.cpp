#include "samefile.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

bool isSameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    // No inode here: the canonical path catches links and "..\" detours.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    struct stat sa {};
    struct stat sb {};
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0
        || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;  // one of them is not there: they cannot be one file
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

bool isSameFileAsAny(const QString &path, const QStringList &others)
{
    for (const QString &other : others) {
        if (isSameFile(path, other))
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
