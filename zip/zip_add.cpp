// Adding directory trees and file lists: entry names from the root, the
// source's place in the tree and the path options.
#include "zip_p.h"
#include "zipnames.h"

#include <QDir>
#include <QHash>

#include <vector>

namespace {

// Directory entries are kept for key directories from which no listed
// file came, under the name their files would have had.
struct ZippedDir {
    // Set the first time a key is met, so entryRoot is built only once.
    bool seen = false;
    QString entryRoot;
    // Files written from this key; zero means the key gets its own directory entry.
    int fileCount = 0;
};

// The absolute path one level above a cleaned path, with "/" behind it
// unless it is empty or the root itself.
QString parentPrefix(const QString &path)
{
    // cdUp fails at the filesystem root, which gives an empty prefix; "/home/u/docs" gives
    // "/home/u/".
    QDir d(QDir::cleanPath(path));
    if (!d.cdUp())
        return QString();
    QString parent = d.absolutePath();
    if (!parent.isEmpty() && parent != QLatin1String("/"))
        parent += QLatin1Char('/');
    return parent;
}

void count(int *counter)
{
    if (counter)
        ++*counter;
}

} // namespace

QString checkRootPath(const QString &path)
{
    QString p = path.trimmed();
    if (p.isEmpty() || p == QLatin1String("/"))
        return p;
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    if (p.isEmpty())
        return QStringLiteral("/");
    while (p.endsWith(QLatin1String("//")))
        p.chop(1);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

// Linear scan over all entries: an entry matches when its source path key and its recorded source
// size both agree with info.
bool ZipPrivate::containsEntry(const QFileInfo &info) const
{
    const QString key = zip_sourcePathKey(info.absoluteFilePath());
    const qint64 size = info.size();
    for (const auto &e : entries) {
        if (e.second->sourceSize == size && e.second->sourcePathLower == key)
            return true;
    }
    return false;
}

Zip::ErrorCode ZipPrivate::addDirectory(const QString &path, const QString &root, Zip::CompressionOptions options,
                                        Zip::CompressionLevel level, int depth, int *addedFiles)
{
    // The directory counts as one added item before any check runs; each written file adds
    // another.
    count(addedFiles);
    if (!device)
        return Zip::NoArchiveOpen;
    const QFileInfo info(path);
    if (!info.isDir())
        return Zip::NotFound;

    // Deeper levels get the prefix already normalised: trimming it again
    // would eat spaces that belong to directory names.
    QString prefix = depth == 0 ? checkRootPath(root) : root;
    if (!(options & Zip::PathsNone)) {
        // Example: root "out" and path "/home/u/docs" give "out/docs/" with PathsRelative, and
        // just "out/" with OmitRootDir at the top level; PathsAbsolute also inserts "/home/u/"
        // before "docs/".
        if ((options & Zip::PathsAbsolute) && !(options & Zip::OmitRootDir))
            prefix += parentPrefix(info.absoluteFilePath());
        if (!((options & Zip::OmitRootDir) && depth == 0))
            prefix += QDir(info.absoluteFilePath()).dirName() + QLatin1Char('/');
    }

    // Sorted by name with subdirectories first. Symbolic links and the dot entries are left out,
    // and so are hidden files, since no Hidden filter is given.
    const QFileInfoList list = QDir(info.absoluteFilePath())
                                   .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                  QDir::Name | QDir::DirsFirst);
    // An empty directory becomes a single directory entry named by the prefix, or nothing under
    // PathsNone.
    if (list.isEmpty())
        return (options & Zip::PathsNone) ? Zip::Ok : createEntry(info, prefix, level);

    // Deeper levels only append their own name to the parent's prefix. The skip flags are not
    // passed down, so inside a subdirectory the first failure ends that loop and is returned up
    // here.
    const Zip::CompressionOptions subOptions = (options & Zip::PathsNone) ? Zip::PathsNone : Zip::PathsRelative;
    Zip::ErrorCode ec = Zip::Ok;
    bool filesWritten = false;
    bool stopped = false;
    for (const QFileInfo &item : list) {
        if ((options & Zip::SkipDuplicates) && containsEntry(item))
            continue;
        if (item.isDir()) {
            ec = addDirectory(item.absoluteFilePath(), prefix, subOptions, level, depth + 1, addedFiles);
        } else {
            ec = createEntry(item, prefix, level);
            if (ec == Zip::Ok) {
                count(addedFiles);
                filesWritten = true;
            }
        }
        // Under SkipUnreadable the loop goes on, and ec ends as the status of the last item unless
        // the directory entry below replaces it.
        if (ec != Zip::Ok && !(options & Zip::SkipUnreadable)) {
            stopped = true;
            break;
        }
    }
    // Written only when no file directly inside succeeded, so a directory holding only
    // subdirectories still gets its own entry. After a stop, its status does not replace the
    // earlier error.
    if (!(options & Zip::PathsNone) && !filesWritten) {
        const Zip::ErrorCode dirEc = createEntry(info, prefix, level);
        if (!stopped)
            ec = dirEc;
    }
    return ec;
}

Zip::ErrorCode ZipPrivate::addFiles(const QStringList &paths, const QString &root, Zip::CompressionOptions options,
                                    Zip::CompressionLevel level, int *addedFiles)
{
    // Unlike addDirectory, the counter starts from zero here.
    if (addedFiles)
        *addedFiles = 0;
    if (!device)
        return Zip::NoArchiveOpen;

    QFileInfoList items;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Duplicates are checked both against earlier items of this list and against entries
        // already written.
        if ((options & Zip::SkipDuplicates) && (items.contains(info) || containsEntry(info)))
            continue;
        // Without SkipUnreadable, one missing or unreadable path fails the whole call before
        // anything is written.
        if (!info.exists() || !info.isReadable()) {
            if (options & Zip::SkipUnreadable)
                continue;
            return Zip::NotFound;
        }
        items.append(info);
    }
    if (items.isEmpty())
        return Zip::Ok;

    const QString prefix = checkRootPath(root);
    const bool dirNames = !(options & (Zip::PathsNone | Zip::OmitRootDir));
    QHash<QString, ZippedDir> keyDirs;
    std::vector<QString> keyOrder;
    Zip::ErrorCode ec = Zip::Ok;
    bool stopped = false;
    for (const QFileInfo &item : items) {
        // For "/home/u/docs/a.txt" the first absolutePath gives "/home/u/docs" and the second
        // gives "/home/u", which is the key.
        const QString key = QFileInfo(QDir::cleanPath(item.absolutePath())).absolutePath();
        ZippedDir &zd = keyDirs[key];
        if (!zd.seen) {
            zd.seen = true;
            zd.entryRoot = prefix;
            if ((options & Zip::PathsAbsolute) && dirNames)
                zd.entryRoot += parentPrefix(key);
            if (dirNames)
                zd.entryRoot += QDir(key).dirName() + QLatin1Char('/');
            // QHash keeps no order, so keyOrder holds the keys in first-seen order for the
            // directory entries below.
            keyOrder.push_back(key);
        }
        if (item.isDir()) {
            // Depth 1 keeps the prefix untrimmed and keeps the listed directory's own name, even
            // under OmitRootDir.
            ec = addDirectory(item.absoluteFilePath(), prefix, options, level, 1, addedFiles);
        } else {
            // A listed file is named by the root prefix and its file name alone; the path options
            // shape only directory names.
            ec = createEntry(item, prefix, level);
            if (ec == Zip::Ok) {
                // Only files count, so a listed directory leaves its key's fileCount at zero.
                ++zd.fileCount;
                count(addedFiles);
            }
        }
        if (ec != Zip::Ok && !(options & Zip::SkipUnreadable)) {
            stopped = true;
            break;
        }
    }
    // Keys from which no file was written get a directory entry named by entryRoot, after all
    // items are done.
    if (!(options & Zip::PathsNone)) {
        for (const QString &key : keyOrder) {
            const ZippedDir &zd = keyDirs.value(key);
            if (zd.fileCount != 0)
                continue;
            const Zip::ErrorCode dirEc = createEntry(QFileInfo(key), zd.entryRoot, level);
            if (!stopped)
                ec = dirEc;
        }
    }
    return ec;
}

Zip::ErrorCode Zip::addDirectory(const QString &path, CompressionLevel level)
{
    return addDirectory(path, QString(), PathsRelative, level);
}

Zip::ErrorCode Zip::addDirectory(const QString &path, const QString &root, CompressionLevel level)
{
    return addDirectory(path, root, PathsRelative, level);
}

Zip::ErrorCode Zip::addDirectory(const QString &path, const QString &root, CompressionOptions options,
                                 CompressionLevel level, int *addedFiles)
{
    // Depth 0 makes the private side normalise root and apply OmitRootDir to this directory.
    return d->addDirectory(path, root, options, level, 0, addedFiles);
}

Zip::ErrorCode Zip::addDirectoryContents(const QString &path, CompressionLevel level)
{
    // PathsNone puts every file directly under root and writes no directory entries at all.
    return addDirectory(path, QString(), PathsNone, level);
}

Zip::ErrorCode Zip::addDirectoryContents(const QString &path, const QString &root, CompressionLevel level)
{
    return addDirectory(path, root, PathsNone, level);
}

Zip::ErrorCode Zip::addFiles(const QStringList &paths, CompressionLevel level)
{
    return addFiles(paths, QString(), PathsRelative, level);
}

Zip::ErrorCode Zip::addFiles(const QStringList &paths, const QString &root, CompressionLevel level)
{
    return addFiles(paths, root, PathsRelative, level);
}

Zip::ErrorCode Zip::addFiles(const QStringList &paths, const QString &root, CompressionOptions options,
                             CompressionLevel level, int *addedFiles)
{
    return d->addFiles(paths, root, options, level, addedFiles);
}

Zip::ErrorCode Zip::addFile(const QString &path, CompressionLevel level)
{
    return addFile(path, QString(), PathsRelative, level);
}

Zip::ErrorCode Zip::addFile(const QString &path, const QString &root, CompressionLevel level)
{
    return addFile(path, root, PathsRelative, level);
}

Zip::ErrorCode Zip::addFile(const QString &path, const QString &root, CompressionOptions options,
                            CompressionLevel level)
{
    // An empty path adds nothing and reports Ok.
    if (path.isEmpty())
        return Ok;
    return d->addFiles(QStringList{path}, root, options, level, nullptr);
}
