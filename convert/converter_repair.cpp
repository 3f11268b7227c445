// Repaired copies ("/repair", "/fixdate"): after the messages of an input, a
// damaged input (every input with "/fixdate") is copied record by record
// through the reader's record stream, which leaves out what is damaged and
// ends the copy with a fresh end record.
//
// The copy is written under a temporary name beside its final one and takes
// that name only when complete: a stop or a failure never leaves half a copy,
// nor destroys an older good one. The name is the program's choice, not the
// user's: a link or anything else but a file standing there is refused, and
// the rename replaces the name itself, so nothing is ever written through it.

#include "converter.h"

#include "chunkedoutput.h"
#include "logreader.h"
#include "recordformat.h"
#include "repairflags.h"
#include "replacingfile.h"
#include "samefile.h"

#include <QDir>
#include <QFileInfo>

namespace {
const char RepairedSuffix[] = ".R.DAT";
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

bool Converter::repairFile(LogReader &reader, const QString &path, long long &repaired)
{
    if (!doRepair || !(reader.needsRepair || doForce) || stopRequested())
        return true;
    if (doForce)
        reader.ForceRepair();
    unsigned char buffer[RecordReadSize];
    int n = reader.GetFirstRecord(buffer);
    if (n <= 0)
        return true;

    const QString copy = repairedCopyPath(path);
    // Renaming over the run's output or one of its inputs would destroy it.
    if (isSameFile(copy, outputFile) || isSameFileAsAny(copy, files)) {
        emit ShowMessage(tr("Unable to create repaired file:\r\n") + copy);
        return false;
    }
    ReplacingFile file(copy, ReplacingFile::AtPath::FileOnly);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        emit ShowMessage(tr("Unable to create repaired file:\r\n") + copy);
        return false;
    }
    // Dropping `file` without commit() removes the temporary copy.
    ChunkedOutput out(file.device());
    for (;;) {
        if (!out.append(reinterpret_cast<const char *>(buffer), n)) {
            emit ShowMessage(tr("Unable to write repaired file (1):\r\n") + copy);
            return false;
        }
        n = reader.GetNextRecord(buffer);
        if (n <= 0 || stopRequested())
            break;
    }
    if (stopRequested())
        return true;  // the copy goes, the conversion goes on
    const int m = reader.GetLastRecord(buffer);
    if ((m > 0 && !out.append(reinterpret_cast<const char *>(buffer), m)) || !out.flush() || !file.commit()) {
        emit ShowMessage(tr("Unable to write repaired file (2):\r\n") + copy);
        return false;
    }
    ++repaired;
    return true;
}
