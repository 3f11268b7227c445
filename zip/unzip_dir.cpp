// Extracting entries into a directory tree, never outside it.
#include "unzip_p.h"
#include "zipnames.h"
#include "ziptime.h"

#include <QDebug>

namespace {

// Names that could reach outside the target directory on any platform the
// archive may come from: absolute, drive-relative, climbing or truncating.
bool isUnsafeEntryName(const QString &name)
{
    // A NUL could end the name early at the file system, so the name checked here and the one
    // opened would differ.
    if (name.contains(QChar(0)))
        return true;
    if (zip_startsWithSeparator(name) || zip_startsWithDrive(name))
        return true;
    int start = 0;
    // The loop runs one past the end so the last component is checked too, and it splits on both
    // slash kinds. Example: "a\..\b" gives "a", "..", "b" and is refused.
    for (int i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name.at(i) == QLatin1Char('/') || name.at(i) == QLatin1Char('\\')) {
            if (name.midRef(start, i - start) == QLatin1String(".."))
                return true;
            start = i + 1;
        }
    }
    return false;
}

// True when the cleaned path lies strictly under base, or equals it if baseItselfAllowed. Adding
// the slash keeps "/out2/x" from passing as under "/out"; a base already ending in '/' is the
// root.
bool isBelow(const QString &base, const QString &path, bool baseItselfAllowed)
{
    const QString clean = QDir::cleanPath(path);
    if (clean == base)
        return baseItselfAllowed;
    return clean.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

QString joined(const QString &base, const QString &name)
{
    return QStringLiteral("%1/%2").arg(base, name);
}

} // namespace

bool UnzipPrivate::createDirectory(const QString &path)
{
    QDir d(path);
    if (d.exists())
        return true;
    if (!d.mkpath(path)) {
        qDebug() << QStringLiteral("Unable to create directory: %1").arg(path);
        return false;
    }
    return true;
}

UnZip::ErrorCode UnzipPrivate::extractFile(const QString &path, ZipEntryP &entry, const QDir &dir,
                                           UnZip::ExtractionOptions options)
{
    // Checked before any path is built, so a refused name touches nothing on disk; Corrupted also
    // stops extractAll.
    if (isUnsafeEntryName(path)) {
        qDebug() << "Refusing entry outside the target directory:" << path;
        return UnZip::Corrupted;
    }
    const QString base = dir.absolutePath();

    // A name ending in '/' is a directory entry: it only creates the directory, and does nothing
    // under TestOnly or FlattenPaths.
    if (path.endsWith(QLatin1Char('/'))) {
        if (options & (UnZip::TestOnly | UnZip::FlattenPaths))
            return UnZip::Ok;
        const QString target = QDir::cleanPath(joined(base, path));
        if (!isBelow(base, target, true))
            return UnZip::Corrupted;
        return createDirectory(target) ? UnZip::Ok : UnZip::MkdirFailed;
    }

    // Decodes into no device, so the password and CRC-32 are still checked.
    if (options & UnZip::TestOnly)
        return extractFile(path, entry, static_cast<QIODevice *>(nullptr), options);

    const int slash = path.lastIndexOf(QLatin1Char('/'));
    QString outDir = base;
    QString fileName = path;
    // Example: "docs/a/b.txt" gives fileName "b.txt" and, unless flattening, outDir base/docs/a. A
    // name with no slash goes straight into base.
    if (slash > 0) {
        fileName = path.mid(slash + 1);
        if (!(options & UnZip::FlattenPaths)) {
            outDir = QDir::cleanPath(joined(base, path.left(slash)));
            if (!isBelow(base, outDir, true))
                return UnZip::Corrupted;
            if (!createDirectory(outDir))
                return UnZip::MkdirFailed;
        }
    }
    if (!(options & UnZip::NoOutputDirCreation) && !createDirectory(outDir)) {
        qDebug() << QStringLiteral("Unable to create output directory %1").arg(outDir);
        return UnZip::MkdirFailed;
    }

    const QString filePath = joined(outDir, fileName);
    if (!isBelow(base, filePath, false))
        return UnZip::Corrupted;
    QFile outFile(filePath);
    if (!outFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << QStringLiteral("Unable to open %1 for writing").arg(filePath);
        return UnZip::OpenFailed;
    }
    UnZip::ErrorCode ec = extractFile(path, entry, &outFile, options);
    // QFile holds back the last small writes until the close, so a full disk
    // shows only here; the file must not be taken as whole.
    const bool flushed = outFile.flush();
    // The close comes before the removal below, which needs the file closed.
    outFile.close();
    if (ec == UnZip::Ok && (!flushed || outFile.error() != QFileDevice::NoError))
        ec = UnZip::WriteFailed;

    if (!zip_setFileTimestamp(filePath, zip_fromDosStamp(entry.modTime, entry.modDate)))
        qDebug() << QStringLiteral("Unable to set last modified time on file: %1").arg(filePath);
    // Any failure, including a late write error, removes the partial file.
    if (ec != UnZip::Ok && !outFile.remove())
        qDebug() << QStringLiteral("Unable to remove corrupted file: %1").arg(filePath);
    return ec;
}

// Entries run in the map's name order. A wrong password moves on, SkipAllEncrypted sets a flag
// that lasts until the archive is dropped, and any other failure stops there, leaving earlier
// files in place. The result is the last entry's code.
UnZip::ErrorCode UnzipPrivate::extractAll(const QDir &dir, UnZip::ExtractionOptions options)
{
    UnZip::ErrorCode ec = UnZip::Ok;
    for (auto &e : entries) {
        if (e.second->isEncrypted() && skipEncryptedEntries)
            continue;
        ec = extractFile(e.first, *e.second, dir, options);
        switch (ec) {
        case UnZip::Ok:
        case UnZip::SkipEntry:
            break;
        case UnZip::SkipAllEncrypted:
            skipEncryptedEntries = true;
            break;
        case UnZip::Corrupted:
            qDebug() << "Corrupted entry" << e.first;
            return ec;
        default:
            return ec;
        }
    }
    return ec;
}
