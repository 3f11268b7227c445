// One branch per platform: Windows programs do not take "/" in a pasted path.
#include "clipboardpath.h"

#include <QtGlobal>

QString withBackslashes(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

#ifdef Q_OS_WIN

QString clipboardPath(const QString &path)
{
    return withBackslashes(path);
}

#else

QString clipboardPath(const QString &path)
{
    return path;
}

#endif
