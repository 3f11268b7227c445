// Windows: where a plain open of an output path writes. Links are rare here
// and their targets absolute: Qt's reading of them is the system's.
#include "outputtarget.h"


#include <QDir>
#include <QFileInfo>

namespace {
constexpr int MaxLinks = 40;
} // namespace

OutputTarget findOutputTarget(const QByteArray &path, Links links)
{
    if (path.isEmpty() || path.endsWith('/') || path.endsWith('\\'))
        return OutputTarget();
    return findOutputTarget(Folder::open(folderPart(path)), fileNamePart(path), links);
}

OutputTarget findOutputTarget(std::shared_ptr<const Folder> folder, const QByteArray &name, Links links)
{
    OutputTarget t;
    if (!folder || name.isEmpty() || name == "." || name == "..")
        return t;
    QFileInfo info(QDir(folder->textPath()).filePath(QString::fromUtf8(name)));
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (links == Links::Refuse || depth == MaxLinks)
            return t;
        info.setFile(info.symLinkTarget());
    }
    t.folder = Folder::open(info.absolutePath().toUtf8());
    t.name = info.fileName().toUtf8();
    if (!t.folder || t.name.isEmpty())
        return OutputTarget();
    if (!info.exists()) {
        t.state = OutputTarget::State::NewFile;
    } else if (info.isFile()) {
        t.existing = t.folder->entryStatus(t.name);
        t.state = info.isWritable() ? OutputTarget::State::ExistingFile : OutputTarget::State::NotWritable;
    }
    return t;
}
