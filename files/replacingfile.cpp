#include "replacingfile.h"

#include "deadruns.h"
#include "diskwrite.h"
#include "endingsignals.h"
#include "keptattributes.h"
#include "nativepath.h"
#include "ownermode.h"
#include "unnamedfile.h"

#include <atomic>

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
        const bool given = giveAttributes(fd, t.existingFd->get(), t.existing);
        // A name of the program's own is replaced, never written through:
        // what stood there is then not held open while the file waits.
        if (allowed == AtPath::FileOrLinkedFile && (!given || t.existing.links > 1)) {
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

bool ReplacingFile::completeCommit()
{
    if (!prepared || !pending)
        return false;
    const OutputTarget &t = *m_target;
    switch (m_commit) {
    case Commit::WriteInPlace: {
        // Another run writing into the same file goes first, whole; then
        // this one, whole: the file ends as one of the two, never a mix.
        holdInPlaceFile();
        const std::unique_ptr<InPlaceWriteLock> hold = std::move(inPlaceHold);
        if (!hold || !hold->held())
            return fail(Failure::Write);
        // Into the file found at the start, and only while it still stands
        // at the name.
        if (t.folder->entryStatus(t.name).id != t.existing.id)
            return fail(Failure::Naming);
        commitReached(CommitStep::WritingInPlace);
        // A logout in the middle would leave the file half old, half new.
        if (!withoutInterruption(
                [&t, this] { return overwriteWith(t.existingFd->get(), file.handle(), m_committedSize); }))
            return fail(Failure::Write);
        file.close();
        hiddenName.remove();
        break;
    }
    case Commit::NameUnnamed:
        if (allowed == AtPath::MustBeFree) {
            // Fails when anything appeared at the name meanwhile.
            if (!linkUnnamedFile(file.handle(), *t.folder, t.name))
                return fail(Failure::Naming);
            file.close();
            break;
        }
        [[fallthrough]];
    case Commit::RenameHidden:
        file.close();
        if (!hiddenName.moveTo(t.name, allowed == AtPath::MustBeFree ? UnfinishedName::Replacing::No
                                                                  : UnfinishedName::Replacing::Yes))
            return fail(Failure::Naming);
        break;
    }
    pending = false;
    prepared = false;
    // The new name on the disk too: until then a power cut may lose it. The
    // file has its name whatever this says, so the commit stands (as a
    // database's journal does).
    t.folder->sync();
    commitReached(CommitStep::Renamed);
    return true;
}

bool ReplacingFile::discard()
{
    // An unnamed file goes when it is closed; a named one is removed.
    file.close();
    inPlaceHold.reset();
    const bool removed = !hiddenName.listed() || hiddenName.remove();
    const bool had = pending;
    pending = false;
    prepared = false;
    return had && removed;
}
