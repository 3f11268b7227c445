// Writes a long voyage through the track writer: a CSV table (with the column
// pruning at the end) and a GPX track in waypoint mode, and prints the times.
//
//   bench_xmlwriter [points]     (default 200000)

#include "benchargs.h"
#include "optionmask.h"
#include "xmlwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The writer is driven in nesting order: begin, track, segment, then one BeginPoint…EndPoint block
// per point, then the closing calls in reverse, with WaypointsFinished before End. Each AddPoint
// call gets its own row of r.
void writePoints(XmlWriter &w, int points, int format)
{
    w.Begin(1714557600, 0);
    w.BeginTrack(QStringLiteral("My Vessel Track"));
    w.BeginSegment(QStringLiteral("/data/voyage.DAT"));
    for (int i = 0; i < points; ++i) {
        // 24 rows of 6 doubles, all filled alike. Their values cycle with i: for i = 20 a row
        // holds 7, 12, 2, 3.2, 2.25, 2.125.
        double r[24][6];
        for (auto &record : r) {
            record[0] = 1 + i % 7;
            record[1] = 3 + i % 11;
            record[2] = 2;
            record[3] = 2.5 + (i % 13) * 0.1;
            record[4] = 2.25;
            record[5] = 2.125;
        }
        // The position moves 1e-5 degrees a point, north and west.
        w.BeginPoint(59.5 + i * 1e-5, 10.25 - i * 1e-5);
        w.AddPointTime(1714557600 + i, 0);
        w.AddPointTrueWind(r[0], r[1], r[2], OptKnots);
        w.AddPointApparentWind(r[3], r[4], OptKnots);
        w.AddPointSTW(r[5], OptKnots);
        w.AddPointHeading(r[6]);
        w.AddPointSOG(r[7], OptKnots);
        w.AddPointCOG(r[8]);
        // The depth call gets true only for the CSV format.
        w.AddPointDepth(r[9], format == FormatCsv);
        w.AddPointPressure(r[10]);
        w.AddPointAirTemp(r[11], false);
        w.AddPointWaterTemp(r[12], false);
        w.AddPointLogTrip(1200, 3, false);
        w.AddPointEngine(r[13], r[14], nullptr, nullptr);
        w.AddPointEngineHours(r[15], r[16], nullptr, nullptr);
        w.AddPointFuelRate(r[17], r[18], nullptr, nullptr, false);
        w.AddPointCoolTemperature(r[19], r[20], nullptr, nullptr, false);
        w.AddPointVoltage(r[21]);
        w.AddPointFuelTank(0, r[22], 200, false);
        w.EndPoint();
    }
    w.EndSegment();
    w.EndTrack();
    w.WaypointsFinished();
    w.End();
}

void run(const char *what, const QString &path, int format, bool waypoints, int points)
{
    QElapsedTimer timer;
    timer.start();
    {
        // The writer lives only inside these braces. Its destruction therefore falls before the
        // timer is read, and the file size is taken after it.
        XmlWriter w(path, format, waypoints, QLatin1Char('.'), true);
        writePoints(w, points, format);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%-28s %8d points %8.3f s %10.0f points/s %12lld bytes\n", what, points, seconds, points / seconds,
                QFileInfo(path).size());
}

} // namespace

int main(int argc, char **argv)
{
    static const char Usage[] = "usage: bench_xmlwriter [points]\n";
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, {});
    const std::optional<qint64> pointCount =
        line && line->positional.size() <= 1 ? countAt(*line, 0, 200000, 1000 * 1000 * 1000) : std::nullopt;
    if (!pointCount)
        return usageError(Usage);
    QCoreApplication app(argc, argv);
    // The count allows at most 1e9 points, below the int range, so the cast keeps the value.
    const int points = int(*pointCount);
    QTemporaryDir dir;
    // All three runs write into one temporary folder. Only the GPX 1.1 run asks for waypoints.
    run("CSV with pruning", dir.filePath("voyage.csv"), FormatCsv, false, points);
    run("GPX 1.1 with waypoints", dir.filePath("voyage.gpx"), FormatGpx11, true, points);
    run("GPX extension", dir.filePath("voyage-nv.gpx"), FormatGpxExtended, false, points);
    return 0;
}
