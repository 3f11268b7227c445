// Reads a recording the two ways a conversion can, and prints MB/s of each:
// the plain record walk (every record handed out as it is stored, nothing
// decoded) and the decoded point windows of a track conversion at a 1 s
// interval (every quantity decoded, AIS targets kept). They are the
// yardsticks of the GPX and CSV conversion figures.
//
//   bench_walk IN.DAT

#include "benchargs.h"
#include "aisfleet.h"
#include "logreader.h"
#include "optionmask.h"
#include "recordformat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {
constexpr double MiB = 1024.0 * 1024.0;
constexpr int64_t IntervalMs = 1000;

void report(const char *what, qint64 bytes, qint64 ns, qint64 count, const char *unit)
{
    const double seconds = double(ns) / 1e9;
    std::printf("%-18s %8.1f MB/s  (%.2f s, %lld %s)\n", what, double(bytes) / MiB / seconds, seconds, count, unit);
}
} // namespace

int main(int argc, char **argv)
{
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, {});
    if (!line || line->positional.size() != 1)
        return usageError("usage: bench_walk IN.DAT\n");
    QCoreApplication app(argc, argv);
    const QString path = line->positional.at(0);
    const qint64 size = QFileInfo(path).size();
    QElapsedTimer timer;

    {
        LogReader reader(0);
        reader.SetNewFile(path);
        if (reader.ValidateHeader() != HeaderUsable) {
            std::fprintf(stderr, "header refused\n");
            return 1;
        }
        reader.DirtyHack();
        unsigned char buffer[RecordReadSize];
        qint64 records = 0;
        timer.start();
        for (int n = reader.GetFirstRecord(buffer); n > 0; n = reader.GetNextRecord(buffer))
            ++records;
        report("record walk", size, timer.nsecsElapsed(), records, "records");
    }
    {
        LogReader reader(OptDataBits);
        AISFleet fleet;
        fleet.SetPointsInterval(IntervalMs);
        reader.SetNewFile(path);
        if (reader.ValidateHeader() != HeaderUsable || !reader.GetStartRecordGmtDateTime().isValid()) {
            std::fprintf(stderr, "no start time\n");
            return 1;
        }
        reader.aisFleet = &fleet;
        qint64 windows = 0;
        timer.start();
        for (bool more = reader.ProcessFirstData(IntervalMs); more; more = reader.ProcessNextData(IntervalMs)) {
            ++windows;
            reader.ResetVars();
        }
        report("decoded windows", size, timer.nsecsElapsed(), windows, "windows");
        std::printf("AIS targets: %zu\n", fleet.vessels.size());
    }
    return 0;
}
