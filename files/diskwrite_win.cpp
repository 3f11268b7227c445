// Windows: the flush of a file; the disk's write-back is the system's own.
#include "diskwrite.h"

#include <io.h>
#include <windows.h>

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    if (!diskSyncOn())
        return true;
    // Qt's handle is the C library's; the system's own is behind it.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

void writeBackBehind(QFile &, qint64, qint64 &, qint64 &) {}
