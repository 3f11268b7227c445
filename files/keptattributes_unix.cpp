#include "keptattributes.h"

#include "diskwrite.h"
#include "lockwait.h"
#include "ownermode.h"
#include "privilege.h"
#include "stopbell.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <mutex>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/falloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// Values of extended attributes are small; an ACL of many entries is the
// largest a file normally has.
constexpr int MaxAttributeValue = 64 * 1024;
constexpr int MaxAttributeList = 64 * 1024;
constexpr qint64 CopyChunk = qint64(1) << 20;

// The names of the extended attributes of `fd`, none when it has none or
// the file system keeps none.
std::optional<QList<QByteArray>> attributeNames(int fd)
{
    QByteArray list(MaxAttributeList, Qt::Uninitialized);
    const ssize_t n = ::flistxattr(fd, list.data(), size_t(list.size()));
    if (n < 0)
        return (errno == ENOTSUP) ? std::optional<QList<QByteArray>>(QList<QByteArray>()) : std::nullopt;
    list.truncate(int(n));
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
}

std::optional<QByteArray> attributeValue(int fd, const QByteArray &name)
{
    QByteArray value(MaxAttributeValue, Qt::Uninitialized);
    const ssize_t n = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
    if (n < 0)
        return std::nullopt;
    value.truncate(int(n));
    return value;
}

// The attributes of `from` on `to`, and only those: what the new file got
// from its folder (an inherited ACL) and the old one did not have goes.
bool copyAttributes(int to, int from)
{
    const std::optional<QList<QByteArray>> names = attributeNames(from);
    const std::optional<QList<QByteArray>> present = attributeNames(to);
    if (!names || !present)
        return false;
    bool all = true;
    for (const QByteArray &name : *names) {
        const std::optional<QByteArray> value = attributeValue(from, name);
        if (!value) {
            all = false;
            continue;
        }
        // A label the system gave the new file alike needs no privilege.
        if (attributeValue(to, name) == value)
            continue;
        all = ::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) == 0 && all;
    }
    for (const QByteArray &name : *present) {
        if (!names->contains(name))
            all = ::fremovexattr(to, name.constData()) == 0 && all;
    }
    return all;
}

bool writeAll(int to, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(to, data, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Copies by the kernel where it can, through a buffer where it cannot.
bool copyBytes(int to, int from, qint64 size)
{
    loff_t in = 0;
    loff_t out = 0;
    while (in < size) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(size - in), 0);
        if (n > 0)
            continue;
        if (n == 0)
            return false;  // `from` is shorter than it was
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    QByteArray buffer;
    while (in < size) {
        if (buffer.isEmpty())
            buffer.resize(int(CopyChunk));
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<qint64>(CopyChunk, size - in)), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !writeAll(to, buffer.constData(), n, in))
            return false;
        in += n;
    }
    return true;
}
// The process's umask, as /proc tells it; where it does not, as umask()
// tells it once, which sets it again at once.
mode_t processUmask()
{
    static mode_t mask = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (line.startsWith("Umask:") && ok) {
                    mask = mode_t(value);
                    return;
                }
            }
        }
        mask = ::umask(022);
        ::umask(mask);
    });
    return mask;
}

// The folder's default ACL as the kernel keeps it, none when it has none.
std::optional<QByteArray> defaultAcl(int dirfd)
{
    const char Name[] = "system.posix_acl_default";
    QByteArray acl(MaxAttributeValue, Qt::Uninitialized);
    ssize_t n = ::fgetxattr(dirfd, Name, acl.data(), size_t(acl.size()));
    if (n < 0 && errno == EBADF) {
        // A folder held only to reach its entries: its path in /proc.
        const QByteArray held = "/proc/self/fd/" + QByteArray::number(dirfd);
        n = ::getxattr(held.constData(), Name, acl.data(), size_t(acl.size()));
    }
    if (n <= 0)
        return std::nullopt;
    acl.truncate(int(n));
    return acl;
}

// Whether the file system of `fd` writes every overwritten block anew
// (copy on write), whatever room was taken for the file before.
bool copiesOnWrite(int fd)
{
    constexpr long Btrfs = 0x9123683E;
    constexpr long Zfs = 0x2fc12fc1;
    constexpr long Bcachefs = 0xca451a4e;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const long type = long(fs.f_type);
    return type == Btrfs || type == Zfs || type == Bcachefs;
}

// Whether this process may take the blocks a file system keeps back for
// the system: as the system's own user, or with the right to exceed such
// limits.
bool mayUseReservedBlocks()
{
    return ::geteuid() == 0 || hasCapability(CAP_SYS_RESOURCE);
}

// The bytes this process may still write on the file system of `fd`.
qint64 freeBytes(int fd)
{
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0)
        return 0;
    const fsblkcnt_t blocks = mayUseReservedBlocks() ? fs.f_bfree : fs.f_bavail;
    return qint64(blocks) * qint64(fs.f_frsize);
}

// Gives back the room taken beyond the end of `fd` for a write that did not
// happen (or stopped half way): a full disk keeps no blocks for a file that
// will never use them. Cutting a file to its own size frees what lies
// beyond it.
bool failedWrite(int fd)
{
    struct stat now {};
    if (::fstat(fd, &now) == 0)
        ::ftruncate(fd, now.st_size);
    return false;
}
} // namespace

InPlaceWriteLock::InPlaceWriteLock(int fd, const HeldFileWait *wait) : m_fd(fd)
{
    // The open file description's own lock: another run opened the file
    // itself, so the two exclude each other, and neither excludes a writer
    // that takes no lock, as a plain open would not. Where the file system
    // keeps no locks, the file is written as a plain open writes it, by
    // whoever writes it, which is all any writer there can do.
    switch (takeFileLock(fd, wait)) {
    case LockTaken::Locked:
        m_held = m_locked = true;
        break;
    case LockTaken::NoLocks:
        m_held = true;
        break;
    case LockTaken::GivenUp:
    case LockTaken::Failed:
        break;
    }
}

InPlaceWriteLock::~InPlaceWriteLock()
{
    if (m_locked)
        ::flock(m_fd, LOCK_UN);
}

bool giveAttributes(int to, int from, const FileStatus &was)
{
    // Only a privileged process may give the file to another user; a user
    // may still give it any group of theirs.
    if (::fchown(to, was.owner, was.group) != 0)
        ::fchown(to, uid_t(-1), was.group);
    const bool attributes = copyAttributes(to, from);
    // Last: a change of owner clears the set-id bits, and the permissions'
    // group bits are the ACL's mask, which this keeps as it was.
    ::fchmod(to, was.mode);
    struct stat now {};
    if (::fstat(to, &now) != 0)
        return false;
    return attributes && now.st_uid == was.owner && now.st_gid == was.group && (now.st_mode & 07777) == was.mode;
}

bool takeRoomFor(int to, qint64 size)
{
    struct stat old {};
    if (::fstat(to, &old) != 0)
        return false;
    // Blocks the file shares with another (a copy made by reflink) become
    // its own first, so that writing over them needs no more room.
    if (size > 0)
        ::fallocate(to, FALLOC_FL_UNSHARE_RANGE, 0, std::min<qint64>(size, old.st_size));
    // Where every block is written anew, the old ones are freed only after:
    // the whole new size must be free, not only what the file grows by.
    const qint64 needed = copiesOnWrite(to) ? size : size - qint64(old.st_size);
    const qint64 available = freeBytes(to);  // before the room below is taken from it
    // A failed reservation may still have taken part of the room.
    if (size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return failedWrite(to);
    if (needed > 0 && available < needed)
        return failedWrite(to);
    return true;
}

void giveBackRoom(int fd)
{
    failedWrite(fd);
}

bool overwriteWith(int to, int from, qint64 size)
{
    if (!copyBytes(to, from, size) || ::ftruncate(to, size) != 0)
        return failedWrite(to);
    return syncDescriptor(to);
}

int plainOpenMode(const Folder &folder)
{
    const std::optional<QByteArray> acl = defaultAcl(folder.fd());
    if (!acl)
        return PlainOpenRights & ~int(processUmask());
    // The kernel's ACL record: a version, then entries of a tag, the
    // rights and an id (2, 2 and 4 bytes, little-endian). A new file's
    // owner, group class and others get the default entries' rights, less
    // what the plain open did not ask for; the umask does not count.
    constexpr int Header = 4;
    constexpr int EntrySize = 8;
    enum : int { UserObj = 0x01, GroupObj = 0x04, Mask = 0x10, Other = 0x20 };
    int owner = 0;
    int group = 0;
    int mask = -1;
    int other = 0;
    for (int at = Header; at + EntrySize <= acl->size(); at += EntrySize) {
        const auto byte = [&acl](int i) { return int(uchar(acl->at(i))); };
        const int tag = byte(at) | (byte(at + 1) << 8);
        const int rights = (byte(at + 2) | (byte(at + 3) << 8)) & 07;
        if (tag == UserObj)
            owner = rights;
        else if (tag == GroupObj)
            group = rights;
        else if (tag == Mask)
            mask = rights;
        else if (tag == Other)
            other = rights;
    }
    const int groupClass = mask >= 0 ? mask : group;
    return PlainOpenRights & ((owner << 6) | (groupClass << 3) | other);
}

bool givePlainOpenMode(int fd, const Folder &folder)
{
    return ::fchmod(fd, mode_t(plainOpenMode(folder))) == 0;
}
