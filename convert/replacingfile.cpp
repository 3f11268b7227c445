#include "replacingfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// A link chain longer than this is taken for a loop.
constexpr int MaxLinkDepth = 128;
// Names tried before the folder is taken to take no new file.
constexpr int NameAttempts = 16;
constexpr int RandomLength = 8;
// Enough of the final name to tell what a left-over temporary file was,
// short enough to stay within any name length limit.
constexpr int NamePartLength = 64;

QString randomPart()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString part;
    for (int i = 0; i < RandomLength; ++i)
        part += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    return part;
}

#ifndef Q_OS_WIN
// A rename that never replaces: where the filesystem knows no such rename,
// a hard link; where it knows no links either (FAT on a memory card), a
// rename after a last look.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return true;
        ::unlink(to.constData());  // one name each, or none
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    struct stat st {};
    return ::lstat(to.constData(), &st) != 0 && errno == ENOENT && std::rename(from.constData(), to.constData()) == 0;
}
#endif
} // namespace

ReplacingFile::ReplacingFile(const QString &path, AtPath allowed) : path(path), allowed(allowed) {}

ReplacingFile::~ReplacingFile()
{
    discard();
}

QString ReplacingFile::finalPath() const
{
    QFileInfo info(path);
    switch (allowed) {
    case AtPath::Nothing:
        return info.exists() || info.isSymLink() ? QString() : path;
    case AtPath::FileOnly:
        return info.isSymLink() || (info.exists() && !info.isFile()) ? QString() : path;
    case AtPath::FileOrLink:
        break;
    }
    // Resolved link by link, so that a link to a file yet to be made names it too.
    int depth = MaxLinkDepth;
    while (info.isSymLink() && --depth > 0)
        info.setFile(info.symLinkTarget());
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return QString();
    return info.filePath();
}

bool ReplacingFile::open(QIODevice::OpenMode mode)
{
    if (file.isOpen() || !temporary.isEmpty())
        return false;
    failure = Failure::None;
    target = finalPath();
    if (target.isEmpty())
        return false;
    const QFileInfo final(target);
    const QString stem = QDir(final.absolutePath()).filePath(QLatin1Char('.') + final.fileName().left(NamePartLength)
                                                             + QLatin1Char('.'));
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        file.setFileName(stem + randomPart());
        // Created here or not at all: nothing that stands at the name is followed.
        if (file.open(mode | QIODevice::NewOnly)) {
            temporary = file.fileName();
            // A replaced file keeps who may read it.
            if (final.isFile())
                file.setPermissions(final.permissions());
            return true;
        }
    }
    return false;
}

bool ReplacingFile::commit()
{
    if (!file.isOpen())
        return false;
    bool written = file.flush();
#ifndef Q_OS_WIN
    // On the disk before the name moves: a crash then leaves the old file or
    // the new one. A filesystem that cannot sync at all is no write failure.
    written = written && (::fsync(file.handle()) == 0 || errno == EINVAL || errno == ENOTSUP);
#endif
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        failure = Failure::Write;
        return false;
    }
    if (!renameOver()) {
        failure = Failure::Rename;
        return false;
    }
    temporary.clear();
    return true;
}

bool ReplacingFile::renameOver()
{
    const bool replace = allowed != AtPath::Nothing;
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temporary).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()),
                       replace ? MOVEFILE_REPLACE_EXISTING : 0)
           != 0;
#else
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    if (!replace)
        return renameWithoutReplacing(from, to);
    return std::rename(from.constData(), to.constData()) == 0;
#endif
}

bool ReplacingFile::discard()
{
    file.close();
    if (temporary.isEmpty())
        return false;
    const bool removed = QFile::remove(temporary);
    temporary.clear();
    return removed;
}
