// Restoring a file's modification time, one branch per platform.
#include "ziptime.h"

#include <QFile>

#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <utime.h>
#endif

#ifdef Q_OS_WIN

bool zip_setFileTimestamp(const QString &fileName, const QDateTime &stamp)
{
    // An empty name counts as success, so callers with no output file need no check.
    if (fileName.isEmpty())
        return true;
    if (!stamp.isValid())
        return false;
    // OPEN_EXISTING: the file must already exist; nothing is created.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(fileName.utf16()), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    SYSTEMTIME st;
    st.wYear = WORD(d.year());
    st.wMonth = WORD(d.month());
    st.wDayOfWeek = 0;
    st.wDay = WORD(d.day());
    st.wHour = WORD(t.hour());
    st.wMinute = WORD(t.minute());
    st.wSecond = WORD(t.second());
    st.wMilliseconds = WORD(t.msec());
    // The stamp's fields are read as local wall-clock time and turned into UTC, the form
    // SetFileTime stores.
    FILETIME local, utc;
    // The chain stops at the first failing call; the handle is still closed below.
    bool ok = SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc)
              && SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
    return ok;
}

#else

bool zip_setFileTimestamp(const QString &fileName, const QDateTime &stamp)
{
    if (fileName.isEmpty())
        return true;
    if (!stamp.isValid())
        return false;
    const qint64 secs = stamp.toSecsSinceEpoch();
    // Keeps seconds within an unsigned 32-bit count, so the time_t casts below stay in range.
    if (secs < 0 || secs > qint64(std::numeric_limits<uint32_t>::max()))
        return false;
    struct utimbuf times;
    // Access time gets the same value as modification time.
    times.actime = time_t(secs);
    times.modtime = time_t(secs);
    return utime(QFile::encodeName(fileName).constData(), &times) == 0;
}

#endif
