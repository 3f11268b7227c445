/*
 * Works out where each input's repaired copy goes and whether any copy would clash.
 * repairedCopyPlace opens the input's folder and names the copy after the input, with its last
 * extension replaced. findCopyClash groups the readable inputs by folder id and copy name, then
 * checks each group in turn and returns the first clash it finds.
 */
#include "repairedcopies.h"

#include "fileid.h"
#include "nativepath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {
const char RepairedSuffix[] = ".R.DAT";

// The input's name without its last extension, as bytes.
QByteArray copyName(const QByteArray &inputName)
{
    // The last dot only: "trip.log.DAT" gives "trip.log.R.DAT", and a name without a dot keeps it
    // whole, "trip" giving "trip.R.DAT".
    const int dot = inputName.lastIndexOf('.');
    return (dot < 0 ? inputName : inputName.left(dot)) + RepairedSuffix;
}

// One copy name with the inputs whose copies would take it.
struct CopyUse {
    CopyPlace place;
    FileId folderId;
    QStringList inputs;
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
        // The path is built from the input text, so messages can still name the copy when its
        // folder cannot be opened.
        place.path = QDir(QDir::cleanPath(info.absolutePath())).filePath(info.completeBaseName() + RepairedSuffix);
    }
    return place;
}

std::optional<CopyClash> findCopyClash(const QStringList &files, const OutputTarget &output)
{
    std::vector<CopyUse> uses;
    for (const QString &input : files) {
        CopyPlace place = repairedCopyPlace(input);
        if (!place.folder)
            continue;  // an input that cannot be read has no copy
        const FileId folderId = place.folder->status().id;
        const FileId inputId = fileIdOf(input);
        // Folders are matched by id rather than by path text, so two spellings of one folder land
        // on one copy.
        auto same = std::find_if(uses.begin(), uses.end(), [&](const CopyUse &u) {
            return u.folderId == folderId && u.place.name == place.name;
        });
        if (same == uses.end()) {
            uses.push_back({std::move(place), folderId, {input}, {inputId}});
        } else if (std::find(same->inputIds.begin(), same->inputIds.end(), inputId) == same->inputIds.end()
                   && !same->inputs.contains(input)) {
            same->inputs << input;
            same->inputIds.push_back(inputId);
        }
    }
    std::vector<FileId> inputIds;
    for (const QString &input : files)
        inputIds.push_back(fileIdOf(input));
    const FileId outputFolder = output.folder ? output.folder->status().id : FileId();
    for (const CopyUse &use : uses) {
        const FileStatus existing = use.place.folder->entryStatus(use.place.name);
        std::optional<CopyClash::Why> why;
        // The first matching reason wins: a name too long is reported before sharing, sharing
        // before the output, and the output before the inputs.
        if (use.place.name.size() > use.place.folder->longestName())
            why = CopyClash::Why::NameTooLong;
        else if (use.inputs.size() > 1)
            why = CopyClash::Why::Shared;
        else if ((use.folderId == outputFolder && use.place.name == output.name)
                 || (existing.kind == FileStatus::Kind::File && existing.id == output.existing.id))
            why = CopyClash::Why::IsOutput;
        else if (existing.kind == FileStatus::Kind::File
                 && std::find(inputIds.begin(), inputIds.end(), existing.id) != inputIds.end())
            why = CopyClash::Why::IsInput;
        if (why)
            return CopyClash{*why, use.place.path, use.inputs};
    }
    return std::nullopt;
}
