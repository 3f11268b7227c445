#include "diskwrite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool syncDescriptor(int fd)
{
    return !diskSyncOn() || ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
}

bool syncToDisk(QFile &file)
{
    return file.flush() && syncDescriptor(file.handle());
}

void writeBackBehind(QFile &file, qint64 lagBytes, qint64 &started, qint64 &waited)
{
    if (!diskSyncOn())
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
