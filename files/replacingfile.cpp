#include "replacingfile.h"

#include "deadruns.h"
#include "diskwrite.h"
#include "endingsignals.h"
#include "keptattributes.h"
#include "nativepath.h"
#include "ownermode.h"
#include "unnamedfile.h"

#include <atomic>
#include <cerrno>

namespace {
std::atomic<bool> unnamedAllowed{true};
} // namespace

qint64 WriteBackFile::writeData(const char *data, qint64 length)
{
    const qint64 written = QFile::writeData(data, length);
    if (writeBack && written > 0 && (sinceStep += written) >= StepBytes) {
        sinceStep = 0;
        writeBackBehind(*this, LagBytes, started, waited);
    }
    return written;
}

ReplacingFile::ReplacingFile(const QString &path, AtPath allowed) : path(path), allowed(allowed) {}

ReplacingFile::ReplacingFile(std::shared_ptr<const OutputTarget> target, AtPath allowed)
    : allowed(allowed), m_target(std::move(target))
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

void ReplacingFile::setUnnamedFiles(bool allowed)
{
    unnamedAllowed = allowed;
}

int ReplacingFile::createFile(bool existing)
{
    const OutputTarget &t = *m_target;
    // Unnamed only where it can be named at the commit: decided now, so that
    // no commit fails after a whole conversion.
    if (unnamedAllowed && canNameUnnamedFiles()) {
        const int fd = createUnnamedFile(*t.folder);
        m_commit = Commit::NameUnnamed;
        if (fd >= 0)
            return fd;
    }
    m_commit = Commit::RenameHidden;
    // Others may see its name: no one else may open it, from the first
    // moment, beyond what the file it replaces lets them. A new file gets
    // what a plain open gives it at the commit.
    widenAtCommit = !existing;
    return hiddenName.createFile(t.folder, t.name, existing ? OwnerOnlyFile & int(t.existing.mode) : OwnerOnlyFile);
}

bool ReplacingFile::open(QIODevice::OpenMode mode, Use use)
{
    if (file.isOpen() || pending)
        return false;
    failure = Failure::None;
    prepared = false;
    m_keptEarlier.clear();
    m_earlierGone = false;
    if (!m_target) {
        const std::optional<QByteArray> bytes = nativePath(path);
        if (!bytes)
            return false;
        m_target = std::make_shared<const OutputTarget>(
            findOutputTarget(*bytes, allowed == AtPath::FileOrLinkedFile ? Links::Follow : Links::Refuse));
    }
    const OutputTarget &t = *m_target;
    if (!t.usable() || (allowed == AtPath::MustBeFree && t.state != OutputTarget::State::NewFile))
        return false;
    // What killed runs left in this folder goes before anything is added.
    removeDeadRunsLeftovers(*t.folder);
    const bool existing = t.state == OutputTarget::State::ExistingFile && t.existingFd;
    widenAtCommit = false;
    int fd = createFile(existing);
    if (fd < 0) {
        // A file the user may write in a folder the user may not: a plain
        // open writes into it, and so does the commit, from a scratch file.
        if (!existing || allowed != AtPath::FileOrLinkedFile || (fd = createScratchFile()) < 0)
            return false;
        m_commit = Commit::WriteInPlace;
    } else if (existing) {
        // Written in place where the file has further names, or where this
        // user may not rename over it (another user's, in a shared folder
        // with the sticky bit: so is root without CAP_FOWNER, who may still
        // give a new file that user's owner). The new file then keeps what
        // it has: given to another user, it would be that user's to remove
        // there.
        const bool inPlace = allowed == AtPath::FileOrLinkedFile
                             && (t.existing.links > 1 || !t.folder->mayRename(t.existing));
        // A name of the program's own is replaced, never written through:
        // what stood there is then not held open while the file waits.
        if (inPlace || (!giveAttributes(fd, t.existingFd->get(), t.existing) && allowed == AtPath::FileOrLinkedFile)) {
            m_commit = Commit::WriteInPlace;
        } else if (allowed != AtPath::FileOrLinkedFile) {
            auto released = std::make_shared<OutputTarget>(t);
            released->existingFd.reset();
            m_target = std::move(released);
        }
    }
    // A file written in place is only read back: the disk need not have it.
    const bool writeBack = use == Use::Output && m_commit != Commit::WriteInPlace;
    file.restartWriteBack(writeBack ? WriteBackFile::WriteBack::On : WriteBackFile::WriteBack::Off);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        UniqueFd unopened(fd);
        hiddenName.remove();
        return false;
    }
    pending = true;
    return true;
}

bool ReplacingFile::prepareCommit()
{
    if (!prepared && pending)
        commitReached(CommitStep::Flushing);
    return prepare();
}

bool ReplacingFile::prepare()
{
    if (prepared)
        return true;
    if (!pending || !file.isOpen())
        return false;
    // On the disk before the name moves: a crash then leaves the old file or
    // the new one.
    // In place, the existing file is synced once it was written into.
    // Its rights stay owner-only where the file system keeps no modes and
    // refuses to set one (a card's FAT through FUSE): the mount decides them.
    if (widenAtCommit)
        givePlainOpenMode(file.handle(), *m_target->folder);
    const bool flushed = m_commit == Commit::WriteInPlace ? file.flush() : syncToDisk(file);
    if (!flushed || file.error() != QFileDevice::NoError)
        return fail(Failure::Write);
    m_committedSize = file.size();
    // Named beside the target first: a rename is what replaces a name whole.
    if (m_commit == Commit::NameUnnamed && allowed != AtPath::MustBeFree
        && !hiddenName.nameFile(m_target->folder, m_target->name, file.handle()))
        return fail(Failure::Naming);
    prepared = true;
    return true;
}

bool ReplacingFile::park()
{
    if (!prepare())
        return false;
    if (hiddenName.listed() && m_commit != Commit::WriteInPlace)
        file.close();
    return true;
}

void ReplacingFile::holdInPlaceFile()
{
    if (!inPlaceHold && pending && m_commit == Commit::WriteInPlace && m_target->existingFd)
        inPlaceHold = std::make_unique<InPlaceWriteLock>(m_target->existingFd->get(),
                                                         heldFileWait.bell ? &heldFileWait : nullptr);
}

bool ReplacingFile::replaceable(const FileStatus &there) const
{
    return there.kind == FileStatus::Kind::None
           || (there.kind != FileStatus::Kind::Folder && m_target->folder->mayRename(there));
}

bool ReplacingFile::checkName()
{
    if (!prepared || !pending)
        return false;
    const OutputTarget &t = *m_target;
    switch (m_commit) {
    case Commit::WriteInPlace:
        // Another run writing into the same file goes first, whole; then
        // this one, whole: the file ends as one of the two, never a mix.
        if (!inPlaceHold || !inPlaceHold->held())
            return fail(Failure::Write);
        // Into the file found at the start, and only while it still stands
        // at the name.
        if (t.folder->entryStatus(t.name).id != t.existing.id)
            return fail(Failure::Naming);
        // A full disk is met now, before any name of the commit is taken.
        if (!roomTaken && !(roomTaken = takeRoomFor(t.existingFd->get(), m_committedSize)))
            return fail(Failure::Write);
        return true;
    case Commit::NameUnnamed:
    case Commit::RenameHidden:
        break;
    }
    const FileStatus there = t.folder->entryStatus(t.name);
    if (allowed == AtPath::MustBeFree ? there.kind != FileStatus::Kind::None : !replaceable(there))
        return fail(Failure::Naming);
    return true;
}

bool ReplacingFile::takeName(Taking how)
{
    m_forGoodOnly = false;
    if (!prepared || !pending || taken != Taken::None)
        return false;
    const OutputTarget &t = *m_target;
    switch (m_commit) {
    case Commit::WriteInPlace: {
        if (how == Taking::Reversibly) {
            m_forGoodOnly = true;  // bytes written in are not put back
            return false;
        }
        if (!roomTaken || !inPlaceHold || !inPlaceHold->held())
            return fail(Failure::Write);  // checkName() first
        if (t.folder->entryStatus(t.name).id != t.existing.id)
            return fail(Failure::Naming);
        commitReached(CommitStep::WritingInPlace);
        // A logout in the middle would leave the file half old, half new.
        const bool written = withoutInterruption(
            [&t, this] { return overwriteWith(t.existingFd->get(), file.handle(), m_committedSize); });
        roomTaken = false;  // used, or given back
        if (!written)
            return fail(Failure::Write);
        taken = Taken::InPlace;
        return true;
    }
    case Commit::NameUnnamed:
        if (allowed == AtPath::MustBeFree) {
            // Fails when anything appeared at the name meanwhile.
            if (!linkUnnamedFile(file.handle(), *t.folder, t.name))
                return fail(Failure::Naming);
            newId = t.folder->entryStatus(t.name).id;
            file.close();
            taken = Taken::Fresh;
            return true;
        }
        break;
    case Commit::RenameHidden:
        break;
    }
    file.close();
    if (allowed == AtPath::MustBeFree) {
        newId = t.folder->entryStatus(hiddenName.name()).id;
        if (!hiddenName.moveTo(t.name, UnfinishedName::Replacing::No))
            return fail(Failure::Naming);
        taken = Taken::Fresh;
        return true;
    }
    if (replaceName(how))
        return true;
    return m_forGoodOnly ? false : fail(Failure::Naming);
}

namespace {
// Looks at the target's name again after it changed under the look
// (appeared, went) no more than this: another program that keeps changing
// it is not waited for without end.
constexpr int NameLooks = 16;

// Whether a failed call says that the file system knows no such call, as
// opposed to refusing it for this name.
bool unknownCall(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}
} // namespace

bool ReplacingFile::replaceName(Taking how)
{
    const OutputTarget &t = *m_target;
    newId = t.folder->entryStatus(hiddenName.name()).id;
    for (int look = 0; look < NameLooks; ++look) {
        const FileStatus there = t.folder->entryStatus(t.name);
        if (there.kind == FileStatus::Kind::None) {
            // Never over what appears there meanwhile: it is looked at.
            if (hiddenName.moveTo(t.name, UnfinishedName::Replacing::No)) {
                taken = Taken::Fresh;
                return true;
            }
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (!replaceable(there))
            return false;
        if (!noWayBack) {
            // Swapped in one step, so that it can be swapped back: what stood
            // there now has the hidden name.
            if (hiddenName.exchangeWith(t.name)) {
                // A folder that came to the name after the look is no file to
                // replace: it goes back, or where it cannot, stays where its
                // owner finds it.
                if (!replaceable(t.folder->entryStatus(hiddenName.name()))) {
                    if (!hiddenName.exchangeWith(t.name))
                        keepEarlier(hiddenName);
                    return false;
                }
                taken = Taken::Exchanged;
                return true;
            }
            if (errno == ENOENT)
                continue;
            if (!unknownCall(errno))
                return false;
            // No swap on this file system: a second name keeps what stands
            // there until the commit stands.
            if (aside.takeAside(t.folder, t.name, t.name, UnfinishedName::Aside::Link)) {
                if (hiddenName.moveTo(t.name, UnfinishedName::Replacing::Yes)) {
                    taken = Taken::LinkedAside;
                    return true;
                }
                aside.remove();  // the name was not replaced: only the second name goes
                return false;
            }
            if (errno == ENOENT)
                continue;
            noWayBack = true;
        }
        // Nor second names (a memory card's FAT): renamed over what was
        // looked at, which nothing can put back; among several files, once
        // every other has its name.
        if (how == Taking::Reversibly) {
            m_forGoodOnly = true;
            return false;
        }
        if (hiddenName.moveTo(t.name, UnfinishedName::Replacing::Yes)) {
            taken = Taken::Renamed;
            return true;
        }
        return false;
    }
    return false;
}

void ReplacingFile::keepEarlier(UnfinishedName &name)
{
    m_keptEarlier = name.keepForUser(m_target->name);
}

bool ReplacingFile::giveBackName()
{
    const OutputTarget &t = *m_target;
    // Only while the name is still this file's: another run that has
    // committed a file of its own to it since is not undone.
    const bool ours = t.folder->entryStatus(t.name).id == newId;
    bool back = !ours;
    switch (taken) {
    case Taken::None:
        back = true;
        break;
    case Taken::Exchanged:
        // The hidden name holds what stood there: the user's file. Where the
        // name is no longer this file's, whatever took it may be another
        // run's new file that fails in turn and puts this run's back: the
        // user's file is never removed on a guess, but kept where the user
        // finds it, as where it could not be swapped back. No sweep may
        // take it for a run's.
        // Swapped back, the new file has the hidden name again, and goes
        // below.
        if ((back = ours && hiddenName.exchangeWith(t.name)))
            break;
        keepEarlier(hiddenName);
        break;
    case Taken::LinkedAside:
        // The second name alone holds what stood there; kept likewise where
        // the name is no longer this file's.
        if (!ours || !(back = aside.moveTo(t.name, UnfinishedName::Replacing::Yes))) {
            back = false;
            keepEarlier(aside);
        }
        break;
    case Taken::Fresh: {
        UnfinishedName gone;
        back = back || (gone.takeAside(t.folder, t.name, t.name, UnfinishedName::Aside::Move) && gone.remove());
        break;
    }
    case Taken::Renamed:
    case Taken::InPlace:
        back = false;  // what stood there is gone, or written over
        m_earlierGone = true;
        break;
    }
    taken = Taken::None;
    discard();
    return back;
}

void ReplacingFile::keepName()
{
    if (taken == Taken::None)
        return;
    const OutputTarget &t = *m_target;
    switch (taken) {
    case Taken::Exchanged:
        hiddenName.remove();  // what stood there
        break;
    case Taken::LinkedAside:
        aside.remove();
        break;
    case Taken::InPlace:
        file.close();
        hiddenName.remove();
        break;
    case Taken::None:
    case Taken::Renamed:
    case Taken::Fresh:
        break;
    }
    taken = Taken::None;
    inPlaceHold.reset();
    pending = false;
    prepared = false;
    // The new name on the disk too: until then a power cut may lose it. The
    // file has its name whatever this says, so the commit stands (as a
    // database's journal does).
    t.folder->sync();
    commitReached(CommitStep::Renamed);
}

bool ReplacingFile::completeCommit()
{
    holdInPlaceFile();
    if (!checkName() || !takeName())
        return false;
    keepName();
    return true;
}

bool ReplacingFile::discard()
{
    // A name taken and neither kept nor given back: the path as it was.
    if (taken != Taken::None)
        return giveBackName();
    // An unnamed file goes when it is closed; a named one is removed.
    file.close();
    if (roomTaken)
        giveBackRoom(m_target->existingFd->get());  // while the file is still this run's to write
    roomTaken = false;
    inPlaceHold.reset();
    const bool removed = !hiddenName.listed() || hiddenName.remove();
    const bool had = pending;
    pending = false;
    prepared = false;
    return had && removed;
}
