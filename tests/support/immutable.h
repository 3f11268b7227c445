#pragma once
// A file or folder made immutable (the file system's "i" attribute): even
// root can then neither change it nor make, rename or remove anything in a
// folder. Tests that run as root take it for a folder that refuses a write.

#include <QByteArray>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class Immutable
{
public:
    explicit Immutable(const QByteArray &path) : fd(::open(path.constData(), O_RDONLY | O_CLOEXEC))
    {
        ok = fd >= 0 && setFlag(true);
    }
    ~Immutable()
    {
        // Cleared again, or the test's scratch folder could not be removed.
        if (ok)
            setFlag(false);
        if (fd >= 0)
            ::close(fd);
    }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;

    // False where the file system has no such attribute or the user may not set it.
    bool active() const { return ok; }

private:
    bool setFlag(bool on)
    {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int fd;
    bool ok = false;
};
