// One branch per platform: files that have no name, or lose it at once.
#include "unnamedfile.h"

#include <QDir>

#ifdef Q_OS_WIN

#include <QUuid>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

bool openUnnamedFile(QFile &, const QString &, QIODevice::OpenMode)
{
    return false;
}

bool openScratchFile(QFile &file)
{
    // Removed by the system when the last handle on it closes.
    constexpr int Attempts = 16;
    for (int i = 0; i < Attempts; ++i) {
        const QString path = QDir(QDir::tempPath()).filePath(QLatin1String("plix-")
                                                             + QUuid::createUuid().toString(QUuid::Id128));
        int fd = -1;
        if (_wsopen_s(&fd, reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                      _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE)
            == 0) {
            if (file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
                return true;
            _close(fd);
            return false;
        }
    }
    return false;
}

#else

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool openOn(QFile &file, int fd, QIODevice::OpenMode mode)
{
    if (fd < 0)
        return false;
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}
} // namespace

bool openUnnamedFile(QFile &file, const QString &folder, QIODevice::OpenMode mode)
{
#ifdef O_TMPFILE
    // Written through a read-write handle whatever the mode: the kernel wants
    // one that can write, and a file read back needs both.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    return openOn(file, fd, mode);
#else
    Q_UNUSED(file) Q_UNUSED(folder) Q_UNUSED(mode)
    return false;
#endif
}

bool openScratchFile(QFile &file)
{
    const QString folder = QDir::tempPath();
    if (openUnnamedFile(file, folder, QIODevice::ReadWrite))
        return true;
    // Named for the moment it takes to remove the name again.
    QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral("plix-XXXXXX")));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::unlink(name.constData());
    return openOn(file, fd, QIODevice::ReadWrite);
}

#endif
