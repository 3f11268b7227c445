#include "outputtarget.h"

#include "statusof.h"
#include "uniquefd.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Links followed in a row before the path counts as a loop, as on Linux.
constexpr int MaxLinks = 40;
// Times an entry may change under the open before it is refused: another
// program that keeps replacing it is not waited for without end.
constexpr int MaxEntryChanges = 16;

// The system's protection of links and files in folders that others may
// write, as set now (0 off, 1 or 2 on). Where it cannot be read, it is on
// at its strictest: refusing then is the side that writes nothing it
// should not.
int protection(const char *setting)
{
    constexpr int Strictest = 2;
    QFile file(QString::fromLatin1("/proc/sys/fs/") + QLatin1String(setting));
    if (!file.open(QIODevice::ReadOnly))
        return Strictest;
    bool ok = false;
    const int value = file.read(16).trimmed().toInt(&ok);
    return ok ? value : Strictest;
}

// Whether the system would follow the link `link` in `folder`: not in a
// sticky folder that everyone may write, unless the link belongs to the one
// who follows it or to the folder's owner.
bool systemFollows(const struct stat &link, const FileStatus &folder)
{
    if (protection("protected_symlinks") == 0)
        return true;
    const bool shared = (folder.mode & S_ISVTX) && (folder.mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.owner;
}

// Whether a plain open, which creates where nothing is, may open the
// existing file `file` in `folder`: in a sticky folder that others may
// write, a file that belongs neither to the folder's owner nor to the user
// is refused, as the system's protection of such files has it.
bool systemOpensExisting(const struct stat &file, const FileStatus &folder)
{
    const int level = protection("protected_regular");
    if (level == 0 || !(folder.mode & S_ISVTX) || file.st_uid == folder.owner || file.st_uid == ::geteuid())
        return true;
    return !((level >= 2 && (folder.mode & S_IWGRP)) || (folder.mode & S_IWOTH));
}

QByteArray linkTarget(int dirfd, const QByteArray &name, const struct stat &st)
{
    QByteArray target(int(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(dirfd, name.constData(), target.data(), size_t(target.size()));
    // A target that grew since lstat is no target to trust.
    if (n <= 0 || n >= target.size())
        return QByteArray();
    target.truncate(int(n));
    return target;
}

// The file that stands there, as a plain open for writing opens it; its
// state, and the descriptor when it opened. None when the entry changed
// between the look and the open (another program renamed a file over it,
// removed it or put a link there): it is looked at again.
std::optional<OutputTarget::State> openExisting(OutputTarget &t, const struct stat &st)
{
    if (!systemOpensExisting(st, t.folder->status()))
        return OutputTarget::State::NotWritable;
    // No link followed, no wait at a pipe that took the file's place meanwhile.
    const int fd = ::openat(t.folder->fd(), t.name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ELOOP || error == ENXIO)
            return std::nullopt;  // gone, a link, or a pipe: no longer what was looked at
        return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY
                   ? OutputTarget::State::NotWritable
                   : OutputTarget::State::Refused;
    }
    UniqueFd opened(fd);
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return OutputTarget::State::Refused;
    if (now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return std::nullopt;
    if (!S_ISREG(now.st_mode))
        return OutputTarget::State::Refused;
    t.existing = statusOf(now);
    t.existingFd = std::make_shared<const UniqueFd>(opened.release());
    return OutputTarget::State::ExistingFile;
}
} // namespace

OutputTarget findOutputTarget(const QByteArray &path, Links links)
{
    // A path that ends in a slash names a folder.
    if (path.isEmpty() || path.endsWith('/'))
        return OutputTarget();
    std::shared_ptr<const Folder> folder = Folder::open(folderPart(path));
    if (!folder)
        return OutputTarget();
    return findOutputTarget(std::move(folder), fileNamePart(path), links);
}

OutputTarget findOutputTarget(std::shared_ptr<const Folder> folder, const QByteArray &name, Links links)
{
    OutputTarget t;
    QByteArray entry = name;
    int changes = 0;
    for (int followed = 0; followed <= MaxLinks; ++followed) {
        if (!folder || entry.isEmpty() || entry == "." || entry == ".." || entry.contains('/'))
            return OutputTarget();
        t.folder = folder;
        t.name = entry;
        struct stat st {};
        if (::fstatat(folder->fd(), entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            t.state = errno == ENOENT ? OutputTarget::State::NewFile : OutputTarget::State::Refused;
            return t;
        }
        if (S_ISREG(st.st_mode)) {
            t.existing = statusOf(st);
            const std::optional<OutputTarget::State> state = openExisting(t, st);
            if (!state && ++changes <= MaxEntryChanges) {
                --followed;  // the same entry, looked at again
                continue;
            }
            t.state = state.value_or(OutputTarget::State::Refused);
            return t;
        }
        if (!S_ISLNK(st.st_mode) || links == Links::Refuse) {
            t.state = OutputTarget::State::Refused;
            return t;
        }
        if (!systemFollows(st, folder->status())) {
            t.state = OutputTarget::State::NotFollowed;
            return t;
        }
        const QByteArray target = linkTarget(folder->fd(), entry, st);
        if (target.isEmpty() || target.endsWith('/'))
            return OutputTarget();
        // A relative target counts from where the link really lies.
        folder = Folder::open(folderPart(target), target.startsWith('/') ? nullptr : folder.get());
        entry = fileNamePart(target);
    }
    return OutputTarget();  // a loop of links
}
