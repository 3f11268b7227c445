#include "replacingfile.h"

#include "filerename.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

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
    // On the disk before the name moves: a crash then leaves the old file or
    // the new one.
    bool written = syncToDisk(file);
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        failure = Failure::Write;
        return false;
    }
    const bool renamed = allowed == AtPath::Nothing ? renameWithoutReplacing(temporary, target)
                                                     : renameReplacing(temporary, target);
    if (!renamed) {
        failure = Failure::Rename;
        return false;
    }
    temporary.clear();
    return true;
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
