// Walks every record of a large generated recording and prints MB/s and
// records/s: once through the record stream (the reading of repaired and
// joined copies), once through the full recovery scan (time messages
// decoded) and once window by window as a track conversion reads it (every
// quantity decoded, 1 s windows, an AIS fleet attached). The file is read
// right after it was written, so it comes from the page cache: the figures
// are the reader's, not the disk's.
//
//   bench_reader [megabytes]     default 400

#include "benchargs.h"
#include "aisfleet.h"
#include "datbuilder.h"
#include "logreader.h"
#include "optionmask.h"
#include "recordformat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr qint64 MiB = 1024 * 1024;
constexpr int ChunkBytes = 16 * 1024 * 1024;
constexpr qint64 WindowMs = 1000;

// About 80 records a second, as a boat's network with instruments, an engine
// and AIS produces them; a five-minute pause every three hours.
bool writeRecording(const QString &path, qint64 bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    DatBuilder b;
    b.start(QDateTime(QDate(2021, 7, 1), QTime(6, 0), Qt::UTC));
    const QByteArray heading("\xFF\x10\x3B\xFF\x7F\xCE\xF5\xFC", 8);
    const QByteArray attitude("\x00\xFF\x7F\x52\x00\x21\xFE\xFF", 8);
    const QByteArray position = DatBuilder::position129025(50.1234, -1.5678);
    const QByteArray cogSog("\x01\xFC\x10\x27\x64\x00\xFF\xFF", 8);
    const QByteArray wind("\x01\x10\x02\x20\x30\xFA\xFF\xFF", 8);
    const QByteArray engine("\x00\xA0\x0F\xFF\xFF\x7F\xFF\xFF", 8);
    const QByteArray depth("\x01\x2C\x01\x00\x00\x00\x00\xFF", 8);
    const QByteArray engineDynamic(26, '\x21');
    // Five AIS targets at anchor, one report a second in turn.
    QByteArray ais[5];
    for (int v = 0; v < 5; ++v)
        ais[v] = DatBuilder::aisClassAPosition129038(244000100 + v, 50.12 + v * 0.01, -1.56);
    qint64 written = 0;
    for (int second = 0; written + b.size() < bytes; ++second) {
        if (second % 10800 == 10799)
            b.advance(5 * 60000);
        for (int tenth = 0; tenth < 10; ++tenth) {
            b.advance(11).message(127250, heading, 7);
            b.advance(13).message(127257, attitude, 7);
            b.advance(9).message(129025, position, 3);
            b.advance(12).message(129026, cogSog, 3);
            b.advance(14).message(130306, wind, 130);
            b.advance(10).message(127488, engine, 0);
            b.advance(31);
        }
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(5).message(129029, DatBuilder::gnssPosition129029(b.clockMs(), 50.1234, -1.5678), 3);
        b.advance(6).message(128267, depth, 35);
        b.advance(7).message(127489, engineDynamic, 0);
        b.advance(8).message(129038, ais[second % 5], 43);
        b.advance(9).message(59904, QByteArray("\x14\xF0\x01", 3), 1, 6, 0);
        if (b.size() >= ChunkBytes) {
            const QByteArray chunk = b.takeBytes();
            if (out.write(chunk) != chunk.size())
                return false;
            written += chunk.size();
        }
    }
    b.finish();
    const QByteArray rest = b.takeBytes();
    return out.write(rest) == rest.size() && out.flush();
}

void report(const char *what, qint64 bytes, qint64 records, qint64 ns)
{
    const double seconds = double(ns) / 1e9;
    std::printf("%-34s %8.1f MB/s  %12.0f records/s  (%.2f s)\n", what, double(bytes) / MiB / seconds,
                double(records) / seconds, seconds);
}
} // namespace

int main(int argc, char **argv)
{
    static const char Usage[] = "usage: bench_reader [megabytes]\n";
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, {});
    const std::optional<qint64> megabytes =
        line && line->positional.size() <= 1 ? countAt(*line, 0, 400, 1024 * 1024) : std::nullopt;
    if (!megabytes)
        return usageError(Usage);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath("bench.DAT");
    QElapsedTimer timer;
    timer.start();
    if (!writeRecording(path, *megabytes * MiB)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const qint64 size = QFile(path).size();
    std::printf("recording: %.1f MB, generated in %.1f s\n", double(size) / MiB, double(timer.elapsed()) / 1000);

    LogReader reader(0);
    reader.SetNewFile(path);
    if (reader.ValidateHeader() != 0) {
        std::fprintf(stderr, "header refused\n");
        return 1;
    }
    reader.DirtyHack();
    unsigned char buffer[RecordReadSize];
    timer.start();
    // Every record but the end record comes out of the stream; the end record
    // is read too, and counted.
    qint64 records = 1;
    qint64 copied = 0;
    for (int n = reader.GetFirstRecord(buffer); n > 0; n = reader.GetNextRecord(buffer)) {
        ++records;
        copied += n;
    }
    report("record stream (every record)", size, records, timer.nsecsElapsed());
    if (copied + ServiceRecordSize != size || reader.GetProgress() != 1.0) {
        std::fprintf(stderr, "walk incomplete: %lld of %lld bytes\n", copied + ServiceRecordSize, size);
        return 1;
    }
    std::printf("records: %lld\n", records);

    timer.start();
    reader.ForceRepair();
    report("recovery scan (time messages)", size, records, timer.nsecsElapsed());
    std::printf("recovered: end %s UTC, %s min\n", qPrintable(reader.LastRecordTimeGmt()),
                qPrintable(reader.Duration()));

    LogReader windows(OptDataBits);
    windows.SetNewFile(path);
    if (windows.ValidateHeader() != 0) {
        std::fprintf(stderr, "header refused\n");
        return 1;
    }
    AISFleet fleet;
    fleet.SetPointsInterval(WindowMs);
    windows.aisFleet = &fleet;
    timer.start();
    qint64 points = 0;
    qint64 positions = 0;
    for (bool ok = windows.ProcessFirstData(WindowMs); ok; ok = windows.ProcessNextData(WindowMs)) {
        ++points;
        positions += windows.lat != 0 || windows.lon != 0;
        windows.ResetVars();
    }
    report("point windows (every quantity, 1 s)", size, records, timer.nsecsElapsed());
    if (windows.GetProgress() != 1.0) {
        std::fprintf(stderr, "windows stopped at %.1f %% of the file\n", windows.GetProgress() * 100);
        return 1;
    }
    std::printf("points: %lld, %lld with a position; AIS vessels: %zu\n", points, positions, fleet.vessels.size());
    return 0;
}
