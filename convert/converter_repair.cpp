// Repaired copies ("/repair", "/fixdate"): after the messages of an input, a
// damaged input (every input with "/fixdate") is copied record by record
// through the reader's record stream, which leaves out what is damaged and
// ends the copy with a fresh end record.
//
// The copy is written beside its final name and takes that name only when
// complete: a stop or a failure never leaves half a copy, nor destroys an
// older good one. The name is the program's choice, not the user's: a link
// or anything else but a file standing there is refused, and the rename
// replaces the name itself, so nothing is ever written through it. Two
// copies of one run, or a copy and the output or an input, would replace
// each other: such a run is refused before anything is written.

#include "converter.h"

#include "chunkedoutput.h"
#include "logreader.h"
#include "outputtarget.h"
#include "recordcopy.h"
#include "recordformat.h"
#include "repairflags.h"
#include "replacingfile.h"
#include "samefile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {
const char RepairedSuffix[] = ".R.DAT";

const char CannotCreateCopy[] = QT_TRANSLATE_NOOP("Converter", "Unable to create repaired file:\r\n");
const char CopyNameTooLong[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nThe name is too long for its folder. It is the repaired copy of:\r\n");
const char CopyNameShared[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nIt would be the repaired copy of each of these files:\r\n");
const char CopyNameIsOutput[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nIt is the output file. It would be the repaired copy of:\r\n");
const char CopyNameIsInput[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nIt is an input file. It would be the repaired copy of:\r\n");

// The inputs whose repaired copies would take one name, in list order;
// an input listed twice, or two names of one file, count once.
struct CopyName {
    QString copy;
    QStringList inputs;
};

std::vector<CopyName> copyNames(const QStringList &files)
{
    std::vector<CopyName> names;
    for (const QString &input : files) {
        const QString copy = Converter::repairedCopyPath(input);
        auto same = std::find_if(names.begin(), names.end(),
                                 [&copy](const CopyName &n) { return samePathName(n.copy, copy); });
        if (same == names.end())
            names.push_back({copy, {input}});
        else if (!same->inputs.contains(input) && !isSameFileAsAny(input, same->inputs))
            same->inputs << input;
    }
    return names;
}
} // namespace

QString Converter::repairedCopyPath(const QString &input)
{
    const QFileInfo info(input);
    // The folder's own canonical path: a file's canonicalPath() is "." when
    // the file is not there.
    const QString canonical = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString folder = canonical.isEmpty() ? QDir::cleanPath(info.absolutePath()) : canonical;
    return QDir(folder).filePath(info.completeBaseName() + QLatin1String(RepairedSuffix));
}

bool Converter::repairedCopiesClear(const OutputTarget &output)
{
    for (const CopyName &name : copyNames(files)) {
        const char *why = nullptr;
        if (!nameFitsFolder(name.copy))
            why = CopyNameTooLong;
        else if (name.inputs.size() > 1)
            why = CopyNameShared;
        else if (samePathName(name.copy, output.path) || isSameFile(name.copy, outputFile))
            why = CopyNameIsOutput;
        else if (isSameFileAsAny(name.copy, files))
            why = CopyNameIsInput;
        if (why) {
            emit ShowMessage(tr(CannotCreateCopy) + name.copy + tr(why) + name.inputs.join(QLatin1String("\r\n")));
            return false;
        }
    }
    return true;
}

bool Converter::repairFile(LogReader &reader, const QString &path, long long &repaired)
{
    // A file that could not be read to its end has no copy: it would pass
    // for the whole recording.
    if (!doRepair || !(reader.needsRepair || doForce) || stopRequested() || reader.ReadFailed())
        return true;
    if (doForce)
        reader.ForceRepair();
    unsigned char buffer[RecordReadSize];
    const int n = reader.GetFirstRecord(buffer);
    if (n <= 0)
        return true;

    // Its name clashes with no other file of the run: checked at the start.
    const QString copy = repairedCopyPath(path);
    ReplacingFile file(copy, ReplacingFile::AtPath::FileOnly);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        emit ShowMessage(tr(CannotCreateCopy) + copy);
        return false;
    }
    // Dropping `file` without commit() removes the unfinished copy.
    ChunkedOutput out(file.device());
    switch (copyRecords(reader, buffer, n, true, out, [this] { return stopRequested(); })) {
    case CopyResult::WriteFailed:
        emit ShowMessage(tr("Unable to write repaired file (1):\r\n") + copy);
        return false;
    case CopyResult::Stopped:
        return true;  // the copy goes, the conversion goes on
    case CopyResult::Copied:
        break;
    }
    if (reader.ReadFailed())
        return true;  // the copy goes, the file loop asks about the file
    const int m = reader.GetLastRecord(buffer);
    if ((m > 0 && !out.append(reinterpret_cast<const char *>(buffer), m)) || !out.flush() || !file.commit()) {
        emit ShowMessage(tr("Unable to write repaired file (2):\r\n") + copy);
        return false;
    }
    ++repaired;
    return true;
}
