// One branch per platform: the renames and the flush of ReplacingFile.
#include "filerename.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace {
std::atomic<bool> diskSync{true};
} // namespace

void setDiskSync(bool on)
{
    diskSync = on;
}

#ifdef Q_OS_WIN

#include <io.h>
#include <windows.h>

namespace {
bool moveFile(const QString &from, const QString &to, DWORD flags)
{
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()), flags)
           != 0;
}
} // namespace

// The rename returns only once it is on the disk.
bool renameReplacing(const QString &from, const QString &to)
{
    return moveFile(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
    return moveFile(from, to, MOVEFILE_WRITE_THROUGH);
}

bool linkUnnamed(QFile &, const QString &)
{
    return false;
}

void takeOwnerAndMode(QFile &file, const QString &from)
{
    file.setPermissions(QFileInfo(from).permissions());
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    if (!diskSync)
        return true;
    // Qt's handle is the C library's; the system's own is behind it.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

void writeBackBehind(QFile &, qint64, qint64 &, qint64 &) {}

#else

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool renameReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Where the filesystem knows no rename that never replaces, a hard link;
// where it knows no links either (FAT on a memory card), a rename after a
// last look.
bool renameWithoutReplacing(const QString &fromPath, const QString &toPath)
{
    const QByteArray from = QFile::encodeName(fromPath);
    const QByteArray to = QFile::encodeName(toPath);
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

bool linkUnnamed(QFile &file, const QString &toPath)
{
    const QByteArray to = QFile::encodeName(toPath);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.handle());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc only a privileged process may name the file by its handle.
    if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0)
        return false;
    return ::linkat(file.handle(), "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0;
}

void takeOwnerAndMode(QFile &file, const QString &from)
{
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return;
    const int fd = file.handle();
    // Only a privileged process may give the file to another user; a user
    // may still give it any group of theirs; else it keeps the user's own.
    [[maybe_unused]] const bool given = ::fchown(fd, st.st_uid, st.st_gid) == 0
                                        || ::fchown(fd, uid_t(-1), st.st_gid) == 0;
    // After the owner: a change of owner clears the set-id bits.
    [[maybe_unused]] const bool kept = ::fchmod(fd, st.st_mode & 07777) == 0;
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    return !diskSync || ::fsync(file.handle()) == 0 || errno == EINVAL || errno == ENOTSUP;
}

void writeBackBehind(QFile &file, qint64 lagBytes, qint64 &started, qint64 &waited)
{
    if (!diskSync)
        return;
    const int fd = file.handle();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= started)
        return;
    // Started first, so that the disk has the newest part while the older
    // one is waited for; what is waited for lies far enough behind that the
    // disk always has work queued.
    ::sync_file_range(fd, started, st.st_size - started, SYNC_FILE_RANGE_WRITE);
    const qint64 behind = started - lagBytes;
    if (behind > waited) {
        ::sync_file_range(fd, waited, behind - waited,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        waited = behind;
    }
    started = st.st_size;
}

#endif
