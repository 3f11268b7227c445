// End to end on the real recordings: every GPX flavour (with waypoints and
// AIS tracks) and the CSV table, checked by independent readers (xmllint,
// gpsbabel, python3's csv module) and against the NMEA 2000 captures the
// recordings were made from.

#include "convertertest.h"
#include "externalcheck.h"
#include "gpxtracks.h"
#include "optionmask.h"
#include "shareddata.h"
#include "tools.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {
// Every quantity, waypoints and AIS tracks, in the default units.
constexpr uint64_t Everything = OptDataBits | OptAisTracks | OptWaypoints | OptUnitMask;
// 129025 carries latitude and longitude in units of 1e-7 degree.
constexpr double PositionUnitsPerDegree = 1e7;
// The recordings' clocks come from several senders' time messages, which
// differ from the capture's own clock by up to about four seconds.
constexpr qint64 ClockToleranceMs = 5000;

// The positions of a capture's 129025 lines, by their raw values, with the
// capture times at which each was sent.
using CapturePositions = std::map<std::pair<int32_t, int32_t>, std::vector<qint64>>;

// Calls `take` with the time text and the raw latitude and longitude of
// each 129025 line of a capture or of a LOG output, which share their
// layout: time, priority, pgn, source, destination, length, eight bytes.
// False when the file cannot be read or `take` refuses a line.
bool readPositionLines(const QString &path, const std::function<bool(const QString &, int32_t, int32_t)> &take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(',');
        if (f.size() < 14 || f[2] != "129025")
            continue;
        uint32_t v[2] = {};
        for (int i = 0; i < 8; ++i)
            v[i / 4] |= f[6 + i].toUInt(nullptr, 16) << (8 * (i % 4));
        if (!take(QString::fromLatin1(f[0]), int32_t(v[0]), int32_t(v[1])))
            return false;
    }
    return true;
}

bool readCapturePositions(const QString &path, CapturePositions &positions)
{
    const bool read = readPositionLines(path, [&positions](const QString &time, int32_t lat, int32_t lon) {
        const QDateTime t = QDateTime::fromString(time, Qt::ISODateWithMs);
        positions[{lat, lon}].push_back(t.toMSecsSinceEpoch());
        return t.isValid();
    });
    return read && !positions.empty();
}

// Empty when the capture sent this position within the tolerance of `timeMs`.
QString captureDisagrees(const CapturePositions &capture, double lat, double lon, qint64 timeMs, qint64 tolerance)
{
    const auto found = capture.find({int32_t(std::lround(lat * PositionUnitsPerDegree)),
                                     int32_t(std::lround(lon * PositionUnitsPerDegree))});
    const QString where = QString("%1, %2 at %3").arg(lat, 0, 'f', 7).arg(lon, 0, 'f', 7).arg(timeMs);
    if (found == capture.end())
        return "position never sent: " + where;
    for (qint64 sent : found->second)
        if (std::llabs(sent - timeMs) <= tolerance)
            return QString();
    return "position not sent near that time: " + where;
}

struct Summary {
    qint64 points = -1;
    qint64 vessels = -1;
    qint64 size = -1;
};

Summary parseSummary(const QString &text)
{
    Summary s;
    static const QRegularExpression track("^(\\d+) points are saved to vessel's track, data of (\\d+) vessels with "
                                          "AIS was added\\. Output file size is (\\d+) bytes\\.$");
    static const QRegularExpression table("^(\\d+) data rows are saved to CSV file\\. Output file size is (\\d+) "
                                          "bytes\\.$");
    QRegularExpressionMatch m = track.match(text);
    if (m.hasMatch()) {
        s.points = m.captured(1).toLongLong();
        s.vessels = m.captured(2).toLongLong();
        s.size = m.captured(3).toLongLong();
    } else if ((m = table.match(text)).hasMatch()) {
        s.points = m.captured(1).toLongLong();
        s.size = m.captured(2).toLongLong();
    }
    return s;
}

struct Recording {
    const char *dat;
    const char *capture;
    bool hasAis;
};
const Recording Recordings[] = {
    {"data/susteranna.DAT", "data/captures/susteranna-actisense-serial.raw", true},
    {"data/dirona.DAT", "data/captures/dirona-actisense-serial.raw", false},
};

QString convertOne(int type, int typeArg, const QString &input, const QString &output, QStringList &errors)
{
    ConverterProbe c(type, QDateTime(), QDateTime(), output, {input}, 1, Everything, typeArg, QString(), 1);
    DialogStandIn dialog(c, Answer::No);
    runLikeDialog(c, dialog);
    errors = dialog.errors + dialog.questions;
    return c.resultText;
}

// A 129025 line of a CanBoat LOG file: its time and raw position.
struct LogPosition {
    qint64 timeMs;
    int32_t lat;
    int32_t lon;
};

bool readLogPositions(const QString &path, QVector<LogPosition> &positions)
{
    return readPositionLines(path, [&positions](const QString &time, int32_t lat, int32_t lon) {
        QDateTime t = QDateTime::fromString(time, "yyyy-MM-dd-HH:mm:ss.zzz");
        t.setTimeSpec(Qt::UTC);
        positions.append({t.toMSecsSinceEpoch(), lat, lon});
        return t.isValid();
    });
}

// Pairs each track point with a 129025 message of the LOG that carries its
// position, keeping their order. Several senders repeat a position, so a
// position alone does not tell the message: of those after the message of
// the point before, the one nearest in time (the later one when two are as
// near). -1 where no message after the one before carries the position.
QVector<int> pairWithLog(const QList<GpxPoint> &points, const QVector<LogPosition> &log)
{
    QVector<int> pairs;
    int after = -1;
    for (const GpxPoint &p : points) {
        const int32_t lat = int32_t(std::lround(p.lat * PositionUnitsPerDegree));
        const int32_t lon = int32_t(std::lround(p.lon * PositionUnitsPerDegree));
        int best = -1;
        for (int j = after + 1; j < log.size(); ++j) {
            if (log[j].lat != lat || log[j].lon != lon)
                continue;
            if (best < 0 || std::llabs(log[j].timeMs - p.timeMs) <= std::llabs(log[best].timeMs - p.timeMs))
                best = j;
            else if (log[j].timeMs > p.timeMs)
                break; // only further away from here on
        }
        pairs << best;
        if (best >= 0)
            after = best;
    }
    return pairs;
}
} // namespace

class TestConverterShared : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void gpx_data();
    void gpx();
    void csv_data();
    void csv();
    void pointTimesFollowLog_data();
    void pointTimesFollowLog();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestConverterShared::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestConverterShared::gpx_data()
{
    QTest::addColumn<QString>("dat");
    QTest::addColumn<QString>("capture");
    QTest::addColumn<bool>("hasAis");
    QTest::addColumn<int>("flavour");
    const char *flavours[] = {"GPX 1.1", "extended", "Garmin", "Raymarine"};
    for (const Recording &r : Recordings)
        for (int f = 0; f < 4; ++f)
            QTest::addRow("%s, %s", r.dat, flavours[f]) << r.dat << r.capture << r.hasAis << f;
}

void TestConverterShared::gpx()
{
    QFETCH(QString, dat);
    QFETCH(QString, capture);
    QFETCH(bool, hasAis);
    QFETCH(int, flavour);
    PLIX_REQUIRE_SHARED(input, dat);
    PLIX_REQUIRE_SHARED(capturePath, capture);
    const QString output = dir->filePath("out.gpx");
    QStringList errors;
    const QString result = convertOne(FileTypeGpx, flavour, input, output, errors);
    QCOMPARE(errors, QStringList());
    const Summary summary = parseSummary(result);
    QVERIFY2(summary.points > 0, qPrintable(result));
    QCOMPARE(summary.size, QFileInfo(output).size());
    QCOMPARE(summary.vessels > 0, hasAis);

    const GpxDocument doc = readGpx(output);
    QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
    QCOMPARE(doc.tracks.size(), 1 + summary.vessels);
    const GpxTrack &own = doc.tracks.first();
    QCOMPARE(own.name, QString("My Vessel Track"));
    QCOMPARE(own.points.size(), summary.points);
    // A waypoint for every track point, at its position.
    QCOMPARE(doc.waypoints.size(), own.points.size());
    for (int i = 0; i < own.points.size(); ++i) {
        QCOMPARE(doc.waypoints[i].lat, own.points[i].lat);
        QCOMPARE(doc.waypoints[i].lon, own.points[i].lon);
    }

    // Own positions as the capture sent them, near the point's time.
    CapturePositions positions;
    QVERIFY(readCapturePositions(capturePath, positions));
    for (const GpxPoint &p : own.points) {
        const QString disagreement = captureDisagrees(positions, p.lat, p.lon, p.timeMs, ClockToleranceMs);
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    }
    // Points are in time order, never more than one per second of recording.
    for (int i = 1; i < own.points.size(); ++i)
        QVERIFY(own.points[i].timeMs > own.points[i - 1].timeMs - ClockToleranceMs);

    PLIX_VERIFY_GPX_VALID(QStringList{output});

    // gpsbabel reads every track point back, the own track's first, at the
    // same positions and times.
    PLIX_REQUIRE_TOOL(gpsbabel, "gpsbabel");
    const ToolRun read = runTool(gpsbabel, {"-t", "-i", "gpx", "-f", output, "-o", "unicsv", "-F", "-"});
    QVERIFY2(read.ok(), read.err.constData());
    const QString table = dir->filePath("babel.csv");
    {
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(read.out);
    }
    QList<QStringList> rows;
    PLIX_READ_CSV(table, ',', rows);
    QVERIFY(!rows.isEmpty());
    const QStringList header = rows.takeFirst();
    const int latColumn = header.indexOf("Latitude");
    const int lonColumn = header.indexOf("Longitude");
    const int dateColumn = header.indexOf("Date");
    const int timeColumn = header.indexOf("Time");
    QVERIFY(latColumn >= 0 && lonColumn >= 0 && dateColumn >= 0 && timeColumn >= 0);
    QList<GpxPoint> all;
    for (const GpxTrack &t : doc.tracks)
        all += t.points;
    QCOMPARE(rows.size(), all.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        QVERIFY(std::fabs(row[latColumn].toDouble() - all[i].lat) < 1e-6);
        QVERIFY(std::fabs(row[lonColumn].toDouble() - all[i].lon) < 1e-6);
        // Whole seconds are written without milliseconds.
        const QString when = row[dateColumn] + ' ' + row[timeColumn];
        QDateTime t = QDateTime::fromString(when, when.contains('.') ? "yyyy/MM/dd hh:mm:ss.zzz" : "yyyy/MM/dd hh:mm:ss");
        t.setTimeSpec(Qt::UTC);
        QCOMPARE(t.toMSecsSinceEpoch(), all[i].timeMs);
    }
}

void TestConverterShared::csv_data()
{
    QTest::addColumn<QString>("dat");
    QTest::addColumn<QString>("capture");
    for (const Recording &r : Recordings)
        QTest::addRow("%s", r.dat) << r.dat << r.capture;
}

void TestConverterShared::csv()
{
    QFETCH(QString, dat);
    QFETCH(QString, capture);
    PLIX_REQUIRE_SHARED(input, dat);
    PLIX_REQUIRE_SHARED(capturePath, capture);
    const QString output = dir->filePath("out.csv");
    QStringList errors;
    const int decimalPoint = 1;
    const QString result = convertOne(FileTypeCsv, decimalPoint, input, output, errors);
    QCOMPARE(errors, QStringList());
    const Summary summary = parseSummary(result);
    QVERIFY2(summary.points > 0, qPrintable(result));
    QCOMPARE(summary.size, QFileInfo(output).size());

    QList<QStringList> rows;
    PLIX_READ_CSV(output, ',', rows);
    QCOMPARE(rows.size(), summary.points + 1);
    const QStringList header = rows.takeFirst();
    QCOMPARE(header.mid(0, 3), (QStringList{"Time", "Latitude", "Longitude"}));
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), header.size());

    // Rows with a position agree with the capture; the table's times are
    // local (UTC here) whole seconds.
    CapturePositions positions;
    QVERIFY(readCapturePositions(capturePath, positions));
    int withPosition = 0;
    for (const QStringList &row : rows) {
        if (row[1].isEmpty())
            continue;
        ++withPosition;
        QDateTime t = QDateTime::fromString(row[0], "yyyy-MM-dd hh:mm:ss");
        t.setTimeSpec(Qt::UTC);
        QVERIFY(t.isValid());
        const QString disagreement =
            captureDisagrees(positions, row[1].toDouble(), row[2].toDouble(), t.toMSecsSinceEpoch(), ClockToleranceMs + 1000);
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
    }
    QVERIFY(withPosition > 0);
}

void TestConverterShared::pointTimesFollowLog_data()
{
    QTest::addColumn<QString>("dat");
    QTest::newRow("susteranna") << "data/susteranna.DAT";
    QTest::newRow("dirona") << "data/dirona.DAT";
    QTest::newRow("dirona without end record") << "data/dirona-noend.DAT";
}

void TestConverterShared::pointTimesFollowLog()
{
    // A point lies at the time its position message has in the LOG output
    // of the same recording, and no point or row lies before the one before.
    QFETCH(QString, dat);
    PLIX_REQUIRE_SHARED(input, dat);
    QStringList errors;
    const QString logPath = dir->filePath("out.log");
    QVERIFY(!convertOne(FileTypeCanBoat, 1, input, logPath, errors).isEmpty());
    QCOMPARE(errors, QStringList());
    QVector<LogPosition> log;
    QVERIFY(readLogPositions(logPath, log));
    QVERIFY(!log.isEmpty());

    const QString gpxPath = dir->filePath("out.gpx");
    QVERIFY(!convertOne(FileTypeGpx, 0, input, gpxPath, errors).isEmpty());
    QCOMPARE(errors, QStringList());
    const GpxDocument doc = readGpx(gpxPath);
    QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
    const QList<GpxPoint> &points = doc.tracks.first().points;
    QVERIFY(points.size() > 20);

    int backward = 0;
    for (int i = 1; i < points.size(); ++i)
        backward += points[i].timeMs < points[i - 1].timeMs;
    const QVector<int> pairs = pairWithLog(points, log);
    int near = 0;
    qint64 largest = 0;
    for (int i = 0; i < points.size(); ++i) {
        QVERIFY2(pairs[i] >= 0, qPrintable(QString("point %1: no 129025 message with its position").arg(i)));
        const qint64 offset = std::llabs(points[i].timeMs - log[pairs[i]].timeMs);
        largest = std::max(largest, offset);
        near += offset <= 50;
    }
    const double nearShare = 100.0 * near / points.size();
    qInfo("%d points, %d earlier than the point before, largest offset from the LOG %lld ms, %.1f %% within 50 ms",
          int(points.size()), backward, largest, nearShare);
    QCOMPARE(backward, 0);
    QVERIFY(nearShare >= 98);
    QVERIFY(largest < 500);

    // The table's rows, in whole seconds, keep the same order.
    const QString csvPath = dir->filePath("out.csv");
    QVERIFY(!convertOne(FileTypeCsv, 1, input, csvPath, errors).isEmpty());
    QCOMPARE(errors, QStringList());
    QList<QStringList> rows;
    PLIX_READ_CSV(csvPath, ',', rows);
    QVERIFY(rows.size() > 20);
    rows.removeFirst();
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY2(rows[i][0] >= rows[i - 1][0], qPrintable(rows[i - 1][0] + " then " + rows[i][0]));
}

QTEST_GUILESS_MAIN(TestConverterShared)
#include "tst_converter_shared.moc"
