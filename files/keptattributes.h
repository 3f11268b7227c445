#pragma once
// What a file is beyond its bytes, and how a new file becomes what the file
// it replaces was: its owner, group, permissions, access control list and
// extended attributes. Where that cannot be given to a new file, the new
// bytes are written into the old file itself.

#include "fileid.h"
#include "folder.h"

#include <QtGlobal>

struct HeldFileWait;

// Gives the new file `to` the owner, group (where the user may give them),
// permissions, ACL and extended attributes of the file `from`, whose status
// is `was`. True when the new file now has all of them.
bool giveAttributes(int to, int from, const FileStatus &was);

// One writer at a time into an existing file: while a process holds it,
// another that writes into the same file in place waits for it. The kernel
// drops it with its holder (the descriptor closed, the process gone), so a
// killed run never keeps the file from others. Where the file system keeps
// no locks, each writes as a plain open would.
class InPlaceWriteLock
{
public:
    // Waits until the file `fd` is this process's to write into; a signal
    // that ends the program may still end it meanwhile. With `wait` (and its
    // bell) the wait is told, and given up as `wait` says: not held then.
    explicit InPlaceWriteLock(int fd, const HeldFileWait *wait = nullptr);
    ~InPlaceWriteLock();
    InPlaceWriteLock(const InPlaceWriteLock &) = delete;
    InPlaceWriteLock &operator=(const InPlaceWriteLock &) = delete;
    // Whether the file is this process's to write into: locked, or on a
    // file system that keeps no locks, where nothing can be.
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
    bool m_locked = false;
};

// Takes the room that `size` bytes will need in the existing file `fd`
// before they are written into it, its old bytes untouched: false, with
// nothing kept, when the disk cannot hold them.
bool takeRoomFor(int fd, qint64 size);
// Gives back the room taken beyond the end of `fd` for a write that did not
// happen: a full disk keeps no blocks for a file that will never use them.
void giveBackRoom(int fd);
// Writes the `size` bytes of `from` into `to` from its start and cuts `to`
// to that size, on the disk when it returns; after takeRoomFor(to, size),
// so that a full disk never leaves it half written. A write that fails
// gives the room back.
bool overwriteWith(int to, int from, qint64 size);

// The permissions a plain open of a new file (PlainOpenRights) gives it in
// `folder`: those the folder's default ACL gives, else less the umask.
int plainOpenMode(const Folder &folder);
// Gives the new file `fd` in `folder`, made with fewer rights so that no
// one else could open it while it was written, the rights a plain open
// would have given it. True when it has them.
bool givePlainOpenMode(int fd, const Folder &folder);
