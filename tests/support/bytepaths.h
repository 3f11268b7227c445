#pragma once
// Files, folders and links named by bytes, for the tests of names that are
// not valid UTF-8 ("T\xf6rn", a Latin-1 folder): QString would turn such a
// name into another one, so these go to the system as they are.

#include <QByteArray>
#include <QList>

#include <algorithm>

#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

inline bool makeFolderAt(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

inline bool makeLinkAt(const QByteArray &target, const QByteArray &link)
{
    return ::symlink(target.constData(), link.constData()) == 0;
}

// Writes `bytes` as the whole file at `path`, creating or truncating it.
inline bool writeFileAt(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// The whole file at `path`; empty when it cannot be read.
inline QByteArray readFileAt(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char chunk[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, int(n));
    ::close(fd);
    return bytes;
}

// The entry itself, a link not followed.
inline bool isLinkAt(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline bool isFileAt(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names in the folder at `path`, hidden ones included, sorted.
inline QList<QByteArray> entriesAt(const QByteArray &path)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes `path` and all it holds, links not followed: what QDir cannot
// remove, since it names each entry again through text.
inline bool removeTreeAt(const QByteArray &path)
{
    const auto removeOne = [](const char *entry, const struct stat *, int, struct FTW *) {
        return std::remove(entry);
    };
    return ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// Removes the tree at `path` when the scope ends, however the test ends it.
class RemovedAtEnd
{
public:
    explicit RemovedAtEnd(const QByteArray &path) : path(path) {}
    ~RemovedAtEnd() { removeTreeAt(path); }
    RemovedAtEnd(const RemovedAtEnd &) = delete;
    RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;

private:
    const QByteArray path;
};

// The working folder moved to `path` (bytes) for the scope's lifetime.
class WorkingFolder
{
public:
    explicit WorkingFolder(const QByteArray &path) : previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        entered = previous >= 0 && ::chdir(path.constData()) == 0;
    }
    ~WorkingFolder()
    {
        if (entered && ::fchdir(previous) != 0)
            entered = false;
        if (previous >= 0)
            ::close(previous);
    }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;
    bool entered = false;

private:
    int previous;
};
