// One branch per platform: where a plain open of an output path writes.
#include "outputtarget.h"

#include <QFileInfo>

namespace {
// Links followed in a row before the path counts as a loop, as on Linux.
constexpr int MaxLinks = 40;
} // namespace

#ifdef Q_OS_WIN

#include <QDir>

OutputTarget findOutputTarget(const QString &path, bool followLinks)
{
    // Links are rare here and their targets absolute: Qt's reading of them
    // is the system's.
    OutputTarget t;
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (!followLinks || depth == MaxLinks)
            return t;
        info.setFile(info.symLinkTarget());
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || info.fileName().isEmpty())
        return t;
    t.folder = folder;
    t.path = QDir(folder).filePath(info.fileName());
    if (!info.exists())
        t.state = OutputTarget::State::NewFile;
    else if (info.isFile())
        t.state = info.isWritable() ? OutputTarget::State::ExistingFile : OutputTarget::State::NotWritable;
    return t;
}

bool nameFitsFolder(const QString &path)
{
    // The longest name of a path component.
    constexpr int MaxName = 255;
    return QFileInfo(path).fileName().size() <= MaxName;
}

#else

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Whether the system would follow the link `link` (lstat) in the real folder
// `folder`: not in a sticky folder that everyone may write, unless the link
// belongs to the one who follows it or to the folder's owner.
bool systemFollows(const struct stat &link, const QByteArray &folder)
{
    struct stat dir {};
    if (::stat(folder.constData(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

QByteArray linkTarget(const QByteArray &link, const struct stat &st)
{
    QByteArray target(int(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    // A target that grew since lstat is no target to trust.
    if (n <= 0 || n >= target.size())
        return QByteArray();
    target.truncate(int(n));
    return target;
}
} // namespace

OutputTarget findOutputTarget(const QString &path, bool followLinks)
{
    OutputTarget t;
    QByteArray p = QFile::encodeName(path);
    for (int links = 0; links <= MaxLinks; ++links) {
        // A path that ends in a slash, ".", or ".." names a folder.
        if (p.isEmpty() || p.endsWith('/'))
            return t;
        const int slash = p.lastIndexOf('/');
        const QByteArray name = p.mid(slash + 1);
        if (name == "." || name == "..")
            return t;
        const QByteArray named = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : p.left(slash);
        char real[PATH_MAX];
        if (!::realpath(named.constData(), real))
            return t;
        const QByteArray folder(real);
        const QByteArray full = (folder.endsWith('/') ? folder : folder + '/') + name;
        struct stat st {};
        if (::lstat(full.constData(), &st) != 0) {
            if (errno != ENOENT)
                return t;
            t.state = OutputTarget::State::NewFile;
        } else if (S_ISLNK(st.st_mode)) {
            if (!followLinks)
                return t;
            if (!systemFollows(st, folder)) {
                t.state = OutputTarget::State::NotFollowed;
                return t;
            }
            const QByteArray target = linkTarget(full, st);
            if (target.isEmpty())
                return t;
            // A relative target counts from where the link really lies.
            p = target.startsWith('/') ? target : (folder.endsWith('/') ? folder : folder + '/') + target;
            continue;
        } else if (S_ISREG(st.st_mode)) {
            t.state = ::faccessat(AT_FDCWD, full.constData(), W_OK, AT_EACCESS) == 0
                          ? OutputTarget::State::ExistingFile
                          : OutputTarget::State::NotWritable;
        } else {
            return t;
        }
        t.folder = QFile::decodeName(folder);
        t.path = QFile::decodeName(full);
        return t;
    }
    return t;  // a loop of links
}

bool nameFitsFolder(const QString &path)
{
    const QFileInfo info(path);
    long longest = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    return QFile::encodeName(info.fileName()).size() <= longest;
}

#endif
