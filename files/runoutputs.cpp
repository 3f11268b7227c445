#include "runoutputs.h"

#include "endingsignals.h"
#include "nativepath.h"

bool RunOutputs::findOutput(const QString &path, const QStringList &sources)
{
    found.reset();
    const std::optional<QByteArray> bytes = nativePath(path);
    if (!bytes)
        return false;
    auto target = std::make_shared<const OutputTarget>(findOutputTarget(*bytes, Links::Follow));
    if (!target->usable())
        return false;
    for (const QString &source : sources) {
        if (isFileAt(*target, source))
            return false;
    }
    found = std::move(target);
    return true;
}

std::optional<CopyClash> RunOutputs::copyClash(const QStringList &inputs) const
{
    return findCopyClash(inputs, found ? *found : OutputTarget());
}

bool RunOutputs::takeOutput(QIODevice::OpenMode mode, ReplacingFile::Use use)
{
    return found && takeOutput(found, mode, use);
}

bool RunOutputs::takeOutput(std::shared_ptr<const OutputTarget> target, QIODevice::OpenMode mode,
                            ReplacingFile::Use use)
{
    if (target && target->folder) {
        auto shared = std::make_shared<OutputTarget>(*target);
        shared->folder = sharedFolder(target->folder);
        target = std::move(shared);
    }
    m_output = std::make_unique<ReplacingFile>(std::move(target), ReplacingFile::AtPath::FileOrLinkedFile);
    if (m_output->open(mode, use))
        return true;
    m_output.reset();
    return false;
}

std::shared_ptr<const Folder> RunOutputs::sharedFolder(std::shared_ptr<const Folder> folder)
{
    const FileId id = folder->status().id;
    for (const auto &known : folders) {
        if (known.first == id)
            return known.second;
    }
    folders.emplace_back(id, folder);
    return folder;
}

std::unique_ptr<ReplacingFile> RunOutputs::openCopy(std::shared_ptr<const Folder> folder, const QByteArray &name)
{
    if (!folder)
        return nullptr;
    auto copy = std::make_unique<ReplacingFile>(
        std::make_shared<const OutputTarget>(findOutputTarget(sharedFolder(std::move(folder)), name, Links::Refuse)),
        ReplacingFile::AtPath::FileNotLink);
    if (!copy->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return nullptr;
    return copy;
}

bool RunOutputs::addCopy(std::unique_ptr<ReplacingFile> copy, const QString &path)
{
    if (copies.size() >= OpenCopies && !copy->park())
        return false;
    copies.push_back({std::move(copy), path});
    return true;
}

RunOutputs::Outcome RunOutputs::commit(ReplacingFile &output, const std::function<bool()> &pointOfNoReturn)
{
    m_failedCopies.clear();
    // A file written in place may be another run's to write just now. The
    // wait comes first, while a stop is still taken and a signal still ends
    // the run at once, not in the step below, which would keep every signal
    // waiting as long as the other run. Only the output is ever written in
    // place: a copy's name is the program's own, and a new file takes it.
    output.holdInPlaceFile();
    if (!pointOfNoReturn())
        return Outcome::Stopped;
    // Everything on the disk before anything takes its name: a failure here
    // leaves every earlier file as it was.
    for (const Copy &copy : copies) {
        if (!copy.file->prepareCommit()) {
            m_failedCopies << copy.path;
            return Outcome::CopyFailed;
        }
    }
    if (!output.prepareCommit())
        return output.renameFailed() ? Outcome::NameFailed : Outcome::WriteFailed;
    const auto outputFailed = [&output] { return output.renameFailed() ? Outcome::NameFailed : Outcome::WriteFailed; };
    // The names in one step that a signal does not cut: all of them, or
    // none. Every name is looked at before the first is taken; a name that
    // is refused after others were taken puts theirs back.
    Outcome outcome = Outcome::Committed;
    withoutInterruption([&] {
        for (const Copy &copy : copies) {
            if (!copy.file->checkName()) {
                m_failedCopies << copy.path;
                outcome = Outcome::CopyFailed;
                return false;
            }
        }
        if (!output.checkName()) {
            outcome = outputFailed();
            return false;
        }
        // The output last: bytes written into a file in place are not put
        // back.
        size_t named = 0;
        for (; named < copies.size(); ++named) {
            if (!copies[named].file->takeName()) {
                m_failedCopies << copies[named].path;
                outcome = Outcome::CopyFailed;
                break;
            }
        }
        if (outcome == Outcome::Committed && !output.takeName())
            outcome = outputFailed();
        if (outcome != Outcome::Committed) {
            while (named > 0)
                copies[--named].file->giveBackName();
            return false;
        }
        for (const Copy &copy : copies)
            copy.file->keepName();
        output.keepName();
        m_committedBytes = output.committedSize();
        return true;
    });
    if (outcome == Outcome::Committed)
        copies.clear();
    return outcome;
}

void RunOutputs::clear()
{
    found.reset();
    m_output.reset();
    copies.clear();
    folders.clear();
    m_committedBytes = 0;
    m_failedCopies.clear();
}
