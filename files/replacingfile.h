#pragma once
// A file that appears at its path only when it is complete. It is written
// without a name (or, where the file system cannot do that, under a hidden
// name with the run's mark) in the real folder of the file it replaces,
// found and opened at the start, and takes that file's name at its commit;
// until then, after a failure, a stop or a kill, whatever stood at the path
// stays as it was. A rename replaces the name, so a link that appears at
// the path meanwhile is replaced, never written through.
//
// A replaced file keeps its owner, group, permissions, ACL and extended
// attributes. Where a new file cannot have them (an owner or group this user
// cannot give, an attribute this user cannot set), where the file has
// further names (hard links), or where this user may not rename over it
// (another user's file in a folder with the sticky bit), the finished file
// is written into the existing one at the commit instead, after room for it
// was taken.

#include "commitobserver.h"
#include "outputtarget.h"
#include "stopbell.h"
#include "unfinishedname.h"

#include <QFile>
#include <QString>

#include <memory>
#include <utility>

class InPlaceWriteLock;

// A file that has the disk write back what was written to it every few MB,
// so that the flush before the commit waits only for the tail rather than
// for the whole output after the conversion.
class WriteBackFile : public QFile
{
public:
    static constexpr qint64 StepBytes = qint64(8) << 20;
    // How far behind the newest write the disk is waited for: the output
    // runs ahead of the disk by no more, and the disk never runs dry.
    static constexpr qint64 LagBytes = qint64(64) << 20;

    // From the start of the file; off for a file that is most likely read
    // back and dropped, which the disk need never see.
    enum class WriteBack { On, Off };
    void restartWriteBack(WriteBack mode)
    {
        writeBack = mode == WriteBack::On;
        sinceStep = started = waited = 0;
    }

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool writeBack = true;
    qint64 sinceStep = 0;  // written since the last step
    qint64 started = 0;    // offsets, as writeBackBehind keeps them
    qint64 waited = 0;
};

class ReplacingFile
{
public:
    // What may stand at the path, and what becomes of it.
    enum class AtPath {
        // The user's own choice of a path: a regular file the user may
        // write, or the file a link there leads to as the system follows
        // it, which is replaced. Anything else is refused.
        FileOrLinkedFile,
        // The program's own choice of a name: a regular file the user may
        // write, which is replaced; a link or anything else is refused.
        FileNotLink,
        // Nothing may stand there: the file is new, and the commit fails
        // rather than replace what appeared at the path meanwhile.
        MustBeFree,
    };
    // How the file is put in place at its commit.
    enum class Commit {
        NameUnnamed,   // a file without a name, named at the commit
        RenameHidden,  // a hidden, marked name beside the target, renamed at the commit
        WriteInPlace,  // the finished bytes written into the existing file
    };
    // What the file is written for: an output goes on to the disk while it
    // is written; a scratch file is most likely read back and dropped.
    enum class Use { Output, Scratch };

    // The file at `path` (text, as the user gave it), found by open().
    explicit ReplacingFile(const QString &path, AtPath allowed = AtPath::FileOrLinkedFile);
    // A target found before, at the start of a run.
    ReplacingFile(std::shared_ptr<const OutputTarget> target, AtPath allowed);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the new file in the target's folder and opens it in `mode`
    // (WriteOnly or ReadWrite, optionally Unbuffered). False when the path is
    // refused or its folder takes no new file.
    bool open(QIODevice::OpenMode mode, Use use = Use::Output);
    bool isOpen() const { return file.isOpen(); }
    // The new file: write into it between open() and the commit.
    QFile &device() { return file; }
    // Where it goes, once open() found it.
    const std::shared_ptr<const OutputTarget> &target() const { return m_target; }
    Commit commitWay() const { return m_commit; }

    // The commit, in steps, so that several files can all be on the disk
    // before any of them takes its name, and can all take their names or
    // none. prepareCommit() puts the file on the disk under a name of its
    // own where it needs one. checkName() says whether the file can take
    // its name now: nothing stands there that a rename would not replace,
    // and in place, the file found at the start still stands there, is held
    // (holdInPlaceFile() came first) and has room for the new bytes.
    // takeName() gives it the name and keeps what stood there aside, so
    // that giveBackName() can put that back; keepName() then lets it go and
    // puts the folder's entries on the disk. Some names can only be taken
    // for good: renamed over what stood there where the file system can
    // neither swap two names nor give a file a second one (a memory card's
    // FAT or exFAT), or written in place. Among several files those come
    // after every other, so takeName(Taking::Reversibly) takes nothing
    // there and says so (forGoodOnly()), and the file written in place
    // comes last. Each is false when it failed; the path is then as it was,
    // except in place, where a failure while the bytes are written may leave
    // them half written.
    bool prepareCommit();
    bool checkName();
    enum class Taking { AnyWay, Reversibly };
    bool takeName(Taking how = Taking::AnyWay);
    // Whether takeName(Taking::Reversibly) took nothing because the name
    // can only be taken for good.
    bool forGoodOnly() const { return m_forGoodOnly; }
    // Puts back what stood at the name before takeName(), and discards this
    // file. False where it cannot: what stood there is gone where the name
    // was taken for good, or kept under another name where it could not be
    // put back (keptEarlier()).
    bool giveBackName();
    // Where what stood at the name could not be put back: the name it is
    // kept under in the same folder, which no later run removes; else empty.
    const QByteArray &keptEarlier() const { return m_keptEarlier; }
    // Whether giveBackName() found what stood at the name gone: the name was
    // taken for good.
    bool earlierGone() const { return m_earlierGone; }
    void keepName();
    // The whole commit of one file, after prepareCommit(). Waits for
    // another writer of a file written in place unless holdInPlaceFile()
    // came first: never inside withoutInterruption() without it, where
    // every signal would wait as long.
    bool completeCommit();
    bool commit() { return prepareCommit() && completeCommit(); }
    // For a commit in place: waits until no other process writes into the
    // existing file, and keeps it so until the commit ends (keepName()) or
    // the file is discarded. A commit that comes without it waits in
    // completeCommit(). A wait given up (setHeldFileWait) holds nothing, and
    // the commit fails.
    void holdInPlaceFile();
    // How that wait is told and given up. Without it, the wait ends only
    // when the other process lets go, or a signal ends the program.
    void setHeldFileWait(HeldFileWait wait) { heldFileWait = std::move(wait); }
    const HeldFileWait &heldWait() const { return heldFileWait; }
    // Prepared for its commit and closed where it has a name: a finished
    // file that waits for the commit of others holds no descriptor.
    bool park();
    // Whether a failed commit wrote everything and only the naming failed.
    bool renameFailed() const { return failure == Failure::Naming; }
    // The size of the committed file.
    qint64 committedSize() const { return m_committedSize; }

    // Closes and removes the new file; the path stays untouched. False when
    // there was none (never opened, or committed).
    bool discard();

    // Files without a name can be switched off for the process: the hidden
    // named file is what file systems without them get, and this way it can
    // be tried on any.
    static void setUnnamedFiles(bool allowed);

private:
    enum class Failure { None, Write, Naming };
    // How takeName() gave the file its name, and so how what stood there
    // can be put back.
    enum class Taken {
        None,
        Exchanged,    // swapped with what stood there, which the hidden name now names
        LinkedAside,  // what stood there kept by a second name (`aside`), then renamed over
        Renamed,      // renamed over what stood there, which is gone
        Fresh,        // nothing stood there
        InPlace,      // written into the file that stands there
    };
    // Whether a rename in the target's folder replaces the entry `there`:
    // nothing, or anything but a folder that the user may rename.
    bool replaceable(const FileStatus &there) const;
    // takeName() for a file that replaces its target by a rename.
    bool replaceName(Taking how);
    // Keeps what `name` holds, which stood at the target, where the user can
    // find it (keptEarlier()).
    void keepEarlier(UnfinishedName &name);
    // The new file in the target's folder, beside a file there (`existing`)
    // or not: its descriptor, or -1.
    int createFile(bool existing);
    bool prepare();
    bool fail(Failure f)
    {
        failure = f;
        return false;
    }

    QString path;
    AtPath allowed;
    std::shared_ptr<const OutputTarget> m_target;
    Commit m_commit = Commit::NameUnnamed;
    bool pending = false;     // opened, and neither committed nor discarded
    bool prepared = false;
    bool widenAtCommit = false;  // made with fewer rights than a plain open gives it
    WriteBackFile file;
    UnfinishedName hiddenName;  // the new file's hidden name, while it has one
    UnfinishedName aside;       // a second name of what stood at the target (Taken::LinkedAside)
    Taken taken = Taken::None;
    bool noWayBack = false;     // the folder's file system can neither swap names nor give a second one
    bool m_forGoodOnly = false;
    QByteArray m_keptEarlier;
    bool m_earlierGone = false;
    FileId newId;               // the new file, once it took a name that was free
    bool roomTaken = false;     // in place, for the new bytes
    Failure failure = Failure::None;
    qint64 m_committedSize = 0;
    HeldFileWait heldFileWait;
    // Last: it lets go of the target's file before the target closes it.
    std::unique_ptr<InPlaceWriteLock> inPlaceHold;
};
