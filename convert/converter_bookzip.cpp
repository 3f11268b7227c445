// The log book's output document: the template unpacked, the filled content
// put in place of its own, everything packed again with the maker's comment.
//
// The archive is written under a temporary name beside the output and takes
// the output's name only once it was closed without error, so a failure at
// any step leaves the previous output as it was and never a half-written
// document at the output path.

#include "converter.h"

#include "maker.h"
#include "replacingfile.h"
#include "templatecontent.h"
#include "unzip.h"
#include "zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {
// What a template may unpack to: a log book template is text and a few
// pictures; anything near this is no template, and unpacking it would only
// fill the temporary folder's disk.
constexpr quint64 MaxTemplateBytes = quint64(256) << 20;

// The unpacked template's top level as a folder listing shows it by default:
// hidden entries left out, sorted by name whatever the case.
QFileInfoList topLevel(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                      QDir::Name | QDir::IgnoreCase);
}
} // namespace

bool Converter::unpackTemplate(const QString &folder)
{
    UnZip archive;
    if (archive.openArchive(templateFile) != UnZip::Ok)
        return false;
    // The document carries the template whole or not at all: an entry that
    // cannot be read (passed over at opening, or encrypted) would be missing
    // from it without a word.
    bool whole = archive.skippedEntries() == 0;
    quint64 total = 0;
    for (const UnZip::ZipEntry &entry : archive.entryList()) {
        total += entry.uncompressedSize;
        whole = whole && !entry.encrypted;
    }
    // Each entry is held to its declared size while it is inflated, so the
    // declared sizes bound what reaches the disk.
    const bool unpacked
        = whole && total <= MaxTemplateBytes && archive.extractAll(folder, UnZip::KeepPaths) == UnZip::Ok;
    archive.closeArchive();
    return unpacked;
}

bool Converter::doZip(QTemporaryFile &contentFile)
{
    QTemporaryDir unpacked;
    if (!unpacked.isValid() || !unpackTemplate(unpacked.path())) {
        emit ShowMessage(tr("Unable to process template file:\r\n\r\n") + templateFile);
        return false;
    }
    const QString content = unpacked.filePath(QLatin1String(TemplateContentEntry));
    QFile::remove(content);
    if (!QFile::copy(contentFile.fileName(), content)) {
        emit ShowMessage(tr("Unable to write output file (1)."));
        return false;
    }
    emit SetProgress(100);

    // Only a file can be replaced by the new document.
    const QFileInfo previous(outputFile);
    if (previous.exists() && !previous.isFile()) {
        emit ShowMessage(tr("Unable to write output file (2)."));
        return false;
    }

    // Declared before the writer: the writer lets go of it first, and a
    // document not committed is discarded with it.
    ReplacingFile output(outputFile);
    Zip zip;
    bool written = output.open(QIODevice::WriteOnly) && zip.createArchive(&output.device()) == Zip::Ok;
    if (written) {
        bool foldersAdded = true;
        QStringList topFiles;
        for (const QFileInfo &item : topLevel(unpacked.path())) {
            if (item.isDir())
                foldersAdded = zip.addDirectory(item.filePath(), Zip::LevelByTypeFull) == Zip::Ok && foldersAdded;
            else
                topFiles << item.filePath();
        }
        written = foldersAdded && zip.addFiles(topFiles, Zip::LevelByTypeFull) == Zip::Ok;
    }
    if (written) {
        zip.setArchiveComment(QLatin1String("This archive has been created using PLIX Converter (")
                              + QLatin1String(MakerWebAddress) + QLatin1String(")."));
        written = zip.closeArchive() == Zip::Ok;
    }
    if (written && !output.commit()) {
        if (output.renameFailed()) {
            emit ShowMessage(tr("Unable to write output file (2)."));
            return false;
        }
        written = false;
    }
    if (!written) {
        emit ShowMessage(tr("Unable to write output file:\r\n\r\n") + outputFile);
        return false;
    }
    return true;
}
