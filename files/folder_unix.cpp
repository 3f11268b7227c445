#include "folder.h"

#include "diskwrite.h"
#include "nativepath.h"
#include "privilege.h"
#include "runlock.h"
#include "statusof.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<const Folder> Folder::open(const QByteArray &path, const Folder *from)
{
    if (path.isEmpty() || path.contains('\0')) {
        errno = ENOENT;
        return nullptr;
    }
    const int at = from ? from->m_fd : AT_FDCWD;
    std::shared_ptr<Folder> folder(new Folder);
    // Readable where it may be, for listing and syncing; else only reachable,
    // which is all that making and naming files in it needs.
    folder->m_fd = ::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder->m_readable = folder->m_fd >= 0;
    if (folder->m_fd < 0 && errno == EACCES)
        folder->m_fd = ::openat(at, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder->m_fd < 0)
        return nullptr;
    if (!from && path.startsWith('/'))
        folder->m_openedAs = path;
    return folder;
}

std::shared_ptr<const Folder> Folder::temporary()
{
    // The variable's bytes, as the system has them. A folder that takes no
    // new file from this user is no temporary folder, as a missing one is not.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    if (!tmpdir.isEmpty()) {
        if (auto folder = open(tmpdir); folder && folder->takesNewFiles())
            return folder;
    }
    return open("/tmp");
}

bool Folder::takesNewFiles() const
{
    // The kernel's own verdict for this user: permissions, ACLs, a read-only
    // mount, an immutable folder.
    return ::faccessat(m_fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool Folder::mayRename(const FileStatus &entry) const
{
    const FileStatus folder = status();
    if (entry.kind == FileStatus::Kind::None || !(folder.mode & S_ISVTX))
        return true;
    const uid_t user = ::geteuid();
    return entry.owner == user || folder.owner == user || hasCapability(CAP_FOWNER);
}

Folder::~Folder()
{
    // Its lock file goes while the folder is still open.
    m_runLock.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

RunLock &Folder::runLock() const
{
    if (!m_runLock)
        m_runLock = std::make_unique<RunLock>(m_fd);
    return *m_runLock;
}

FileStatus Folder::status() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return FileStatus();
    return statusOf(st);
}

FileStatus Folder::entryStatus(const QByteArray &name) const
{
    struct stat st {};
    if (name.isEmpty() || ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FileStatus();
    return statusOf(st);
}

bool Folder::sync() const
{
    // An fd that only reaches the folder cannot be synced; one opened for
    // reading can, where the user may read it.
    int fd = m_readable ? m_fd : ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;  // nothing the user can do more
    const bool synced = syncDescriptor(fd);
    if (fd != m_fd)
        ::close(fd);
    return synced;
}

long Folder::longestName() const
{
    const long longest = ::fpathconf(m_fd, _PC_NAME_MAX);
    return longest > 0 ? longest : NAME_MAX;
}

namespace {
// The open folder `fd` as /proc shows it: a path that leads to it while it
// is open; none without /proc.
QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// The real path of the open folder `fd`, as the system tells it; none
// without /proc.
QByteArray realPath(int fd)
{
    char target[PATH_MAX];
    const QByteArray self = descriptorPath(fd);
    const ssize_t n = ::readlink(self.constData(), target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target) || target[0] != '/')
        return QByteArray();
    return QByteArray(target, int(n));
}

// Whether `path` leads to the open folder `fd`.
bool leadsTo(const QByteArray &path, int fd)
{
    struct stat atPath {};
    struct stat open {};
    return !path.isEmpty() && ::stat(path.constData(), &atPath) == 0 && ::fstat(fd, &open) == 0
           && atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino;
}
} // namespace

QString Folder::displayName() const
{
    const QByteArray path = realPath(m_fd);
    return QFile::decodeName(path.isEmpty() ? m_openedAs : path);
}

QString Folder::textPath() const
{
    QByteArray path = realPath(m_fd);
    if (path.isEmpty())
        path = m_openedAs;
    const QString text = QFile::decodeName(path);
    // The real path is no such text where its bytes are not valid text (a
    // folder named in Latin-1), or where it leads elsewhere: the folder was
    // moved meanwhile, or lies in another mount namespace. The descriptor's
    // path then leads to the folder itself for as long as it is held open.
    if (nativePath(text) == path && leadsTo(path, m_fd))
        return text;
    const QByteArray held = descriptorPath(m_fd);
    return leadsTo(held, m_fd) ? QString::fromLatin1(held) : QString();
}
