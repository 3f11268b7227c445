#include "outputtarget.h"

#include "casefolding.h"
#include "nativepath.h"

bool isFileAt(const OutputTarget &target, const QString &path)
{
    if (target.state != OutputTarget::State::ExistingFile && target.state != OutputTarget::State::NotWritable)
        return false;
    if (fileIdOf(path) == target.existing.id)
        return true;
    // One entry under two identities: the same name in another case, in
    // the same folder, where that folder folds case.
    const std::optional<QByteArray> bytes = nativePath(path);
    if (!bytes || !target.folder)
        return false;
    const QByteArray name = fileNamePart(*bytes);
    if (caseFoldKey(name) != caseFoldKey(target.name))
        return false;
    const std::shared_ptr<const Folder> folder = Folder::open(folderPart(*bytes));
    return folder && folder->status().id == target.folder->status().id && foldsCase(*folder, name);
}
