#include "folder.h"

namespace {
// Where a path's last name begins: after its last separator.
int lastSeparator(const QByteArray &path)
{
#ifdef Q_OS_WIN
    return qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
#else
    return path.lastIndexOf('/');
#endif
}
} // namespace

QByteArray fileNamePart(const QByteArray &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QByteArray folderPart(const QByteArray &path)
{
    const int slash = lastSeparator(path);
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return path.left(1);
    return path.left(slash);
}
