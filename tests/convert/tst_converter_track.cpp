// The GPX and CSV branch of the conversion thread on recordings built here:
// which windows become points and when, the points left between files and
// at the end, the AIS tracks, and what a stop or a failing write leaves.

#include "aisfleet.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "externalcheck.h"
#include "filesizelimit.h"
#include "gpxtracks.h"
#include "logreader.h"
#include "optionmask.h"
#include "pointquantities.h"
#include "recordlimit.h"
#include "shareddata.h"
#include "writertest.h"
#include "xmlwriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60000;
constexpr qint64 Hour = 3600000;
constexpr double Lat = 50.1;
constexpr double Lon = -1.5;

// `count` seconds from the clock on, each with a system time at its start and
// a position 200 ms later; the clock ends at the start of the next second.
void seconds(DatBuilder &b, int count, double lat = Lat, double lon = Lon)
{
    for (int s = 0; s < count; ++s) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(200).message(129025, DatBuilder::position129025(lat, lon), 3);
        b.advance(800);
    }
}

// Seconds with the system time alone.
void silentSeconds(DatBuilder &b, int count)
{
    for (int s = 0; s < count; ++s) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(Second);
    }
}

// A depth: a value that makes a table row without a position.
QByteArray depthCm(uint32_t centimetres)
{
    QByteArray b("\x01\x00\x00\x00\x00\x00\x00\xFF", 8);
    DatBuilder::set32(b, 1, centimetres);
    return b;
}

QByteArray depth3m()
{
    return depthCm(300);
}

// A part of a voyage: `length` seconds from `start` (an offset from T0), each
// with a system time at its start and a position 200 ms later, and 500 ms
// into the seconds listed a burst of that many depths, each of its own.
struct VoyagePart {
    qint64 start = 0;
    int length = 0;
    QMap<int, int> bursts;  // second of the part -> depths
};

QString voyagePart(const QTemporaryDir &dir, const QString &name, const VoyagePart &part)
{
    return recording(dir, name, T0 + part.start, [&part](DatBuilder &b) {
        for (int s = 0; s < part.length; ++s) {
            b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
            b.advance(200).message(129025, DatBuilder::position129025(Lat + s * 1e-4, Lon), 3);
            b.advance(300);
            for (int d = 0; d < part.bursts.value(s); ++d)
                b.message(128267, depthCm(uint32_t(100 + d)), 35);
            b.advance(500);
        }
    });
}

// A point of a track or a row of a table: its time (a table's to the
// second), its position, and everything it shows.
struct OutputPoint {
    qint64 ms = 0;
    QString where;
    QString text;
};

QList<OutputPoint> outputPoints(int type, const QString &path)
{
    QList<OutputPoint> points;
    if (type == FileTypeGpx) {
        const GpxDocument doc = readGpx(path);
        if (doc.error.isEmpty() && !doc.tracks.isEmpty())
            for (const GpxPoint &p : doc.tracks.first().points)
                points << OutputPoint{p.timeMs, QString::number(p.lat, 'f', 7) + ' ' + QString::number(p.lon, 'f', 7),
                                      p.name + '|' + p.comment};
        return points;
    }
    QList<QByteArray> lines = readFile(path).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(',');
        const QDateTime time = QDateTime::fromString(fields.value(0), "yyyy-MM-dd HH:mm:ss");
        points << OutputPoint{time.toMSecsSinceEpoch(), fields.value(1) + ' ' + fields.value(2), line};
    }
    return points;
}

QList<qint64> trackTimes(const GpxDocument &doc)
{
    QList<qint64> times;
    if (!doc.tracks.isEmpty())
        for (const GpxPoint &p : doc.tracks.first().points)
            times << p.timeMs;
    return times;
}

QList<qint64> offsets(qint64 base, std::initializer_list<qint64> list)
{
    QList<qint64> out;
    for (qint64 v : list)
        out << base + v;
    return out;
}

// Offsets of `count` points a second apart from `first`.
QList<qint64> everySecond(qint64 first, int count)
{
    QList<qint64> out;
    for (int i = 0; i < count; ++i)
        out << first + i * Second;
    return out;
}

struct Run {
    std::unique_ptr<ConverterProbe> converter;
    std::unique_ptr<DialogStandIn> dialog;
    QString result() const { return converter->resultText; }
};

Run convert(int type, const QString &output, const QStringList &inputs, qint64 intervalSec = 1,
            uint64_t bits = OptUnitMask, const QDateTime &from = QDateTime(), const QDateTime &to = QDateTime(),
            int typeArg = 0)
{
    Run run;
    run.converter = std::make_unique<ConverterProbe>(type, from, to, output, inputs, int(intervalSec), bits,
                                                     type == FileTypeCsv ? 1 : typeArg, QString(), 1);
    run.dialog = std::make_unique<DialogStandIn>(*run.converter, Answer::No);
    runLikeDialog(*run.converter, *run.dialog);
    return run;
}

QString trackSummary(qint64 points, qint64 vessels, const QString &output)
{
    return QString("%1 points are saved to vessel's track, data of %2 vessels with AIS was added. "
                   "Output file size is %3 bytes.")
        .arg(points)
        .arg(vessels)
        .arg(QFileInfo(output).size());
}

QString noData(const QString &output)
{
    return "No points was added to the vessel track and no AIS targets are processed. "
           "Output file contains no data and will be deleted:\r\n\r\n"
           + output;
}

const QString WriteError = QStringLiteral("Error writing to output file:\r\n\r\n");
} // namespace

Q_DECLARE_METATYPE(VoyagePart)

class TestConverterTrack : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pointTimes_data();
    void pointTimes();
    void pendingBetweenFiles_data();
    void pendingBetweenFiles();
    void pendingOutOfRange();
    void overlappingFiles();
    void recordingListedTwice_data();
    void recordingListedTwice();
    void laterRecordingListedFirst();
    void leadInCutByTheRecordLimit();
    void windowsCutByTheRecordLimit_data();
    void windowsCutByTheRecordLimit();
    void pendingAfterLastFile_data();
    void pendingAfterLastFile();
    void tableRowsWithoutPosition();
    void positionZeroZero();
    void negativeMinuteGap();
    void positionsAtTheEdges_data();
    void positionsAtTheEdges();
    void everyPointOutOfRange_data();
    void everyPointOutOfRange();
    void tableRowAtTheRangeStart();
    void dumpPointOrder();
    void dumpPointUnitsAndPairs_data();
    void dumpPointUnitsAndPairs();
    void aisTracks();
    void aisOnlyNoOwnPoint();
    void stopDuringAisTracks();
    void writeFailure_data();
    void writeFailure();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString gpx;
    QString csv;
};

void TestConverterTrack::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    gpx = dir->filePath("out.gpx");
    csv = dir->filePath("out.csv");
}

void TestConverterTrack::pointTimes_data()
{
    QTest::addColumn<qint64>("from");  // offsets from T0; both 0: no range
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QList<qint64>>("times");

    // Seventy seconds (a range must meet the recording's minutes), a position
    // 200 ms into each. The last one's window is left unfinished by the end
    // of the recording, far shorter than a minute.
    QTest::newRow("no range: a point every interval") << qint64(0) << qint64(0) << everySecond(T0 + 200, 69);
    QTest::newRow("range from the start") << qint64(0) << 4 * Second << everySecond(T0 + 200, 4);
    // The first window runs to one interval after the range start; its
    // position lies before the range, so the grid waits there.
    QTest::newRow("range 300 ms after the start")
        << qint64(300) << 20 * Second << everySecond(T0 + 1200, 19);
    // The windows are those of the whole recording; a point is in the range
    // when its own time is, to the millisecond: 8.2 s lies after a range that
    // ends at 8 s.
    QTest::newRow("range several intervals later")
        << 5 * Second << 8 * Second << offsets(T0, {5200, 6200, 7200});
    QTest::newRow("range ends at a position: it is in")
        << 5 * Second << 8 * Second + 200 << offsets(T0, {5200, 6200, 7200, 8200});
    QTest::newRow("range ends inside a window: its position is out")
        << qint64(0) << 3 * Second + 100 << everySecond(T0 + 200, 3);
}

void TestConverterTrack::pointTimes()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    const QString in = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 70); });
    const bool ranged = from != 0 || to != 0;
    Run run = convert(FileTypeGpx, gpx, {in}, 1, OptUnitMask, ranged ? utc(T0 + from) : QDateTime(),
                      ranged ? utc(T0 + to) : QDateTime());
    QCOMPARE(run.dialog->errors, QStringList());
    const GpxDocument doc = readGpx(gpx);
    QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
    QTEST(trackTimes(doc), "times");
    QCOMPARE(run.result(), trackSummary(trackTimes(doc).size(), 0, gpx));
}

void TestConverterTrack::pendingBetweenFiles_data()
{
    QTest::addColumn<qint64>("tail");  // ms of data in the first file's last window
    QTest::addColumn<bool>("pendingWritten");
    QTest::newRow("500 ms: dropped") << qint64(500) << false;
    QTest::newRow("501 ms: a point") << qint64(501) << true;
}

void TestConverterTrack::pendingBetweenFiles()
{
    QFETCH(qint64, tail);
    QFETCH(bool, pendingWritten);
    // The first file's last window starts at a record on the grid (10 s) and
    // holds a depth of 9 m and one more position `tail` ms later; the second
    // file starts an hour on, with a depth of 3 m in its first window.
    const QString first = recording(*dir, "a.DAT", T0, [tail](DatBuilder &b) {
        seconds(b, 10);
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(100).message(128267, depthCm(900), 35);
        b.advance(tail - 100).message(129025, DatBuilder::position129025(Lat + 1, Lon), 3);
    });
    const QString second = recording(*dir, "b.DAT", T0 + Hour, [](DatBuilder &b) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(100).message(128267, depth3m(), 35);
        b.advance(100).message(129025, DatBuilder::position129025(Lat + 2, Lon), 3);
        b.advance(800);
        seconds(b, 2, Lat + 2, Lon);
    });
    Run run = convert(FileTypeGpx, gpx, {first, second}, 1, (OptUnitMask & ~uint64_t(OptFeet)) | OptDepth);
    QVERIFY(run.dialog->errors.isEmpty());
    const GpxDocument doc = readGpx(gpx);
    QCOMPARE(doc.tracks.size(), 1);
    QList<qint64> expected = everySecond(T0 + 200, 10);
    if (pendingWritten)
        expected << T0 + 10 * Second + tail;
    // The second file keeps the first one's phase: its windows end on whole
    // seconds, and its last position is left unfinished.
    expected << T0 + Hour + 200 << T0 + Hour + 1200;
    QCOMPARE(trackTimes(doc), expected);
    QCOMPARE(run.result(), trackSummary(expected.size(), 0, gpx));
    // Whether or not the first file's remainder became a point, its values
    // are gone before the second file is read.
    const QString firstOfSecond = doc.tracks.first().points[expected.size() - 2].comment;
    QVERIFY2(firstOfSecond.contains("Depth: 3.00 meters (min 3.00, max 3.00)"), qPrintable(firstOfSecond));
}

void TestConverterTrack::pendingOutOfRange()
{
    // The range starts at 59.95 s. The first file's last window (59.5 s to
    // 60.5 s) holds a position at 59.9 s, before the range, and a time
    // message after it in the range; the file ends there.
    const QString first = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 59);
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(900).message(129025, DatBuilder::position129025(Lat + 1, Lon), 3);
        b.advance(200).message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
    });
    const QString second = recording(*dir, "b.DAT", T0 + Hour, [](DatBuilder &b) { seconds(b, 3, Lat + 2, Lon); });
    Run run = convert(FileTypeGpx, gpx, {first, second}, 1, OptUnitMask, utc(T0 + 59950), utc(T0 + 2 * Hour));
    QVERIFY(run.dialog->errors.isEmpty());
    QCOMPARE(trackTimes(readGpx(gpx)), offsets(T0 + Hour, {200, 1200}));
}

void TestConverterTrack::negativeMinuteGap()
{
    // A minute gap record whose previous counter is out of range steps one
    // minute back; its time field lies 200 ms before the record read last,
    // and a position follows 100 ms after it: 05:59:01.900. The seconds
    // before hold no position: a point before it would keep the track from
    // going back.
    const QString in = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        silentSeconds(b, 2);
        b.minuteGap(1800, 0, 14401);
        b.record(1900, 129025, DatBuilder::position129025(Lat + 1, Lon), 3);
        // The window holding it ends once the recording is back past its end.
        for (int s = 0; s < 63; ++s)
            b.advance(Second).message(128267, depth3m(), 35);
    });
    Run run = convert(FileTypeGpx, gpx, {in}, 1);
    QCOMPARE(run.dialog->errors, QStringList());
    const QString text = QString::fromUtf8(readFile(gpx));
    const QRegularExpression threeDigits("^\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z?$");
    const QRegularExpression times("<(?:time|name)>(\\d{4}-[^<]*)</(?:time|name)>");
    int found = 0;
    for (auto m = times.globalMatch(text); m.hasNext(); ++found) {
        const QString time = m.next().captured(1);
        QVERIFY2(threeDigits.match(time).hasMatch(), qPrintable(time));
    }
    QCOMPARE(found, 3);  // the metadata's, then the point's time and name
    QCOMPARE(trackTimes(readGpx(gpx)), offsets(T0, {-58100}));

    run = convert(FileTypeCsv, csv, {in}, 1);
    QCOMPARE(run.dialog->errors, QStringList());
    QCOMPARE(readFile(csv), QByteArray("Time,Latitude,Longitude\r\n"
                                       "2021-07-01 05:59:01,51.1000000,-1.5000000\r\n"));
}

void TestConverterTrack::positionsAtTheEdges_data()
{
    QTest::addColumn<int>("flavour");
    QTest::addColumn<uint64_t>("options");
    for (int flavour = 0; flavour <= 3; ++flavour) {
        const QByteArray name = QByteArray::number(flavour);
        QTest::newRow(name) << flavour << uint64_t(OptAisTracks);
        QTest::newRow(name + " with waypoints") << flavour << uint64_t(OptAisTracks | OptWaypoints);
    }
}

void TestConverterTrack::positionsAtTheEdges()
{
    // Own positions at latitude 95 (no place) and on the antimeridian, and an
    // AIS target there too: the antimeridian is written as -180, the GPX stays valid.
    QFETCH(int, flavour);
    QFETCH(uint64_t, options);
    const QString in = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 1);
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(200).message(129025, DatBuilder::position129025(Lat, 180.0), 3);
        b.advance(100).message(129038, DatBuilder::aisClassAPosition129038(211000001, Lat, 180.0), 5);
        b.advance(700).message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(200).message(129025, DatBuilder::position129025(95.0, Lon), 3);
        b.advance(800);
        seconds(b, 2);
    });
    Run run = convert(FileTypeGpx, gpx, {in}, 1, OptUnitMask | options, QDateTime(), QDateTime(), flavour);
    QCOMPARE(run.dialog->errors, QStringList());
    const GpxDocument doc = readGpx(gpx);
    QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
    QList<double> lats;
    QList<double> lons;
    for (const GpxPoint &p : doc.tracks.first().points)
        lats << p.lat, lons << p.lon;
    // The second's window keeps the antimeridian's point: latitude 95 is no position.
    // The window holding latitude 95 has no position, so no point.
    QCOMPARE(lats, (QList<double>{Lat, Lat, Lat}));
    QCOMPARE(lons, (QList<double>{Lon, -180.0, Lon}));
    QCOMPARE(doc.tracks.size(), 2);
    QCOMPARE(doc.tracks.last().points.first().lon, -180.0);
    QVERIFY(!readFile(gpx).contains("\"180.000000000\""));
    PLIX_VERIFY_GPX_VALID({gpx});

    // A table keeps the value.
    run = convert(FileTypeCsv, csv, {in}, 1);
    QVERIFY(readFile(csv).contains(",50.1000000,180.0000000\r\n"));
    QVERIFY(!readFile(csv).contains("95.0"));
}

void TestConverterTrack::overlappingFiles()
{
    // The second file starts before the grid time the first one reached: the
    // first one's unfinished window is not written on its own; its values
    // stay and the second file's first window adds to them.
    const QString first = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 10);
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(700).message(129025, DatBuilder::position129025(Lat + 1, Lon), 3);
    });
    const QString second =
        recording(*dir, "b.DAT", T0 + 10 * Second + 300, [](DatBuilder &b) { seconds(b, 3, Lat + 2, Lon); });
    Run run = convert(FileTypeGpx, gpx, {first, second}, 1);
    QVERIFY(run.dialog->errors.isEmpty());
    const GpxDocument doc = readGpx(gpx);
    const QList<GpxPoint> &points = doc.tracks.first().points;
    for (const GpxPoint &p : points)
        QVERIFY(p.lat != Lat + 1);
    // The window ending at 11 s holds the second file's first position.
    QCOMPARE(trackTimes(doc).mid(10), offsets(T0, {10500, 11500}));
    QCOMPARE(points[10].lat, Lat + 2);
}

void TestConverterTrack::recordingListedTwice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("intervalSec");
    for (const char *file : {"data/susteranna.DAT", "data/dirona.DAT"})
        for (qint64 interval : {1, 5})
            QTest::newRow(qPrintable(QString("%1, %2 s").arg(file).arg(interval))) << QString(file) << interval;
}

void TestConverterTrack::recordingListedTwice()
{
    // The second copy starts before the grid time the first one reached: its
    // lead-in drops what lies before, and the track never goes back; the
    // points fall where the single recording's do.
    QFETCH(QString, file);
    QFETCH(qint64, intervalSec);
    PLIX_REQUIRE_SHARED(in, file);
    Run single = convert(FileTypeGpx, gpx, {in}, intervalSec);
    QCOMPARE(single.dialog->errors, QStringList());
    const QList<qint64> once = trackTimes(readGpx(gpx));
    QVERIFY(!once.isEmpty());
    Run twice = convert(FileTypeGpx, gpx, {in, in}, intervalSec);
    QCOMPARE(twice.dialog->errors, QStringList());
    QCOMPARE(trackTimes(readGpx(gpx)), once);
}

void TestConverterTrack::laterRecordingListedFirst()
{
    // Listed out of order, the earlier recording lies wholly before the grid
    // time the later one reached: what its lead-in gathered is left over at
    // the end, a point that would take the track an hour back.
    const QString later = recording(*dir, "a.DAT", T0 + Hour, [](DatBuilder &b) { seconds(b, 10); });
    const QString earlier = recording(*dir, "b.DAT", T0, [](DatBuilder &b) { seconds(b, 70, Lat + 1, Lon); });
    for (int type : {FileTypeGpx, FileTypeCsv}) {
        Run run = convert(type, gpx, {later, earlier});
        QCOMPARE(run.dialog->errors, QStringList());
        if (type == FileTypeGpx)
            QCOMPARE(trackTimes(readGpx(gpx)), everySecond(T0 + Hour + 200, 9));
        else
            QCOMPARE(run.result().left(3), QString("9 d"));
    }
}

void TestConverterTrack::leadInCutByTheRecordLimit()
{
    // The second copy's lead-in holds more records than a window may: it
    // goes on to its end all the same, and the recording after it keeps
    // every point it has without the limit.
    const QString a = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 60); });
    const QString c =
        recording(*dir, "c.DAT", T0 + Minute + 5 * Second, [](DatBuilder &b) { seconds(b, 20, Lat + 1, Lon); });
    for (int type : {FileTypeGpx, FileTypeCsv}) {
        const QString out = type == FileTypeGpx ? gpx : csv;
        Run whole = convert(type, out, {a, a, c});
        QCOMPARE(whole.dialog->errors, QStringList());
        const QByteArray expected = readFile(out);
        QVERIFY(QFile::remove(out));
        {
            const RecordLimit limit(20);
            Run cut = convert(type, out, {a, a, c});
            QCOMPARE(cut.dialog->errors, QStringList());
        }
        QCOMPARE(readFile(out), expected);
    }
}

void TestConverterTrack::windowsCutByTheRecordLimit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<VoyagePart>>("parts");  // a file each
    QTest::addColumn<qint64>("intervalSec");
    QTest::addColumn<int>("limit");                // records a window may read at once
    QTest::addColumn<qint64>("from");              // a range, offsets from T0; both 0: none
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QList<qint64>>("cutWindows"); // where the windows the limit cuts end, offsets from T0
    QTest::addColumn<QList<qint64>>("cutPoints");  // the points of their parts before the last, offsets from T0

    // Windows of 10 s hold 20 records, and those with a burst more than 30:
    // the window to 30 s is cut once, 500 ms after its position at 24.2 s;
    // the one to 50 s twice, the second time inside its burst, so that this
    // part holds depths alone: a table row at the cut (43.5 s), no track point.
    const QList<VoyagePart> voyage{{0, 70, {{24, 30}, {43, 60}}}};
    const QList<qint64> cut{30 * Second, 50 * Second};
    QTest::newRow("GPX") << int(FileTypeGpx) << voyage << qint64(10) << 30 << qint64(0) << qint64(0) << cut
                         << QList<qint64>{24200, 43200};
    QTest::newRow("CSV") << int(FileTypeCsv) << voyage << qint64(10) << 30 << qint64(0) << qint64(0) << cut
                         << QList<qint64>{24200, 43200, 43500};
    // The range ends inside the window cut twice: the points before its end are in.
    QTest::newRow("GPX, a range on the grid") << int(FileTypeGpx) << voyage << qint64(10) << 30 << 20 * Second
                                              << 44 * Second << cut << QList<qint64>{24200, 43200};
    QTest::newRow("CSV, a range on the grid") << int(FileTypeCsv) << voyage << qint64(10) << 30 << 20 * Second
                                              << 44 * Second << cut << QList<qint64>{24200, 43200, 43500};
    // Windows on the range's phase, ending 5 s into a ten: the first cut
    // window's last part holds no position, its first one's lies before the range.
    QTest::newRow("GPX, a range off the grid") << int(FileTypeGpx) << voyage << qint64(10) << 30 << 25 * Second
                                               << Minute << QList<qint64>{25 * Second, 45 * Second}
                                               << QList<qint64>{43200};
    // The first file ends inside a cut window: the part after the cut is the
    // point between the files, at the position the whole window has.
    const QList<VoyagePart> twoFiles{{0, 27, {{24, 30}}}, {Minute, 30, {{3, 30}}}};
    QTest::newRow("GPX, two files") << int(FileTypeGpx) << twoFiles << qint64(10) << 30 << qint64(0) << qint64(0)
                                    << QList<qint64>{30 * Second, 70 * Second} << QList<qint64>{24200, 63200};
    QTest::newRow("CSV, two files") << int(FileTypeCsv) << twoFiles << qint64(10) << 30 << qint64(0) << qint64(0)
                                    << QList<qint64>{30 * Second, 70 * Second} << QList<qint64>{24200, 63200};
    // The second file starts 2 s after the cut window's end: the grid moved
    // on once for that window, so the first file's last part is a point of
    // its own, and the second file's first window ends at 40 s.
    QTest::newRow("GPX, a file soon after") << int(FileTypeGpx) << QList<VoyagePart>{twoFiles[0], {32 * Second, 20, {}}}
                                            << qint64(10) << 30 << qint64(0) << qint64(0)
                                            << QList<qint64>{30 * Second} << QList<qint64>{24200};
    // Windows of two minutes hold 240 records. The last one is cut 30.5 s
    // in and ends unfinished 48.7 s after the cut: as a whole it held more
    // than a minute, and its last part is the point after the last file.
    QTest::newRow("GPX, after the last file")
        << int(FileTypeGpx) << QList<VoyagePart>{{0, 200, {{150, 250}}}} << qint64(120) << 300 << qint64(0)
        << qint64(0) << QList<qint64>{240 * Second} << QList<qint64>{150200};
}

void TestConverterTrack::windowsCutByTheRecordLimit()
{
    // A window the record limit cuts gives a point for each part, and goes
    // on to its end: its last part has the position and time the whole
    // window has, and every other window gives the very point it gives
    // without the limit.
    QFETCH(int, type);
    QFETCH(QList<VoyagePart>, parts);
    QFETCH(qint64, intervalSec);
    QFETCH(int, limit);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QList<qint64>, cutWindows);
    QFETCH(QList<qint64>, cutPoints);
    QStringList inputs;
    for (int i = 0; i < parts.size(); ++i)
        inputs << voyagePart(*dir, QString("%1.DAT").arg(QChar('a' + i)), parts[i]);
    const QString out = type == FileTypeGpx ? gpx : csv;
    const bool ranged = from != 0 || to != 0;
    const QDateTime rangeFrom = ranged ? utc(T0 + from) : QDateTime();
    const QDateTime rangeTo = ranged ? utc(T0 + to) : QDateTime();
    const uint64_t bits = OptUnitMask | OptDepth;

    Run whole = convert(type, out, inputs, intervalSec, bits, rangeFrom, rangeTo);
    QCOMPARE(whole.dialog->errors, QStringList());
    const QList<OutputPoint> expected = outputPoints(type, out);
    QVERIFY(!expected.isEmpty());
    QVERIFY(QFile::remove(out));
    {
        const RecordLimit recordLimit(limit);
        Run cut = convert(type, out, inputs, intervalSec, bits, rangeFrom, rangeTo);
        QCOMPARE(cut.dialog->errors, QStringList());
    }
    const QList<OutputPoint> got = outputPoints(type, out);

    // A table shows whole seconds.
    const auto shown = [type](qint64 ms) { return type == FileTypeCsv ? ms / Second * Second : ms; };
    QList<qint64> cutTimes;
    for (qint64 t : cutPoints)
        cutTimes << shown(T0 + t);
    QList<qint64> wantTimes = cutTimes;
    for (const OutputPoint &p : expected)
        wantTimes << p.ms;
    std::sort(wantTimes.begin(), wantTimes.end());
    QList<qint64> gotTimes;
    for (const OutputPoint &p : got)
        gotTimes << p.ms;
    QCOMPARE(gotTimes, wantTimes);

    // Positions and cuts lie inside their seconds, never on a window's end.
    const qint64 interval = intervalSec * Second;
    const auto inCutWindow = [&](qint64 ms) {
        const qint64 second = (ms - T0) / Second * Second;
        return std::any_of(cutWindows.cbegin(), cutWindows.cend(),
                           [&](qint64 end) { return second >= end - interval && second < end; });
    };
    int next = 0;
    for (const OutputPoint &p : got) {
        if (cutTimes.contains(p.ms)) {
            QVERIFY2(inCutWindow(p.ms), qPrintable(p.text));
            continue;
        }
        const OutputPoint &want = expected[next++];
        QCOMPARE(p.where, want.where);
        if (!inCutWindow(p.ms))
            QCOMPARE(p.text, want.text);
    }
}

void TestConverterTrack::pendingAfterLastFile_data()
{
    QTest::addColumn<qint64>("tail");
    QTest::addColumn<qint64>("to");  // end of a range from T0, offset from T0; 0: no range
    QTest::addColumn<bool>("pendingWritten");
    QTest::newRow("exactly one minute: dropped") << Minute << qint64(0) << false;
    QTest::newRow("one minute and 1 ms: a point") << Minute + 1 << qint64(0) << true;
    // A point is in the range when its position's time (3:00.001) is.
    QTest::newRow("position after the range end: dropped") << Minute + 1 << 3 * Minute << false;
    QTest::newRow("position at the range end: a point") << Minute + 1 << 3 * Minute + 1 << true;
}

void TestConverterTrack::pendingAfterLastFile()
{
    QFETCH(qint64, tail);
    QFETCH(qint64, to);
    QFETCH(bool, pendingWritten);
    // Two-minute interval: the first window ends at a record on the grid, the
    // second holds one position `tail` ms later and is left unfinished.
    const QString in = recording(*dir, "a.DAT", T0, [tail](DatBuilder &b) {
        seconds(b, 1);
        b.advance(2 * Minute - Second).message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(tail).message(129025, DatBuilder::position129025(Lat + 1, Lon), 3);
    });
    Run run = convert(FileTypeGpx, gpx, {in}, 120, OptUnitMask, to ? utc(T0) : QDateTime(),
                      to ? utc(T0 + to) : QDateTime());
    QVERIFY(run.dialog->errors.isEmpty());
    const QList<qint64> times = trackTimes(readGpx(gpx));
    QCOMPARE(times, pendingWritten ? offsets(T0, {200, 2 * Minute + tail}) : offsets(T0, {200}));
}

void TestConverterTrack::tableRowsWithoutPosition()
{
    // Depth every second, a position only in the third: CSV rows for every
    // window, at the window's end where there is no position; GPX only the one.
    const QString in = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        for (int s = 0; s < 6; ++s) {
            b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
            b.advance(100).message(128267, depth3m(), 35);
            if (s == 2)
                b.advance(100).message(129025, DatBuilder::position129025(Lat, Lon), 3).advance(800);
            else
                b.advance(900);
        }
    });
    Run table = convert(FileTypeCsv, csv, {in}, 1, OptCelsius | OptDepth);
    QVERIFY(table.dialog->errors.isEmpty());
    QCOMPARE(table.result().left(41), QString("5 data rows are saved to CSV file. Output"));
    QList<QStringList> rows;
    PLIX_READ_CSV(csv, ',', rows);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0].mid(0, 4), (QStringList{"Time", "Latitude", "Longitude", "Depth"}));
    const QStringList times{"2021-07-01 06:00:01", "2021-07-01 06:00:02", "2021-07-01 06:00:02",
                            "2021-07-01 06:00:04", "2021-07-01 06:00:05"};
    for (int r = 1; r < rows.size(); ++r) {
        QCOMPARE(rows[r][0], times[r - 1]);
        QCOMPARE(rows[r][3], QString("3.00000"));
        QCOMPARE(rows[r][1].isEmpty(), r != 3);
    }
    QCOMPARE(rows[3][1], QString("50.1000000"));

    Run track = convert(FileTypeGpx, gpx, {in}, 1, OptUnitMask | OptDepth);
    QCOMPARE(trackTimes(readGpx(gpx)), offsets(T0, {2200}));
}

void TestConverterTrack::positionZeroZero()
{
    // 0, 0 is no position: no track point, but a table row for the depth.
    const QString in = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        for (int s = 0; s < 4; ++s) {
            b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
            b.advance(100).message(128267, depth3m(), 35);
            b.advance(100).message(129025, DatBuilder::position129025(0, 0), 3).advance(800);
        }
    });
    Run track = convert(FileTypeGpx, gpx, {in}, 1, OptUnitMask | OptDepth);
    QCOMPARE(track.dialog->errors, QStringList{noData(gpx)});
    QVERIFY(!QFile::exists(gpx));
    QVERIFY(track.result().isEmpty());

    Run table = convert(FileTypeCsv, csv, {in}, 1, OptUnitMask | OptDepth);
    QVERIFY(table.dialog->errors.isEmpty());
    QVERIFY(table.result().startsWith("3 data rows are saved to CSV file."));
}

void TestConverterTrack::everyPointOutOfRange_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("GPX") << int(FileTypeGpx);
    QTest::newRow("CSV") << int(FileTypeCsv);
}

void TestConverterTrack::everyPointOutOfRange()
{
    // The file meets the range (to the minute), none of its points does.
    QFETCH(int, type);
    const QString in = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 5);
        b.advance(100).message(128267, depth3m(), 35);
    });
    const QString out = type == FileTypeGpx ? gpx : csv;
    Run run = convert(type, out, {in}, 1, OptUnitMask | OptDepth, utc(T0 + 30 * Second), utc(T0 + 50 * Second));
    QCOMPARE(run.dialog->errors, QStringList{noData(out)});
    QVERIFY(!QFile::exists(out));
    QVERIFY(run.result().isEmpty());
}

void TestConverterTrack::tableRowAtTheRangeStart()
{
    // The recording's last message lies 200 ms before the range start less
    // one interval; its first window, which a pause ends, ends at the range
    // start: a table row at that time, from the messages before the range.
    const QString in = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(200).message(128267, depth3m(), 35);
        b.advance(2 * Minute);
    });
    const qint64 rangeStart = T0 + 200 + Second + 200;
    Run run = convert(FileTypeCsv, csv, {in}, 1, OptCelsius | OptDepth, utc(rangeStart), utc(rangeStart + Minute));
    QCOMPARE(run.dialog->errors, QStringList());
    QCOMPARE(readFile(csv), QByteArray("Time,Latitude,Longitude,Depth,Depth(min),Depth(max)\r\n"
                                       "2021-07-01 06:00:01,\"\",\"\",3.00000,3.00000,3.00000\r\n"));
}

namespace {
// A point with every quantity present (of the load cells the first and the
// last); values chosen per array so that the unit conversions show.
void fillEveryQuantity(LogReader &r)
{
    int n = 0;
    r.lat = Lat;
    r.lon = Lon;
    r.posTime = T0 / 1000;
    r.posMs = 250;
    visitValueArrays(r, [&](const auto &q, int instance, bool &valid, double *stat) {
        if (q.hasGroup && instance != 0 && instance != LoadCellCount - 1)
            return;
        valid = true;
        const int slotCount = std::decay_t<decltype(q)>::hasCollector ? StatSlotsMedian : StatSlotsPlain;
        std::fill(stat, stat + slotCount, 10 + n++);
    });
    visitGroupFlags(r, [](bool &flag) { flag = true; });
    for (int t = 0; t < TankCount; ++t)
        r.tankCapacity[t] = 100 * (t + 1);
    r.audioCount = 1;
    r.audioFile[0] = 10020;
    r.audioInfo[0] = 0x8005;
}

// The notes of the one track point of a GPX 1.1 document written with `fill`.
QStringList pointNotes(const QString &path, uint64_t bits, const std::function<void(LogReader &)> &fill)
{
    ConverterProbe c(FileTypeGpx, QDateTime(), QDateTime(), path, {}, 1, bits, FormatGpx11, QString(), 1);
    LogReader reader(0);
    fill(reader);
    XmlWriter writer(path, FormatGpx11, false, QLatin1Char('.'), false);
    if (!writer.Begin(T0 / 1000, 0) || !writer.BeginTrack("t") || !writer.BeginSegment(QString()))
        return {};
    if (!c.dumpPoint(writer, reader))
        return {};
    writer.EndSegment();
    writer.EndTrack();
    writer.WaypointsFinished();
    writer.End();
    const QByteArray text = readFile(path);
    const int from = text.indexOf("<cmt>");
    const int to = text.indexOf("</cmt>");
    if (from < 0 || to < from)
        return {};
    // One note a line; the trip line of the log ends with "\n" alone.
    QStringList lines = QString::fromUtf8(text.mid(from + 5, to - from - 5)).split('\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The label of a note line: its words before the first number.
QString label(const QString &line)
{
    QString out;
    for (const QString &word : line.split(' ')) {
        if (!word.isEmpty() && (word[0].isDigit() || word[0] == '-'))
            break;
        out += (out.isEmpty() ? "" : " ") + word;
    }
    return out;
}
} // namespace

void TestConverterTrack::dumpPointOrder()
{
    QStringList labels;
    for (const QString &line : pointNotes(gpx, OptUnitMask, fillEveryQuantity))
        labels << label(line);
    // The quantities in the order the point is written.
    const QStringList expected{
        "TWS", "TWD", "TWA", "AWS", "AWA", "STW", "Heading", "Rate of turn", "SOG", "COG", "Depth:", "Yaw", "Roll",
        "Pitch", "Rudder", "Rudder2", "Trim tabs:", "Pressure", "Air temperature", "Humidity outside",
        "Water temperature:", "Humidity inside", "Inside temperature:", "Main Cabin temp.:", "Fridge temperature:",
        "Freezer temperature:", "Live Well temp.:", "Bite Well temp.:", "Engine Room temp.:",
        "Heating System temp.:", "Log", "Trip", "Engine", "Motor hours", "Fuel rate", "Engine load",
        "Boost pressure", "Engine temperature", "Coolant pressure", "Engine oil temperature", "Engine oil pressure",
        "Exhaust gas temperature", "Transmission oil temperature", "Transmission oil pressure", "Service battery",
        "Engine battery", "Fuel tank #1", "Fuel tank #2", "Fresh water tank #1", "Fresh water tank #2",
        "Black water tank #1", "Black water tank #2", "File", "DY Forestay load", "DY Mast base"};
    QCOMPARE(labels, expected);
}

void TestConverterTrack::dumpPointUnitsAndPairs_data()
{
    QTest::addColumn<quint64>("bits");
    QTest::addColumn<QString>("change");  // what is taken from the full point, or what the point holds
    QTest::addColumn<QStringList>("expected");  // note lines (or their starts), in order

    const quint64 metric = OptCelsius | OptKpa | OptLiters | OptNauticalMiles;
    QTest::newRow("knots, feet and the metric rest")
        << quint64(metric | OptKnots | OptFeet) << "speed, depth, temperature, pressure, log, fuel"
        << QStringList{"STW 19.44 knots", "Depth: 32.81 ft", "Air temperature 11.00 C", "Log 12.00 nm",
                       "Trip 13.00 nm", "Fuel rate 17.0 L/h", "Coolant pressure 19.00 kPa",
                       "Fuel tank #1 20.0 % (min 20.0, max 20.0). Tank size 100 liters."};
    QTest::newRow("mph, metres, Fahrenheit, psi, km, gallons")
        << quint64(OptMph) << "speed, depth, temperature, pressure, log, fuel"
        << QStringList{"STW 22.37 mph", "Depth: 10.00 meters", "Air temperature 51.80 F", "Log 22.22 km",
                       "Trip 24.08 km", "Fuel rate 4.5 gal/h", "Coolant pressure 2.76 psi",
                       "Fuel tank #1 20.0 % (min 20.0, max 20.0). Tank size 26 US gallons."};
    QTest::newRow("a second rudder alone is not written") << quint64(metric) << "rudder 1" << QStringList();
    QTest::newRow("the first rudder alone")
        << quint64(metric) << "rudder 2" << QStringList{"Rudder 5.00 degrees (med 5.00, avg 5.00, min 5.00, max 5.00)"};
    QTest::newRow("each tank with its own capacity")
        << quint64(metric) << "tanks"
        << QStringList{"Fuel tank #1 20.0 % (min 20.0, max 20.0). Tank size 200 liters.",
                       "Fresh water tank #1 30.0 % (min 30.0, max 30.0). Tank size 100 liters.",
                       "Black water tank #2 40.0 % (min 40.0, max 40.0). Tank size 50 liters."};
    QTest::newRow("log and trip as at the position")
        << quint64(metric) << "log last after the position" << QStringList{"Log 12.00 nm", "Trip 13.00 nm"};
    QTest::newRow("the starboard trim tab alone") << quint64(metric) << "port trim tab" << QStringList{"Trim tabs:"};
    QTest::newRow("no true wind angle") << quint64(metric) << "true wind angle" << QStringList{"TWS", "TWD", "AWS", "AWA"};
    QTest::newRow("engine rows need the first engine") << quint64(metric) << "engine 1" << QStringList();
}

void TestConverterTrack::dumpPointUnitsAndPairs()
{
    QFETCH(quint64, bits);
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    // Values per quantity: speed 10 m/s, depth 10 m, air 11 C, log 12 nm,
    // coolant pressure 19 kPa, fuel rate 17 L/h, fuel tank 1 20 % of 100 L.
    auto fill = [&change](LogReader &r) {
        r.lat = Lat;
        r.lon = Lon;
        r.posTime = T0 / 1000;
        auto set = [](bool &valid, double *stat, int count, double v) {
            valid = true;
            for (int i = 0; i < count; ++i)
                stat[i] = v;
        };
        if (change.startsWith("speed")) {
            set(r.stwValid, r.stw, StatSlotsMedian, 10);
            set(r.depthValid, r.depth, StatSlotsPlain, 10);
            set(r.airTempValid, r.airTemp, StatSlotsPlain, 11);
            set(r.logValid, r.logTotal, StatSlotsPlain, 12);
            set(r.logValid, r.logTrip, StatSlotsPlain, 13);
            set(r.coolantPressureValid[0], r.coolantPressure[0], StatSlotsPlain, 19);
            set(r.fuelRateValid[0], r.fuelRate[0], StatSlotsMedian, 17);
            set(r.tankLevelValid[TankFuel1], r.tankLevel[TankFuel1], StatSlotsPlain, 20);
            r.tankCapacity[TankFuel1] = 100;
        } else if (change == "rudder 1") {
            set(r.rudderValid[1], r.rudder[1], StatSlotsMedian, 5);
        } else if (change == "rudder 2") {
            set(r.rudderValid[0], r.rudder[0], StatSlotsMedian, 5);
        } else if (change == "tanks") {
            set(r.tankLevelValid[TankFuel1], r.tankLevel[TankFuel1], StatSlotsPlain, 20);
            r.tankCapacity[TankFuel1] = 200;
            set(r.tankLevelValid[TankWater1], r.tankLevel[TankWater1], StatSlotsPlain, 30);
            r.tankCapacity[TankWater1] = 100;
            set(r.tankLevelValid[TankBlackWater2], r.tankLevel[TankBlackWater2], StatSlotsPlain, 40);
            r.tankCapacity[TankBlackWater2] = 50;
        } else if (change == "log last after the position") {
            set(r.logValid, r.logTotal, StatSlotsPlain, 12);
            set(r.logValid, r.logTrip, StatSlotsPlain, 13);
            r.logTotal[StatLast] = 14;
            r.logTrip[StatLast] = 15;
        } else if (change == "port trim tab") {
            set(r.trimTabStbdValid, r.trimTabStbd, StatSlotsPlain, 5);
        } else if (change == "true wind angle") {
            set(r.trueWindValid, r.tws, StatSlotsMedian, 5);
            set(r.trueWindValid, r.twd, StatSlotsMedian, 50);
            set(r.apparentWindValid, r.aws, StatSlotsMedian, 6);
            set(r.apparentWindValid, r.awa, StatSlotsMedian, 60);
        } else if (change == "engine 1") {
            for (int e = 1; e < EngineCount; ++e) {
                set(r.engineRpmValid[e], r.engineRpm[e], StatSlotsMedian, 1000);
                set(r.engineTempValid[e], r.engineTemp[e], StatSlotsPlain, 80);
                set(r.gearOilPressureValid[e], r.gearOilPressure[e], StatSlotsPlain, 80);
            }
        }
    };
    const QStringList notes = pointNotes(gpx, bits, fill);
    QCOMPARE(notes.size(), expected.size());
    for (int i = 0; i < notes.size(); ++i)
        QVERIFY2(notes[i].startsWith(expected[i]), qPrintable(notes[i] + " / " + expected[i]));
}

namespace {
constexpr uint32_t Zulu = 244000001;
constexpr uint32_t NoName = 123;
constexpr uint32_t Alpha = 244000002;

// Seventy seconds of the own vessel with three AIS targets: ZULU (class A,
// every static field) and MMSI 123 (class B, nothing but positions) report
// every ten seconds from 4 s on, ALPHA (class B with a name and a beam but
// no length) only at 2 s.
QString aisRecording(const QTemporaryDir &dir, bool ownPositions = true)
{
    return recording(dir, "ais.DAT", T0, [ownPositions](DatBuilder &b) {
        for (int s = 0; s < 70; ++s) {
            b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
            if (ownPositions)
                b.advance(200).message(129025, DatBuilder::position129025(Lat, Lon), 3).advance(100);
            else
                b.advance(300);
            if (s == 2) {
                b.message(129809, DatBuilder::aisClassBStaticA129809(Alpha, "ALPHA"), 43);
                b.message(129810, DatBuilder::aisClassBStaticB129810(Alpha, AisShipTypeNotReceived, "", 0, 3.5), 43);
                b.message(129039, DatBuilder::aisClassBPosition129039(Alpha, Lat + 0.01, Lon), 43);
            } else if (s % 10 == 4) {
                b.message(129038, DatBuilder::aisClassAPosition129038(Zulu, Lat + 0.02 + s * 1e-4, Lon), 43);
                b.message(129039, DatBuilder::aisClassBPosition129039(NoName, Lat - 0.02, Lon - s * 1e-4), 43);
                b.message(129794, DatBuilder::aisClassAStatic129794(Zulu, 9074729, "PD1234", "ZULU", 70, 100, 15, 5.5,
                                                                    "ROTTERDAM"),
                          43);
            }
            b.advance(700);
        }
    });
}

QByteArray descriptionOf(const QByteArray &gpxText, const QByteArray &trackName)
{
    const int track = gpxText.indexOf("<trk><name>" + trackName + "</name>");
    const int from = gpxText.indexOf("<desc>", track);
    const int to = gpxText.indexOf("</desc>", from);
    return track < 0 || from < 0 || to < 0 ? QByteArray() : gpxText.mid(from + 6, to - from - 6);
}
} // namespace

void TestConverterTrack::aisTracks()
{
    const QString in = aisRecording(*dir);
    Run run = convert(FileTypeGpx, gpx, {in}, 1, OptUnitMask | OptAisTracks, utc(T0 + 5 * Second),
                      utc(T0 + 2 * Hour));
    QVERIFY(run.dialog->errors.isEmpty());
    const GpxDocument doc = readGpx(gpx);
    QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
    QCOMPARE(doc.tracks.size(), 4);
    QCOMPARE(run.result(), trackSummary(doc.tracks[0].points.size(), 3, gpx));
    // Sorted by name; a vessel without a name goes by its MMSI.
    QCOMPARE(doc.tracks[1].name, QString("ALPHA"));
    QCOMPARE(doc.tracks[2].name, QString("MMSI 000000123"));
    QCOMPARE(doc.tracks[3].name, QString("ZULU"));
    // ALPHA's only position lies before the range: an empty segment.
    QCOMPARE(doc.tracks[1].segments, 1);
    QVERIFY(doc.tracks[1].points.isEmpty());
    // The others from 14 s on (4 s is out of the range), every ten seconds,
    // at the time the message was recorded.
    for (int t : {2, 3}) {
        const QList<GpxPoint> &points = doc.tracks[t].points;
        QCOMPARE(points.size(), 6);
        for (int i = 0; i < points.size(); ++i) {
            QCOMPARE(points[i].timeMs, T0 + (14 + 10 * i) * Second + 300);
            QVERIFY(points[i].name.isEmpty());
        }
    }
    QCOMPARE(doc.tracks[3].points[0].lat, Lat + 0.02 + 14 * 1e-4);

    const QByteArray text = readFile(gpx);
    QCOMPARE(descriptionOf(text, "ZULU"),
             "MMSI: 244000001,\r\nAIS Class A,\r\nIMO: 9074729,\r\nName: 'ZULU',\r\nVessel type: "
                 + AISFleet::GetVesselTypeString(70).toUtf8()
                 + ",\r\nLength: 100.0m,\r\nBeam: 15.0m,\r\nDraft: 5.5m,\r\nDestination: 'ROTTERDAM'\r\n");
    QCOMPARE(descriptionOf(text, "MMSI 000000123"), QByteArray("MMSI: 000000123,\r\nAIS Class B\r\n"));
    // A beam without a length still gives both sizes.
    QCOMPARE(descriptionOf(text, "ALPHA"),
             QByteArray("MMSI: 244000002,\r\nAIS Class B,\r\nName: 'ALPHA',\r\nLength: 0.0m,\r\nBeam: 3.5m\r\n"));
    PLIX_VERIFY_GPX_VALID(QStringList{gpx});
}

void TestConverterTrack::aisOnlyNoOwnPoint()
{
    // No own position: the AIS targets alone make the document worth keeping.
    const QString in = aisRecording(*dir, false);
    Run run = convert(FileTypeGpx, gpx, {in}, 1, OptUnitMask | OptAisTracks | OptWaypoints);
    QVERIFY(run.dialog->errors.isEmpty());
    QCOMPARE(run.result(), trackSummary(0, 3, gpx));
    const GpxDocument doc = readGpx(gpx);
    QCOMPARE(doc.tracks.size(), 4);
    QVERIFY(doc.tracks[0].points.isEmpty());
    QVERIFY(doc.waypoints.isEmpty());
    PLIX_VERIFY_GPX_VALID(QStringList{gpx});
}

void TestConverterTrack::stopDuringAisTracks()
{
    // One file takes the bar to 91; each of the three vessels adds 3. The
    // Cancel button at the first vessel's value: the rest are skipped, the
    // output goes and nothing is said.
    const QString in = aisRecording(*dir);
    auto c = std::make_unique<ConverterProbe>(FileTypeGpx, QDateTime(), QDateTime(), gpx, QStringList{in}, 1,
                                              OptUnitMask | OptAisTracks, 0, QString(), 1);
    QList<int> progress;
    stopAtProgress(*c, [](int value) { return value > 91; }, progress);
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QCOMPARE(progress.mid(progress.size() - 2), (QList<int>{91, 94}));
    QVERIFY(dialog.errors.isEmpty());
    QVERIFY(c->resultText.isEmpty());
    QVERIFY(!QFile::exists(gpx));
}

void TestConverterTrack::writeFailure_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("limit");
    // Small outputs stay in the file's buffer until the end of the document.
    QTest::newRow("GPX: the end of the document") << int(FileTypeGpx) << 10 << qint64(1000);
    QTest::newRow("CSV: the end of the table") << int(FileTypeCsv) << 3 << qint64(1000);
    QTest::newRow("GPX: a point") << int(FileTypeGpx) << 600 << qint64(20000);
    QTest::newRow("CSV: a row") << int(FileTypeCsv) << 600 << qint64(20000);
}

void TestConverterTrack::writeFailure()
{
    QFETCH(int, type);
    QFETCH(int, seconds);
    QFETCH(qint64, limit);
    const int count = seconds;
    const QString in = recording(*dir, "a.DAT", T0, [count](DatBuilder &b) { ::seconds(b, count); });
    const QString out = type == FileTypeGpx ? gpx : csv;
    Run run;
    {
        FileSizeLimit fileLimit{rlim_t(limit)};
        QVERIFY(fileLimit.active());
        run = convert(type, out, {in});
    }
    QCOMPARE(run.dialog->errors, QStringList{WriteError + out});
    QVERIFY(run.result().isEmpty());
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestConverterTrack)
#include "tst_converter_track.moc"
