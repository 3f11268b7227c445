#pragma once
// A folder held open. Files are made, named, renamed and removed in it by
// their names alone, never by a path that a link or a rename could lead
// elsewhere meanwhile, nor by a path that passed through text.

#include "fileid.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class RunLock;

class Folder
{
public:
    // The folder `path` names, links followed by the system itself; a
    // relative path counts from `from` (or the working folder). Null, with
    // errno set, when there is none.
    static std::shared_ptr<const Folder> open(const QByteArray &path, const Folder *from = nullptr);
    // The platform's folder for temporary files: TMPDIR, else (when it is
    // not set, not there or takes no new file from this user) /tmp.
    static std::shared_ptr<const Folder> temporary();

    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    FileStatus status() const;
    // What the file system says of the entry `name` in this folder, a link
    // itself and not its target.
    FileStatus entryStatus(const QByteArray &name) const;
    // Puts the folder's own entries (a new or renamed name) on the disk,
    // unless the disk sync is switched off (diskwrite.h). True where the
    // file system has nothing to do for it.
    bool sync() const;
    // Whether a new file may be made in the folder by this user, as the
    // system decides at a plain open (rights, a read-only mount).
    bool takesNewFiles() const;
    // Whether a rename in the folder may move or replace its entry `entry`
    // for this user, as the system decides: in a folder with the sticky bit
    // (a shared folder such as /tmp) only the entry's owner, the folder's
    // owner or a process that may act for any owner may.
    bool mayRename(const FileStatus &entry) const;
    // The longest name the folder's file system takes.
    long longestName() const;
    // The folder's path, for messages only.
    QString displayName() const;
    // The folder's real path as text that names it again, for what can only
    // take a path; empty where there is no such text.
    QString textPath() const;
    // True the first time it is asked: a folder held for one run is looked
    // through for dead runs' leftovers once, however many files it takes.
    bool firstLookForLeftovers() const { return !m_lookedForLeftovers.exchange(true); }

#ifdef Q_OS_WIN
    const QString &path() const { return m_path; }
#else
    int fd() const { return m_fd; }
    // Whether the folder could be opened for reading (listing, syncing), not
    // only for reaching its entries.
    bool readable() const { return m_readable; }
    // The lock that keeps this process's unfinished names in the folder
    // alive for other runs (runlock.h); asked with the list of names locked
    // (nameregistry.h).
    RunLock &runLock() const;
#endif

private:
    Folder() = default;
    mutable std::atomic<bool> m_lookedForLeftovers{false};
#ifdef Q_OS_WIN
    QString m_path;
#else
    int m_fd = -1;
    bool m_readable = false;
    mutable std::unique_ptr<RunLock> m_runLock;
    QByteArray m_openedAs;  // the absolute path it was opened by, if any
#endif
};

// The file name of `path` as the system reads it (bytes after the last
// slash) and the folder part before it ("." when there is none, "/" for the
// root).
QByteArray fileNamePart(const QByteArray &path);
QByteArray folderPart(const QByteArray &path);
