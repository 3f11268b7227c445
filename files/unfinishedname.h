#pragma once
// A name the program made for what it has not finished yet: a file becoming
// an output, a repaired copy, the log book's unpacked template. A program
// ended from outside (a logout, Ctrl+C, kill) would leave such names
// behind, and on a memory card they fill the disk. So every such name is
// made and listed in one step, under one lock, and the signals that end a
// program remove what is listed first (endingsignals.h). A name a run could
// not remove (killed outright, the power gone) carries the run's mark
// (runmark.h); it is then a dead run's leftover, and a later run that
// writes into that folder removes it (deadruns.h).

#include "folder.h"
#include "ownermode.h"

#include <QByteArray>

#include <functional>
#include <memory>

struct NameRegistry;

class UnfinishedName
{
public:
    UnfinishedName() = default;
    ~UnfinishedName() { unlist(); }
    UnfinishedName(const UnfinishedName &) = delete;
    UnfinishedName &operator=(const UnfinishedName &) = delete;

    // Each makes a new marked name from `base` in `folder` and lists it;
    // false (or -1) with nothing made. Only one name at a time.
    // A new empty file, opened for reading and writing, with `permissions`
    // less the umask: its descriptor.
    int createFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int permissions = PlainOpenRights);
    // A name for the open file `fd` that has none (unnamedfile.h).
    bool nameFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int fd);
    // A new folder that only the user may enter.
    bool createFolder(std::shared_ptr<const Folder> folder, const QByteArray &base);
    // A marked name for the existing entry `entry` of `folder`: a second
    // name of it (Link), or its own name moved there without replacing
    // anything (Move). False, with errno set, with nothing made.
    enum class Aside { Link, Move };
    bool takeAside(std::shared_ptr<const Folder> folder, const QByteArray &base, const QByteArray &entry, Aside how);

    enum class Replacing { Yes, No };
    // Renames the listed file to `name` in its folder, which it replaces or
    // not; it is then finished, and no longer listed.
    bool moveTo(const QByteArray &name, Replacing replacing);
    // Swaps, in one step, what the listed name names with the entry `name`
    // of its folder, which must stand: the listed name then names what stood
    // there, and is still listed. False, with errno set (EINVAL or ENOSYS
    // where the file system cannot swap), with nothing changed.
    bool exchangeWith(const QByteArray &name);
    // Removes the listed name, with all it holds when it is a folder.
    bool remove();
    // Finished otherwise: no longer listed, nothing removed (its lock file
    // stays for a later run, as a killed run's would).
    void unlist();
    // What the listed name holds is the user's, not the program's (an
    // earlier file that could not be put back): it is finished and no longer
    // listed, and takes a plain name made from `base` (runmark.h keptName)
    // without replacing anything, which no sweep and no signal removes.
    // Where no such name can be taken, it keeps its marked name and its
    // run gives up its lock file at once (RunLock::giveUpFile), so that no
    // later run takes it for a dead run's. The name it has then; empty when
    // it was not listed.
    QByteArray keepForUser(const QByteArray &base);

    bool listed() const { return slot >= 0; }
    const QByteArray &name() const { return m_name; }

private:
    enum class Kind { File, Folder };
    void list(std::shared_ptr<const Folder> folder, const QByteArray &name, Kind kind);
    // Makes a new marked name with `make` (which returns -1 with errno set,
    // EEXIST when the name was taken) and lists it, in one step under the
    // list's lock. What `make` returned, or -1.
    int makeListed(std::shared_ptr<const Folder> folder, const QByteArray &base, Kind kind,
                   const std::function<int(const QByteArray &name)> &make);
    // What stays of the name once it is finished.
    enum class Left { Nothing, Name };
    // No longer listed, and no longer keeping the folder's lock; with the
    // list's lock held.
    void finish(NameRegistry &registry, Left left);

    int slot = -1;
    bool m_locked = false;  // counted by the folder's lock (runlock.h)
    std::shared_ptr<const Folder> m_folder;
    QByteArray m_name;
};
