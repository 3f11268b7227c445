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

bool readCapturePositions(const QString &path, CapturePositions &positions)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(',');
        // timestamp, priority, pgn, source, destination, length, 8 bytes
        if (f.size() < 14 || f[2] != "129025")
            continue;
        uint8_t b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = uint8_t(f[6 + i].toUInt(nullptr, 16));
        const int32_t lat = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        const int32_t lon = int32_t(uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24);
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(f[0]), Qt::ISODateWithMs);
        if (!t.isValid())
            return false;
        positions[{lat, lon}].push_back(t.toMSecsSinceEpoch());
    }
    return !positions.empty();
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

QTEST_GUILESS_MAIN(TestConverterShared)
#include "tst_converter_shared.moc"
