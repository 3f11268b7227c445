// Whether the file system tells names apart by case, one branch per platform.
#include "zipnames.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

QString zip_sourcePathKey(const QString &absolutePath)
{
    return absolutePath.toLower();
}

#else

QString zip_sourcePathKey(const QString &absolutePath)
{
    return absolutePath;
}

#endif
