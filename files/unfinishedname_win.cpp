// Windows: names the program made are listed and removed by their owners;
// the system ends programs without a signal a program could catch.
#include "unfinishedname.h"

#include "runmark.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace {
constexpr int NameAttempts = 16;
// listMutex only orders these calls within the process. No registry entry is kept behind a name.
std::mutex listMutex;

bool validName(const QByteArray &name)
{
    // Backslash is refused too, because it also separates paths here.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\');
}

QString pathIn(const Folder &folder, const QByteArray &name)
{
    return QDir(folder.textPath()).filePath(QString::fromUtf8(name));
}

const wchar_t *native(const QString &path)
{
    // QString stores UTF-16, which matches wchar_t on Windows. The pointer stays valid only while
    // that QString lives, so callers pass named locals.
    return reinterpret_cast<const wchar_t *>(path.utf16());
}
} // namespace

void UnfinishedName::list(std::shared_ptr<const Folder> folder, const QByteArray &name, Kind)
{
    // slot 0 is only a flag for listed(); no entry stands behind it.
    slot = 0;
    m_folder = std::move(folder);
    m_name = name;
}

int UnfinishedName::createFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int)
{
    if (listed() || !folder || !validName(base))
        return -1;
    const std::lock_guard<std::mutex> lock(listMutex);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        // markedName gets no lock id, since no run lock is taken on this path.
        const QByteArray name = markedName(base, QByteArray());
        const QString path = QDir::toNativeSeparators(pathIn(*folder, name));
        int fd = -1;
        // _O_EXCL refuses an existing name. Any failure leads to another attempt, up to 16, and
        // then -1.
        if (_wsopen_s(&fd, native(path), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE)
            == 0) {
            list(std::move(folder), name, Kind::File);
            return fd;
        }
    }
    return -1;
}

bool UnfinishedName::nameFile(std::shared_ptr<const Folder>, const QByteArray &, int)
{
    return false;  // no files without a name here
}

bool UnfinishedName::createFolder(std::shared_ptr<const Folder> folder, const QByteArray &base)
{
    if (listed() || !folder || !validName(base))
        return false;
    const std::lock_guard<std::mutex> lock(listMutex);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = markedName(base, QByteArray());
        // QDir::mkdir fails alike for a taken name and an unwritable folder, and both retry.
        if (QDir(folder->textPath()).mkdir(QString::fromUtf8(name))) {
            list(std::move(folder), name, Kind::Folder);
            return true;
        }
    }
    return false;
}

bool UnfinishedName::takeAside(std::shared_ptr<const Folder> folder, const QByteArray &base, const QByteArray &entry,
                               Aside how)
{
    // Link is refused with EPERM, as are an invalid base or entry, a null folder, or a name
    // already listed.
    if (listed() || !folder || !validName(base) || !validName(entry) || how == Aside::Link) {
        errno = EPERM;  // no second names here
        return false;
    }
    const std::lock_guard<std::mutex> lock(listMutex);
    const QString from = QDir::toNativeSeparators(pathIn(*folder, entry));
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = markedName(base, QByteArray());
        const QString to = QDir::toNativeSeparators(pathIn(*folder, name));
        // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken target, and that is the only
        // error retried.
        if (MoveFileExW(native(from), native(to), MOVEFILE_WRITE_THROUGH) != 0) {
            list(std::move(folder), name, Kind::File);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            // Other errors are narrowed to ENOENT for a missing entry and EACCES for everything
            // else.
            errno = error == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
            return false;
        }
    }
    // All 16 marked names were taken.
    errno = EEXIST;
    return false;
}

bool UnfinishedName::exchangeWith(const QByteArray &)
{
    errno = ENOSYS;  // no rename that swaps two names here
    return false;
}

bool UnfinishedName::moveTo(const QByteArray &name, Replacing replacing)
{
    if (!listed() || !validName(name))
        return false;
    const std::lock_guard<std::mutex> lock(listMutex);
    // The rename returns only once it is on the disk.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (replacing == Replacing::Yes)
        flags |= MOVEFILE_REPLACE_EXISTING;
    const QString from = QDir::toNativeSeparators(pathIn(*m_folder, m_name));
    const QString to = QDir::toNativeSeparators(pathIn(*m_folder, name));
    if (MoveFileExW(native(from), native(to), flags) == 0)
        return false;
    // Only a successful move unlists; after a failure the name stays listed.
    slot = -1;
    return true;
}

bool UnfinishedName::remove()
{
    if (!listed())
        return false;
    const std::lock_guard<std::mutex> lock(listMutex);
    const QString path = pathIn(*m_folder, m_name);
    // A folder goes with everything it holds. The name is unlisted whether or not removal
    // succeeded.
    const bool removed = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    slot = -1;
    return removed;
}

void UnfinishedName::unlist()
{
    // Only forgets the name; nothing on disk changes.
    slot = -1;
}

QByteArray UnfinishedName::keepForUser(const QByteArray &base)
{
    if (!listed())
        return QByteArray();
    const std::lock_guard<std::mutex> lock(listMutex);
    slot = -1;  // a name no lock keeps: no run takes it for a dead run's
    const QString from = QDir::toNativeSeparators(pathIn(*m_folder, m_name));
    for (int attempt = 0; validName(base) && attempt < NameAttempts; ++attempt) {
        const QByteArray name = keptName(base, attempt);
        const QString to = QDir::toNativeSeparators(pathIn(*m_folder, name));
        if (MoveFileExW(native(from), native(to), MOVEFILE_WRITE_THROUGH) != 0)
            return name;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            break;
    }
    // When no kept name could be taken, the marked name is returned, already unlisted.
    return m_name;
}
