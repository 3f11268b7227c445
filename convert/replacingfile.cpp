#include "replacingfile.h"

#include "commitprobe.h"
#include "filerename.h"
#include "unnamedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>

namespace {
// Names tried before the folder is taken to take no new file.
constexpr int NameAttempts = 16;
constexpr int RandomLength = 8;
// Enough of the final name to tell what a left-over temporary file was,
// short enough to stay within any name length limit.
constexpr int NamePartLength = 64;

std::atomic<bool> unnamedAllowed{true};

QString randomPart()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString part;
    for (int i = 0; i < RandomLength; ++i)
        part += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    return part;
}

// Where `path` leads as `allowed` takes it; refused where open() must not go.
OutputTarget targetOf(const QString &path, ReplacingFile::AtPath allowed)
{
    OutputTarget t = findOutputTarget(path, allowed == ReplacingFile::AtPath::FileOrLink);
    if (allowed == ReplacingFile::AtPath::Nothing && t.state != OutputTarget::State::NewFile)
        t.state = OutputTarget::State::Refused;
    return t;
}

// A hidden name beside the target, new each time.
QString hiddenName(const OutputTarget &target)
{
    return QDir(target.folder).filePath(QLatin1Char('.') + QFileInfo(target.path).fileName().left(NamePartLength)
                                        + QLatin1Char('.') + randomPart());
}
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

ReplacingFile::~ReplacingFile()
{
    discard();
}

void ReplacingFile::setUnnamedFiles(bool allowed)
{
    unnamedAllowed = allowed;
}

bool ReplacingFile::open(QIODevice::OpenMode mode, Use use)
{
    if (file.isOpen() || !temporary.isEmpty())
        return false;
    failure = Failure::None;
    target = targetOf(path, allowed);
    if (!target.usable())
        return false;
    file.restartWriteBack(use == Use::Output);
    const bool unnamed = unnamedAllowed && openUnnamedFile(file, target.folder, mode);
    for (int attempt = 0; !unnamed && attempt < NameAttempts; ++attempt) {
        file.setFileName(hiddenName(target));
        // Created here or not at all: nothing that stands at the name is followed.
        if (file.open(mode | QIODevice::NewOnly)) {
            temporary = file.fileName();
            leftover.set(temporary);
            break;
        }
    }
    if (!file.isOpen())
        return false;
    pending = true;
    // A replaced file keeps who owns it and who may read it.
    if (target.state == OutputTarget::State::ExistingFile)
        takeOwnerAndMode(file, target.path);
    return true;
}

bool ReplacingFile::nameUnnamed()
{
    if (allowed == AtPath::Nothing)
        return linkUnnamed(file, target.path);  // fails when anything appeared there
    // Named beside the target first: a rename is what replaces a name whole.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString hidden = hiddenName(target);
        leftover.set(hidden);
        if (!linkUnnamed(file, hidden)) {
            if (errno == EEXIST)
                continue;  // the name was taken: another one
            return false;
        }
        if (renameReplacing(hidden, target.path))
            return true;
        QFile::remove(hidden);
        return false;
    }
    return false;
}

bool ReplacingFile::commit()
{
    if (!file.isOpen())
        return false;
    // On the disk before the name moves: a crash then leaves the old file or
    // the new one.
    commitStep(CommitStep::Flushing);
    bool written = syncToDisk(file);
    bool renamed = false;
    // An open file without a hidden name has no name at all.
    if (temporary.isEmpty()) {
        renamed = written && nameUnnamed();
        file.close();
    } else {
        file.close();
        written = written && file.error() == QFileDevice::NoError;
        renamed = written
                  && (allowed == AtPath::Nothing ? renameWithoutReplacing(temporary, target.path)
                                                 : renameReplacing(temporary, target.path));
    }
    if (!written || !renamed) {
        // A hidden file is still there until discard() removes it.
        failure = written ? Failure::Rename : Failure::Write;
        return false;
    }
    leftover.clear();
    pending = false;
    temporary.clear();
    commitStep(CommitStep::Renamed);
    return true;
}

bool ReplacingFile::discard()
{
    // An unnamed file goes when it is closed; a hidden one is removed.
    file.close();
    const bool removed = temporary.isEmpty() || QFile::remove(temporary);
    const bool had = pending;
    pending = false;
    temporary.clear();
    leftover.clear();
    return had && removed;
}
