#include "runoutputs.h"

#include "endingsignals.h"
#include "namesteplock.h"
#include "nativepath.h"

bool RunOutputs::findOutput(const QString &path, const QStringList &sources)
{
    found.reset();
    outputPath = path;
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
    if (!found)
        return false;
    std::shared_ptr<const OutputTarget> target = found;
    if (target->folder) {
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

std::unique_ptr<ReplacingFile> RunOutputs::openCopy(const CopyPlace &place)
{
    if (!place.folder)
        return nullptr;
    auto copy = std::make_unique<ReplacingFile>(
        std::make_shared<const OutputTarget>(findOutputTarget(sharedFolder(place.folder), place.name, Links::Refuse)),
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
    m_notPutBack.clear();
    // A file written in place may be another run's to write just now. The
    // wait comes first, while a stop is still taken and a signal still ends
    // the run at once, not in the step below, which would keep every signal
    // waiting as long as the other run. Only the output is ever written in
    // place: a copy's name is the program's own, and a new file takes it.
    output.holdInPlaceFile();
    // One run at a time takes and gives back names in each folder of the
    // commit, so that a run that fails finds each name it took as it left
    // it. Waited for here for the same reason as the file above, and given
    // up alike.
    std::vector<std::shared_ptr<const Folder>> commitFolders{output.target()->folder};
    for (const Copy &copy : copies)
        commitFolders.push_back(copy.file->target()->folder);
    NameStepLock nameStep;
    if (!nameStep.lock(std::move(commitFolders), output.heldWait()))
        return Outcome::Stopped;
    if (!pointOfNoReturn())
        return Outcome::Stopped;
    const auto outputFailed = [&output] { return output.renameFailed() ? Outcome::NameFailed : Outcome::WriteFailed; };
    // Everything on the disk before anything takes its name: a failure here
    // leaves every earlier file as it was.
    for (const Copy &copy : copies) {
        if (!copy.file->prepareCommit()) {
            m_failedCopies << copy.path;
            return Outcome::CopyFailed;
        }
    }
    if (!output.prepareCommit())
        return outputFailed();
    // The copies, then the output, and their paths.
    const size_t count = copies.size() + 1;
    const auto fileAt = [&](size_t i) -> ReplacingFile & { return i < copies.size() ? *copies[i].file : output; };
    const auto pathAt = [&](size_t i) { return i < copies.size() ? copies[i].path : outputPath; };
    // The names in one step that a signal does not cut: all of them, or
    // none. Every name is looked at before the first is taken; a name that
    // is refused after others were taken puts theirs back.
    Outcome outcome = Outcome::Committed;
    const auto failed = [&](size_t i) {
        if (i < copies.size())
            m_failedCopies << pathAt(i);
        outcome = i < copies.size() ? Outcome::CopyFailed : outputFailed();
        return false;
    };
    withoutInterruption([&] {
        for (size_t i = 0; i < count; ++i) {
            if (!fileAt(i).checkName())
                return failed(i);
        }
        // First every name that can be given back; then those that can only
        // be taken for good, in the same order, so that the output's comes
        // after every copy's and the output written in place last of all.
        std::vector<size_t> taken;
        std::vector<size_t> forGood;
        const auto take = [&](size_t i, ReplacingFile::Taking how) {
            ReplacingFile &file = fileAt(i);
            if (file.takeName(how)) {
                taken.push_back(i);
                return true;
            }
            if (how == ReplacingFile::Taking::Reversibly && file.forGoodOnly()) {
                forGood.push_back(i);
                return true;
            }
            // What came to the name meanwhile and could not be sent back.
            if (!file.keptEarlier().isEmpty())
                m_notPutBack.push_back({pathAt(i), displayPath(file.keptEarlier())});
            return failed(i);
        };
        bool all = true;
        for (size_t i = 0; all && i < count; ++i)
            all = take(i, ReplacingFile::Taking::Reversibly);
        for (size_t k = 0; all && k < forGood.size(); ++k)
            all = take(forGood[k], ReplacingFile::Taking::AnyWay);
        if (!all) {
            while (!taken.empty()) {
                const size_t i = taken.back();
                taken.pop_back();
                ReplacingFile &file = fileAt(i);
                if (!file.giveBackName() && (file.earlierGone() || !file.keptEarlier().isEmpty()))
                    m_notPutBack.push_back({pathAt(i), displayPath(file.keptEarlier())});
            }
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
    m_notPutBack.clear();
    outputPath.clear();
}
