// Windows: a new file takes the access rights its folder gives; the bytes
// of a file written in place go through the C library's handles.
#include "keptattributes.h"

#include "diskwrite.h"
#include "ownermode.h"
#include "stopbell.h"

#include <QByteArray>

#include <io.h>
#include <windows.h>

namespace {
// How often a wait for a file another program holds tries its lock again.
constexpr DWORD RetryMs = 250;
} // namespace

InPlaceWriteLock::InPlaceWriteLock(int fd, const HeldFileWait *wait) : m_fd(fd)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return;
    const auto tryLock = [handle] {
        OVERLAPPED whole {};
        return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)
               != 0;
    };
    if (tryLock()) {
        m_held = true;
        return;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION)
        return;
    if (!wait || !wait->bell || !wait->bell->event()) {
        OVERLAPPED whole {};
        m_held = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
        return;
    }
    // A waiting lock on a handle opened for plain reads and writes cannot be
    // broken off: the lock is tried again whenever the bell has not rung for
    // a moment, and the bell ends the wait at once.
    if (wait->told)
        wait->told(true);
    HANDLE bell = wait->bell->event();
    for (;;) {
        if (!bell) {
            Sleep(RetryMs);
        } else if (WaitForSingleObject(bell, RetryMs) == WAIT_OBJECT_0) {
            if (wait->givenUp && wait->givenUp())
                break;
            bell = nullptr;  // rung without a stop, it would never wait again
        }
        if (tryLock()) {
            m_held = true;
            break;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION)
            break;
    }
    if (wait->told)
        wait->told(false);
}

InPlaceWriteLock::~InPlaceWriteLock()
{
    if (!m_held)
        return;
    OVERLAPPED whole {};
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(m_fd)), 0, MAXDWORD, MAXDWORD, &whole);
}

bool giveAttributes(int, int, const FileStatus &)
{
    return true;
}

bool takeRoomFor(int, qint64)
{
    return true;  // a full disk fails the write, which the caller reports
}

void giveBackRoom(int) {}

bool overwriteWith(int to, int from, qint64 size)
{
    constexpr int Chunk = 1 << 20;
    if (_lseeki64(to, 0, SEEK_SET) != 0 || _lseeki64(from, 0, SEEK_SET) != 0)
        return false;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const int n = _read(from, buffer.data(), unsigned(qMin<qint64>(Chunk, size - done)));
        if (n <= 0 || _write(to, buffer.constData(), unsigned(n)) != n)
            return false;
        done += n;
    }
    if (_chsize_s(to, size) != 0)
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(to));
    return !diskSyncOn() || (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0);
}

int plainOpenMode(const Folder &)
{
    return PlainOpenRights;
}

bool givePlainOpenMode(int, const Folder &)
{
    return true;
}
