// Windows: no files without a name; scratch files are removed by the system
// when their last handle closes.
#include "unnamedfile.h"

#include <QDir>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

int createUnnamedFile(const Folder &, int)
{
    // Always fails with EOPNOTSUPP, as do the linking and capability queries below.
    errno = EOPNOTSUPP;
    return -1;
}

bool canNameUnnamedFiles()
{
    return false;
}

bool linkUnnamedFile(int, const Folder &, const QByteArray &)
{
    errno = EOPNOTSUPP;
    return false;
}

int createScratchFile()
{
    constexpr int Attempts = 16;
    // Each attempt picks a fresh random UUID name. _O_EXCL refuses one that stands, and after 16
    // failures the function gives up with -1.
    for (int i = 0; i < Attempts; ++i) {
        const QString path = QDir(QDir::tempPath()).filePath(QLatin1String("plix-")
                                                             + QUuid::createUuid().toString(QUuid::Id128));
        int fd = -1;
        // _O_TEMPORARY has the system delete the file when its last descriptor closes.
        // _O_NOINHERIT keeps the descriptor from child processes.
        if (_wsopen_s(&fd, reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                      _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE)
            == 0)
            return fd;
    }
    return -1;
}

bool openScratchFile(QFile &file)
{
    const int fd = createScratchFile();
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
        return true;
    // On success QFile closes the descriptor through AutoCloseHandle. When the open fails, it is
    // closed here.
    _close(fd);
    return false;
}
