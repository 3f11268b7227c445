// The log book's output document: the template unpacked, the filled content
// put in place of its own, everything packed again with the maker's comment.
//
// The archive is written into the output taken at the start of the run and
// takes the output's name only once it was closed without error, so a
// failure at any step leaves the previous output as it was and never a
// half-written document at the output path.

#include "converter.h"

#include "maker.h"
#include "replacingfile.h"
#include "scratchfolder.h"
#include "templatecontent.h"
#include "unzip.h"
#include "zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

// Whether every one of `files` is still below `folder`.
bool allThere(const QString &folder, const QStringList &files)
{
    const QDir dir(folder);
    return std::all_of(files.begin(), files.end(), [&dir](const QString &f) { return QFileInfo::exists(dir.filePath(f)); });
}

// Copies the whole of `from` into a new file at `to`.
bool copyWhole(QFile &from, const QString &to)
{
    QFile out(to);
    if (!from.seek(0) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    constexpr qint64 ChunkSize = 1 << 16;
    QByteArray chunk(int(ChunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 n = from.read(chunk.data(), ChunkSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(chunk.constData(), n) != n)
            return false;
    }
    if (!out.flush())
        return false;
    out.close();
    return out.error() == QFileDevice::NoError;
}
} // namespace

bool Converter::unpackTemplate(const ScratchFolder &folder, QStringList &files)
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
    bool unpacked = whole && total <= MaxTemplateBytes;
    // Entry by entry, each whole: a signal that ends the program waits for
    // the entry and removes the folder, and no entry comes after that.
    const QDir into(folder.path());
    for (const UnZip::ZipEntry &entry : archive.entryList()) {
        if (!unpacked)
            break;
        unpacked = folder.add([&archive, &entry, &into] {
            return archive.extractFile(entry.filename, into, UnZip::KeepPaths) == UnZip::Ok;
        });
        if (entry.type == UnZip::File)
            files << entry.filename;
    }
    archive.closeArchive();
    return unpacked;
}

bool Converter::doZip(QFile &contentFile)
{
    // Gone with the call, and with the program when a signal ends it meanwhile.
    const ScratchFolder unpacked("plixconv-template");
    // What the document must carry: a file gone from the folder before it
    // was packed would be missing from it without a word.
    QStringList carried;
    if (unpacked.path().isEmpty() || !unpackTemplate(unpacked, carried)) {
        emit ShowMessage(tr("Unable to process template file:\r\n\r\n") + templateFile);
        return false;
    }
    const QString content = unpacked.filePath(QLatin1String(TemplateContentEntry));
    if (!unpacked.add([&contentFile, &content] {
            QFile::remove(content);
            return copyWhole(contentFile, content);
        })) {
        emit ShowMessage(tr("Unable to write output file (1)."));
        return false;
    }
    emit SetProgress(100);

    ReplacingFile &output = *outputs.output();
    Zip zip;
    bool written = zip.createArchive(&output.device()) == Zip::Ok;
    // Between entries a stop is looked at: a large template takes a while.
    bool stopped = false;
    const auto stopHere = [this, &stopped] { return stopped = stopped || stopRequested(); };
    if (written) {
        bool added = true;
        QStringList topFiles;
        for (const QFileInfo &item : topLevel(unpacked.path())) {
            if (!item.isDir())
                topFiles << item.filePath();
            else if (!stopHere())
                added = zip.addDirectory(item.filePath(), Zip::LevelByTypeFull) == Zip::Ok && added;
        }
        for (const QString &file : qAsConst(topFiles)) {
            if (!added || stopHere())
                break;
            added = zip.addFile(file, Zip::LevelByTypeFull) == Zip::Ok;
        }
        written = added;
    }
    written = written && allThere(unpacked.path(), carried);
    if (written && !stopped) {
        zip.setArchiveComment(QLatin1String("This archive has been created using PLIX Converter (")
                              + QLatin1String(MakerWebAddress) + QLatin1String(")."));
        written = zip.closeArchive() == Zip::Ok;
    }
    if (stopped)
        return false;
    if (written) {
        switch (commitOutput(output)) {
        case CommitOutcome::Committed:
            return true;
        case CommitOutcome::Stopped:
        case CommitOutcome::CopyFailed:
            return false;  // a stop leaves the earlier file as it was
        case CommitOutcome::NameFailed:
            emit ShowMessage(tr("Unable to write output file (2)."));
            return false;
        case CommitOutcome::WriteFailed:
            written = false;
            break;
        }
    }
    if (!written) {
        emit ShowMessage(tr("Unable to write output file:\r\n\r\n") + outputFile);
        return false;
    }
    return true;
}
