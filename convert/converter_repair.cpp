// Repaired copies ("/repair", "/fixdate"): after the messages of an input, a
// damaged input (every input with "/fixdate") is copied record by record
// through the reader's record stream, which leaves out what is damaged and
// ends the copy with a fresh end record.
//
// A copy is written without a name beside its final one and takes that name
// only with the output, at the run's commit: a stop, a failure, a run
// without data or a kill never leaves a copy, nor replaces an older one.
// The name is the program's choice, not the user's: a link or anything
// else but a file standing there is refused, and the rename replaces the
// name itself, so nothing is ever written through it. Two copies of one
// run, or a copy and the output or an input, would replace each other:
// such a run is refused before anything is written (repairedcopies.h).

#include "converter.h"

#include "chunkedoutput.h"
#include "logreader.h"
#include "recordcopy.h"
#include "recordformat.h"
#include "repairedcopies.h"
#include "repairflags.h"
#include "replacingfile.h"

namespace {
const char CannotCreateCopy[] = QT_TRANSLATE_NOOP("Converter", "Unable to create repaired file:\r\n");
const char CopyNameTooLong[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nThe name is too long for its folder. It is the repaired copy of:\r\n");
const char CopyNameShared[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nIt would be the repaired copy of each of these files:\r\n");
const char CopyNameIsOutput[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nIt is the output file. It would be the repaired copy of:\r\n");
const char CopyNameIsInput[] =
    QT_TRANSLATE_NOOP("Converter", "\r\n\r\nIt is an input file. It would be the repaired copy of:\r\n");

const char *clashText(CopyClash::Why why)
{
    switch (why) {
    case CopyClash::Why::NameTooLong:
        return CopyNameTooLong;
    case CopyClash::Why::Shared:
        return CopyNameShared;
    case CopyClash::Why::IsOutput:
        return CopyNameIsOutput;
    case CopyClash::Why::IsInput:
        break;
    }
    return CopyNameIsInput;
}
} // namespace

void Converter::reportCopyWriteFailed(const QString &path)
{
    emit ShowMessage(tr("Unable to write repaired file (2):\r\n") + path);
}

QString Converter::repairedCopyPath(const QString &input)
{
    return repairedCopyPlace(input).path;
}

bool Converter::repairedCopiesClear()
{
    const std::optional<CopyClash> clash = outputs.copyClash(files);
    if (clash) {
        emit ShowMessage(tr(CannotCreateCopy) + clash->copy + tr(clashText(clash->why))
                         + clash->inputs.join(QLatin1String("\r\n")));
        return false;
    }
    // A copy that the run will make, where it could not be made (where a
    // plain open would not make it, or over a file that only a write into
    // it could replace), is refused now rather than after its recording was
    // read. Whether it will be made is asked only of the recordings whose
    // copy could not be.
    for (const QString &input : qAsConst(files)) {
        const CopyPlace place = repairedCopyPlace(input);
        if (!copyPlaceWritable(place) && copyWillBeMade(input)) {
            emit ShowMessage(tr(CannotCreateCopy) + place.path);
            return false;
        }
    }
    return true;
}

bool Converter::copyWillBeMade(const QString &input)
{
    // The file loop's checks and the copy's first steps, as repairFile
    // takes them, without the messages: a copy is made of a recording the
    // header check found without an end record, or of any with "/fixdate";
    // damage met further on is known only once it was read.
    LogReader reader(optionBits);
    reader.SetNewFile(input);
    if (reader.ValidateHeader() != HeaderUsable || !reader.CheckDateRange(messagesFrom(), rangeEnd))
        return false;
    unsigned char buffer[RecordReadSize];
    uint32_t id = 0;
    int sequence = 0;
    if (reader.GetFirstData(&id, &sequence, nullptr, buffer) == 0 && reader.DataEnded())
        return false;
    return copyStart(reader, buffer) > 0 && !reader.ReadFailed();
}

int Converter::copyStart(LogReader &reader, unsigned char *buffer) const
{
    if (doForce)
        reader.ForceRepair();
    return reader.GetFirstRecord(buffer);
}

bool Converter::repairFile(LogReader &reader, const QString &path, long long &repaired)
{
    // A file that could not be read to its end has no copy: it would pass
    // for the whole recording.
    if (!doRepair || !(reader.needsRepair || doForce) || stopRequested() || reader.ReadFailed())
        return true;
    unsigned char buffer[RecordReadSize];
    const int n = copyStart(reader, buffer);
    if (n <= 0)
        return true;

    // Its name clashes with no other file of the run: checked at the start.
    const CopyPlace place = repairedCopyPlace(path);
    std::unique_ptr<ReplacingFile> copy = outputs.openCopy(place);
    if (!copy) {
        emit ShowMessage(tr(CannotCreateCopy) + place.path);
        return false;
    }
    // Dropping the copy before the commit removes it.
    ChunkedOutput out(copy->device());
    switch (copyRecords(reader, buffer, n, FirstRecord::Written, out, [this] { return stopRequested(); })) {
    case CopyResult::WriteFailed:
        emit ShowMessage(tr("Unable to write repaired file (1):\r\n") + place.path);
        return false;
    case CopyResult::Stopped:
        return true;  // the copy goes, the conversion goes on
    case CopyResult::Copied:
        break;
    }
    if (reader.ReadFailed())
        return true;  // the copy goes, the file loop asks about the file
    const int m = reader.GetLastRecord(buffer);
    if ((m > 0 && !out.append(reinterpret_cast<const char *>(buffer), m)) || !out.flush()
        || !outputs.addCopy(std::move(copy), place.path)) {
        reportCopyWriteFailed(place.path);
        return false;
    }
    ++repaired;
    return true;
}
