// Any bytes as a recorder file, through everything the reader offers: the
// header check with its texts, both recovery scans and the date-range check,
// the raw-message stream, the record stream of a repaired copy (once with a
// filter that drops records), and the point windows with every quantity
// decoded and an AIS fleet attached, whose vessels are then sorted and
// described. The input's size picks the window interval and whether windows
// are cut short by a small record limit.
#include "aisfleet.h"
#include "fuzzsupport.h"
#include "geo.h"
#include "logreader.h"
#include "optionmask.h"
#include "recordformat.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int64_t Intervals[] = {1000, 7000, 60000, 600000};
constexpr int64_t SmallRecordLimit = 40;
// The first window of a conversion is often shorter: it aligns the grid.
constexpr int64_t FirstWindowDivisor = 3;

class FuzzReader : public LogReader
{
public:
    FuzzReader(uint64_t mask, const QString &filtersIni) : LogReader(mask, filtersIni) {}
    using LogReader::windowRecordLimit;
};

QString inputPath()
{
    return scratch()->filePath(QStringLiteral("input.DAT"));
}

QString noFilters()
{
    return scratch()->filePath(QStringLiteral("no-such-folder/filters.ini"));
}

// Blocks the rapid position update of every sender.
QString blockFilters()
{
    return scratch()->filePath(QStringLiteral("filters.ini"));
}

void headerAndTimes(const QString &path)
{
    LogReader r(0, noFilters());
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
    LogReader r(0, noFilters());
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

void windows(const QString &path, int64_t intervalMs, bool smallLimit)
{
    AISFleet fleet;
    fleet.SetPointsInterval(intervalMs);
    FuzzReader r(OptDataBits, noFilters());
    r.SetNewFile(path);
    if (r.ValidateHeader() != HeaderUsable)
        return;
    if (smallLimit)
        r.windowRecordLimit = SmallRecordLimit;
    r.aisFleet = &fleet;
    for (bool ok = r.ProcessFirstData(intervalMs / FirstWindowDivisor); ok; ok = r.ProcessNextData(intervalMs)) {
        (void)r.HasData();
        r.ResetVars();
    }
    // The remainder of the last window, as a conversion writes it.
    r.CalcValues(r.pointAccMs);
    (void)r.HasData();

    fleet.SortVesselsByName();
    for (const auto &vessel : fleet.vessels) {
        (void)vessel->GetPrintableName();
        (void)AISFleet::GetVesselTypeString(vessel->shipType);
        for (size_t i = 1; i < vessel->positions.size(); ++i)
            (void)CalculationByDistance(vessel->positions[i - 1].lat, vessel->positions[i - 1].lon,
                                        vessel->positions[i].lat, vessel->positions[i].lon);
    }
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
    const QString path = inputPath();
    if (!writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        abort();
    headerAndTimes(path);
    rawStream(path);
    recordStream(path, noFilters());
    recordStream(path, blockFilters());
    const size_t choice = size % (2 * std::size(Intervals));
    windows(path, Intervals[choice % std::size(Intervals)], choice >= std::size(Intervals));
    return 0;
}
