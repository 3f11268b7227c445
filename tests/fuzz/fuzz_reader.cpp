// Any bytes as a recorder file, through the reader's walks: the header check
// with its texts, both recovery scans and the date-range check, the
// raw-message stream, and the record stream of a repaired copy (with a
// filter that drops records when the input's size is odd). Each walk is
// linear in the input; the point windows and the conversions have targets of
// their own.
#include "fuzzsupport.h"
#include "logreader.h"
#include "recordformat.h"

#include <QDateTime>

#include <cstdint>
#include <cstdlib>

namespace {

// Blocks the rapid position update of every sender.
QString blockFilters()
{
    return scratch()->filePath(QStringLiteral("filters.ini"));
}

void headerAndTimes(const QString &path)
{
    LogReader r(0, noSettingsFile());
    r.SetNewFile(path);
    const int code = r.ValidateHeader();
    (void)r.ErrorMessage(code);
    if (code != HeaderUsable)
        return;
    (void)r.LastRecordTimeGmt();
    (void)r.LastRecordTimeLocal();
    (void)r.Duration();
    (void)r.GetStartRecordGmtDateTime();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(1400000000000LL, Qt::UTC);
    (void)r.CheckDateRange(from, from.addYears(20));
    (void)r.MsFrom1stRecord();
    r.ForceRepair();
    (void)r.LastRecordTimeLocal();
    (void)r.GetProgress();
}

void rawStream(const QString &path)
{
    LogReader r(0, noSettingsFile());
    r.SetNewFile(path);
    if (r.ValidateHeader() != HeaderUsable)
        return;
    uint32_t id = 0;
    int sequence = 0;
    QDateTime time;
    unsigned char data[MaxRecordSize] = {};
    for (int n = r.GetFirstData(&id, &sequence, &time, data); n > 0 || !r.DataEnded();
         n = r.GetNextData(&id, &sequence, &time, data)) {
        (void)getPGN(id);
    }
}

void recordStream(const QString &path, const QString &filtersIni)
{
    LogReader r(0, filtersIni);
    r.SetNewFile(path);
    if (r.ValidateHeader() != HeaderUsable)
        return;
    r.DirtyHack();
    unsigned char buffer[RecordReadSize];
    for (int n = r.GetFirstRecord(buffer); n > 0; n = r.GetNextRecord(buffer)) {
        if (n > RecordReadSize)
            abort();
    }
    (void)r.GetLastRecord(buffer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initialiseFuzzing();
    if (!writeFile(blockFilters(), "FILTER_MODE=BLOCK\nFILTER_1=01F80100\nMASK_1=03FFFF00\n"))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = inputFile("input.DAT", data, size);
    headerAndTimes(path);
    rawStream(path);
    recordStream(path, size % 2 == 0 ? noSettingsFile() : blockFilters());
    return 0;
}
