/*
 * Makes each unfinished name and records it in the shared name registry while the registry's
 * recursive lock is held. Before any name is tried, the folder's run lock is acquired, and its
 * identifier goes into each marked name. Creation goes through makeListed with one make operation
 * per kind: openat, a link of an unnamed file, mkdirat, or a link or rename aside. moveTo, remove,
 * unlist and keepForUser all end in finish, which empties the registry slot and releases the run
 * lock, keeping the lock file when the name stays on disk.
 */
#include "unfinishedname.h"

#include "nameregistry.h"
#include "ownermode.h"
#include "renamefree.h"
#include "runlock.h"
#include "runmark.h"
#include "unnamedfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// New names tried before the folder is taken to take no new name.
constexpr int NameAttempts = 16;

// Rejects a name that is not exactly one entry: empty, a dot name, or one with a slash or a NUL,
// which would cut the C string short.
bool validName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}
} // namespace

void UnfinishedName::list(std::shared_ptr<const Folder> folder, const QByteArray &name, Kind kind)
{
    // Called with the list's lock held, right after the name was made.
    ListedName entry;
    entry.folder = folder;
    entry.dirfd = folder->fd();
    entry.name = name;
    entry.kind = kind == Kind::Folder ? ListedName::Kind::Folder : ListedName::Kind::File;
    // The returned index is what listed() tests and what remove and finish use to reach this
    // entry.
    slot = listName(nameRegistry(), std::move(entry));
    m_folder = std::move(folder);
    m_name = name;
}

int UnfinishedName::makeListed(std::shared_ptr<const Folder> folder, const QByteArray &base, Kind kind,
                               const std::function<int(const QByteArray &name)> &make)
{
    // One object tracks a single slot, so a second name is refused while one is listed.
    if (listed() || !folder || !validName(base))
        return -1;
    NameRegistry &r = nameRegistry();
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    // The folder's lock first: no name of this run is ever there without it.
    const QByteArray lockId = folder->runLock().acquire();
    // Each attempt makes a new marked name, and only EEXIST retries. After 16 taken names the
    // caller sees errno EEXIST.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = markedName(base, lockId);
        const int made = make(name);
        if (made >= 0) {
            // An empty lock id means no lock was taken. m_locked records this, so finish releases
            // only a lock that is held.
            m_locked = !lockId.isEmpty();
            list(std::move(folder), name, kind);
            return made;
        }
        if (errno != EEXIST)
            break;  // anything but a name taken: no other name will do
    }
    // errno is saved because release may change it.
    const int error = errno;  // what refused it, for the caller
    if (!lockId.isEmpty())
        folder->runLock().release();
    errno = error;
    return -1;
}

int UnfinishedName::createFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int permissions)
{
    // A null folder gives dirfd -1, but makeListed refuses a null folder before make runs.
    const int dirfd = folder ? folder->fd() : -1;
    return makeListed(std::move(folder), base, Kind::File, [dirfd, permissions](const QByteArray &name) {
        // Made here or not at all: nothing that stands at the name is followed.
        return ::openat(dirfd, name.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                        mode_t(permissions));
    });
}

bool UnfinishedName::nameFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int fd)
{
    // The raw pointer is taken before the shared pointer moves into makeListed. make runs before
    // list moves it on, so the pointer stays valid.
    const Folder *at = folder.get();
    return makeListed(std::move(folder), base, Kind::File, [at, fd](const QByteArray &name) {
               // EEXIST from linkUnnamedFile makes makeListed try another name. The result is 0
               // rather than a descriptor, so >= 0 means made.
               return linkUnnamedFile(fd, *at, name) ? 0 : -1;
           })
           >= 0;
}

bool UnfinishedName::createFolder(std::shared_ptr<const Folder> folder, const QByteArray &base)
{
    const int dirfd = folder ? folder->fd() : -1;
    return makeListed(std::move(folder), base, Kind::Folder, [dirfd](const QByteArray &name) {
               // mkdirat refuses an existing name with EEXIST, so an entry that stands is never
               // reused.
               return ::mkdirat(dirfd, name.constData(), OwnerOnlyFolder) == 0 ? 0 : -1;
           })
           >= 0;
}

bool UnfinishedName::takeAside(std::shared_ptr<const Folder> folder, const QByteArray &base, const QByteArray &entry,
                               Aside how)
{
    if (!validName(entry)) {
        errno = EINVAL;
        return false;
    }
    const int dirfd = folder ? folder->fd() : -1;
    return makeListed(std::move(folder), base, Kind::File, [dirfd, &entry, how](const QByteArray &name) {
               // Link adds the marked name as a second link and leaves the entry in place. Move
               // renames only onto a free name. Neither replaces anything that stands.
               const bool made = how == Aside::Link
                                     ? ::linkat(dirfd, entry.constData(), dirfd, name.constData(), 0) == 0
                                     : renameWithoutReplacing(dirfd, entry.constData(), name.constData());
               return made ? 0 : -1;
           })
           >= 0;
}

bool UnfinishedName::exchangeWith(const QByteArray &name)
{
    if (!listed() || !validName(name)) {
        errno = EINVAL;
        return false;
    }
    NameRegistry &r = nameRegistry();
    // The registry lock is held across the swap, as it is across every change to a listed name.
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    return exchangeNames(m_folder->fd(), m_name.constData(), name.constData());
}

bool UnfinishedName::moveTo(const QByteArray &name, Replacing replacing)
{
    if (!listed() || !validName(name))
        return false;
    NameRegistry &r = nameRegistry();
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    const int dirfd = m_folder->fd();
    // Yes replaces the target through renameat; No fails when the target stands. On failure the
    // name stays listed.
    const bool moved = replacing == Replacing::Yes
                           ? ::renameat(dirfd, m_name.constData(), dirfd, name.constData()) == 0
                           : renameWithoutReplacing(dirfd, m_name.constData(), name.constData());
    if (!moved)
        return false;
    // Nothing stays under the marked name once it is renamed, so the lock file is not kept.
    finish(r, Left::Nothing);
    return true;
}

bool UnfinishedName::remove()
{
    if (!listed())
        return false;
    NameRegistry &r = nameRegistry();
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    const bool removed = removeListedName(r.entries[size_t(slot)]);
    // A name that could not be removed finishes with Left::Name, so its lock file is kept and a
    // later run finds the remnant as a dead run's.
    finish(r, removed ? Left::Nothing : Left::Name);
    return removed;
}

void UnfinishedName::unlist()
{
    if (!listed())
        return;
    NameRegistry &r = nameRegistry();
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    finish(r, Left::Name);
}

QByteArray UnfinishedName::keepForUser(const QByteArray &base)
{
    if (!listed())
        return QByteArray();
    NameRegistry &r = nameRegistry();
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    const int dirfd = m_folder->fd();
    // Each attempt asks keptName for another candidate built from base and the attempt number. An
    // invalid base skips straight to keeping the marked name.
    for (int attempt = 0; validName(base) && attempt < NameAttempts; ++attempt) {
        const QByteArray name = keptName(base, attempt);
        if (renameWithoutReplacing(dirfd, m_name.constData(), name.constData())) {
            finish(r, Left::Nothing);
            return name;
        }
        if (errno != EEXIST)
            break;  // anything but a name taken: no other name will do
    }
    // The lock file is given up before finish, and finish is then told Nothing, so the file is not
    // kept again.
    if (m_locked)
        m_folder->runLock().giveUpFile();
    const QByteArray name = m_name;
    finish(r, Left::Nothing);
    return name;
}

void UnfinishedName::finish(NameRegistry &registry, Left left)
{
    // Resetting the entry to a default ListedName empties the slot, leaving nothing there for an
    // ending signal to remove.
    registry.entries[size_t(slot)] = ListedName();
    slot = -1;
    // keepFile comes before release, because the lock file must outlive the run whenever a marked
    // name may stay on disk.
    if (m_locked && left == Left::Name)
        m_folder->runLock().keepFile();
    if (m_locked)
        m_folder->runLock().release();
    m_locked = false;
}
