// Windows: a folder is its canonical path; the system has no handles to
// make files relative to, and links are rare and absolute.
#include "folder.h"

#include <QDir>
#include <QFileInfo>

std::shared_ptr<const Folder> Folder::open(const QByteArray &path, const Folder *from)
{
    const QString text = QString::fromUtf8(path);
    // A relative path counts from `from`'s canonical path. An absolute path, or a relative one
    // with no `from`, goes to QFileInfo as it stands.
    const QString full = from && QDir::isRelativePath(text) ? QDir(from->m_path).filePath(text) : text;
    const QFileInfo info(full);
    // Only an existing folder opens; a file or a missing path gives null.
    if (path.isEmpty() || !info.isDir())
        return nullptr;
    std::shared_ptr<Folder> folder(new Folder);
    // Fixed at open: later calls all work from this resolved path. Empty when Qt cannot resolve
    // it.
    folder->m_path = info.canonicalFilePath();
    if (folder->m_path.isEmpty())
        return nullptr;
    return folder;
}

std::shared_ptr<const Folder> Folder::temporary()
{
    return open(QDir::tempPath().toUtf8());
}

Folder::~Folder() = default;

bool Folder::takesNewFiles() const
{
    return QFileInfo(m_path).isWritable();
}

bool Folder::mayRename(const FileStatus &) const
{
    return true;  // no sticky folders here
}

FileStatus Folder::status() const
{
    FileStatus s;
    s.kind = FileStatus::Kind::Folder;
    s.id = fileIdOf(m_path);
    return s;
}

FileStatus Folder::entryStatus(const QByteArray &name) const
{
    FileStatus s;
    const QFileInfo info(QDir(m_path).filePath(QString::fromUtf8(name)));
    // A dangling link does not exist for QFileInfo but is still an entry.
    if (name.isEmpty() || (!info.exists() && !info.isSymLink()))
        return s;
    s.kind = info.isSymLink() ? FileStatus::Kind::Link
             : info.isDir()   ? FileStatus::Kind::Folder
             : info.isFile()  ? FileStatus::Kind::File
                              : FileStatus::Kind::Other;
    // fileIdOf follows links, so a link gets its target's identity. Owner, group and mode stay
    // zero.
    s.id = fileIdOf(info.filePath());
    s.size = info.size();
    s.links = 1;
    return s;
}

bool Folder::sync() const
{
    // The renames are written through (MOVEFILE_WRITE_THROUGH).
    return true;
}

long Folder::longestName() const
{
    constexpr long MaxName = 255;
    return MaxName;
}

QString Folder::displayName() const
{
    return QDir::toNativeSeparators(m_path);
}

QString Folder::textPath() const
{
    return m_path;
}
