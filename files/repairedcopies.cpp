#include "repairedcopies.h"

#include "casefolding.h"
#include "fileid.h"
#include "nativepath.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {
const char RepairedSuffix[] = ".R.DAT";

// The input's name without its last extension, as bytes.
QByteArray copyName(const QByteArray &inputName)
{
    const int dot = inputName.lastIndexOf('.');
    return (dot < 0 ? inputName : inputName.left(dot)) + RepairedSuffix;
}

// One copy name with the inputs whose copies would take it, and what its
// folder says of it; the folder itself is not held, so that a run of many
// inputs holds no more open at once than one.
struct CopyUse {
    FileId folderId;
    bool foldsCase = false;  // the folder takes names that differ only in case for one
    QByteArray name;
    QByteArray key;          // the name as a key in its folder
    QString path;
    bool tooLong = false;
    FileStatus existing;
    QStringList inputs;
    QList<QByteArray> inputKeys;  // the inputs' names as keys in their folders
    std::vector<FileId> inputIds;
};
} // namespace

CopyPlace repairedCopyPlace(const QString &input)
{
    CopyPlace place;
    const std::optional<QByteArray> bytes = nativePath(input);
    if (bytes) {
        place.folder = Folder::open(folderPart(*bytes));
        place.name = copyName(fileNamePart(*bytes));
    }
    if (place.folder) {
        const QString folder = place.folder->displayName();
        place.path = QDir(folder).filePath(displayPath(place.name));
    } else {
        // Nowhere to write it; named for messages as the text has it.
        const QFileInfo info(input);
        place.path = QDir(QDir::cleanPath(info.absolutePath())).filePath(info.completeBaseName() + RepairedSuffix);
    }
    return place;
}

bool copyPlaceWritable(const CopyPlace &place)
{
    if (!place.folder || !place.folder->takesNewFiles())
        return false;
    const OutputTarget target = findOutputTarget(place.folder, place.name, Links::Refuse);
    // The copy is a new file that takes the name: a file there that only a
    // write into it could replace (another user's, in a shared folder with
    // the sticky bit) is no place for it.
    return target.state == OutputTarget::State::NewFile
           || (target.state == OutputTarget::State::ExistingFile && place.folder->mayRename(target.existing));
}

namespace {
// A file's identity as a key of a hash.
QByteArray keyOf(const FileId &id)
{
    return QByteArray::number(id.device) + ':' + QByteArray::number(id.inode);
}

// A name in a folder as a key: in a folder that folds letter case, names
// that differ only in case are one key.
QByteArray nameKey(const FileId &folder, bool foldsCase, const QByteArray &name)
{
    return keyOf(folder) + '/' + (foldsCase ? caseFoldKey(name) : name);
}
} // namespace

std::optional<CopyClash> findCopyClash(const QStringList &files, const OutputTarget &output)
{
    // Each input's copy looked up by its place, so that a folder of many
    // recordings costs one look per input.
    std::vector<CopyUse> uses;
    QHash<QByteArray, size_t> useAt;  // folder and name, or the one entry they are
    QSet<QByteArray> inputKeys;       // identities, and names in their folders
    QHash<QByteArray, bool> folding;  // whether a folder folds case, by its identity
    for (const QString &input : files) {
        const FileId inputId = fileIdOf(input);
        if (inputId.known)
            inputKeys.insert(keyOf(inputId));
        const CopyPlace place = repairedCopyPlace(input);
        if (!place.folder)
            continue;  // an input that cannot be read has no copy
        const FileId folderId = place.folder->status().id;
        // Asked of the folder once, with the name of the input in it.
        const QByteArray inputName = fileNamePart(nativePath(input).value_or(QByteArray()));
        const auto known = folding.constFind(keyOf(folderId));
        bool folds = known != folding.cend() && *known;
        if (known == folding.cend()) {
            folds = foldsCase(*place.folder, inputName);
            // A name without letters of two cases cannot tell, and counts as
            // folding: a later input's name may still give the answer.
            if (otherCaseName(inputName) != inputName)
                folding.insert(keyOf(folderId), folds);
        }
        const QByteArray inputKey = nameKey(folderId, folds, inputName);
        inputKeys.insert(inputKey);
        const FileStatus existing = place.folder->entryStatus(place.name);
        // One name, or two names that are one entry of the folder (letter
        // case on a memory card's file system): one existing file with no
        // second name. Hard links are names of their own, each replaced alone.
        const QByteArray copyKey = nameKey(folderId, folds, place.name);
        const QByteArray entryKey =
            existing.id.known && existing.links == 1 ? "entry " + keyOf(existing.id) : QByteArray();
        auto found = useAt.constFind(copyKey);
        if (found == useAt.cend() && !entryKey.isEmpty())
            found = useAt.constFind(entryKey);
        if (found == useAt.cend()) {
            CopyUse use;
            use.folderId = folderId;
            use.foldsCase = folds;
            use.name = place.name;
            use.key = copyKey;
            use.path = place.path;
            use.tooLong = place.name.size() > place.folder->longestName();
            use.existing = existing;
            use.inputs << input;
            use.inputKeys << inputKey;
            use.inputIds.push_back(inputId);
            useAt.insert(copyKey, uses.size());
            if (!entryKey.isEmpty())
                useAt.insert(entryKey, uses.size());
            uses.push_back(std::move(use));
            continue;
        }
        CopyUse &same = uses[*found];
        // An input listed twice, or two names of one file, make no clash.
        if (std::find(same.inputIds.begin(), same.inputIds.end(), inputId) == same.inputIds.end()
            && !same.inputs.contains(input) && !same.inputKeys.contains(inputKey)) {
            same.inputs << input;
            same.inputKeys << inputKey;
            same.inputIds.push_back(inputId);
        }
    }
    const FileId outputFolder = output.folder ? output.folder->status().id : FileId();
    for (const CopyUse &use : uses) {
        const bool isFile = use.existing.kind == FileStatus::Kind::File;
        std::optional<CopyClash::Why> why;
        if (use.tooLong)
            why = CopyClash::Why::NameTooLong;
        else if (use.inputs.size() > 1)
            why = CopyClash::Why::Shared;
        else if ((use.folderId == outputFolder && use.key == nameKey(outputFolder, use.foldsCase, output.name))
                 || (isFile && use.existing.id == output.existing.id))
            why = CopyClash::Why::IsOutput;
        else if (inputKeys.contains(use.key) || (isFile && inputKeys.contains(keyOf(use.existing.id))))
            why = CopyClash::Why::IsInput;
        if (why)
            return CopyClash{*why, use.path, use.inputs};
    }
    return std::nullopt;
}
