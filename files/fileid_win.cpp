/*
 * Reads a path's identity from a handle opened without access rights: the volume's serial number
 * and the file's 64-bit index on it.
 */
#include "fileid.h"

#include <QDir>

#include <windows.h>

FileId fileIdOf(const QString &path)
{
    // Opened for no access at all, folders too: only its identity is read.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FileId();
    BY_HANDLE_FILE_INFORMATION info {};
    const bool read = GetFileInformationByHandle(h, &info) != 0;
    // Closed before the result is checked, so both ways out release the handle.
    CloseHandle(h);
    if (!read)
        return FileId();
    FileId id;
    id.device = info.dwVolumeSerialNumber;
    // For example, high 1 and low 5 give 0x100000005.
    id.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.known = true;
    return id;
}
