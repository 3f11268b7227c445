// Point names and CSV times are local; GPX times are UTC. Runs in Berlin time.

#include "externalcheck.h"
#include "writertest.h"
#include "xmlwriter.h"

#include <QTemporaryDir>
#include <QtTest>

// Expects a local zone two hours ahead of UTC at SummerTime and one hour ahead at WinterTime, as
// the names and CSV times show.
class TestXmlWriterLocalTime : public QObject
{
    Q_OBJECT
private slots:
    void gpxPoint_data();
    void gpxPoint();
    void csvRow_data();
    void csvRow();
};

// Each expected text is everything after the metadata line: the vessel track with a summer and a
// winter point, then a second track with one point.
void TestXmlWriterLocalTime::gpxPoint_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("waypoints");
    QTest::addColumn<QByteArray>("expected");  // everything after the head

    // Milliseconds are padded to three digits, so 7 reads .007 in both the UTC time and the local
    // name.
    const QByteArray summer = "<trkpt lat=\"1.000000000\" lon=\"2.000000000\"><time>2024-05-01T10:00:00.007Z</time>"
                              "<name>2024-05-01 12:00:00.007</name></trkpt>\r\n";
    const QByteArray winter = "<trkpt lat=\"1.000000000\" lon=\"2.000000000\"><time>2024-01-01T10:00:00.999Z</time>"
                              "<name>2024-01-01 11:00:00.999</name></trkpt>\r\n";
    // The point of the track begun after WaypointsFinished gets no name in any format.
    const QByteArray ais = "<trkpt lat=\"3.000000000\" lon=\"4.000000000\"><time>2024-01-01T10:00:00.999Z</time></trkpt>\r\n";
    const QByteArray track = "<trk><name>T</name>\r\n<trkseg>\r\n";
    const QByteArray trackEnd = "</trkseg>\r\n</trk>\r\n";
    QTest::newRow("gpx 1.1") << int(FormatGpx11) << false << track + summer + winter + trackEnd + track + ais + trackEnd;
    // FormatGpxGarminV3 keeps each track point's time but drops its name element.
    QByteArray unnamed = track + summer + winter + trackEnd + track + ais + trackEnd;
    unnamed.replace("<name>2024-05-01 12:00:00.007</name>", "").replace("<name>2024-01-01 11:00:00.999</name>", "");
    QTest::newRow("garmin") << int(FormatGpxGarminV3) << false << unnamed;
    // In waypoint mode that flavour still names its waypoints. They hold position and name only
    // and precede the unnamed track.
    QTest::newRow("garmin waypoints named")
        << int(FormatGpxGarminV3) << true
        << "<wpt lat=\"1.000000000\" lon=\"2.000000000\"><name>2024-05-01 12:00:00.007</name></wpt>\r\n"
           "<wpt lat=\"1.000000000\" lon=\"2.000000000\"><name>2024-01-01 11:00:00.999</name></wpt>\r\n"
               + unnamed;
}

void TestXmlWriterLocalTime::gpxPoint()
{
    QFETCH(int, format);
    QFETCH(bool, waypoints);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString out = dir.filePath("local.gpx");
    {
        XmlWriter w(out, format, waypoints, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 250));
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.BeginSegment(QString()));
        QVERIFY(w.BeginPoint(1, 2));
        // Begin's 250 ms only sets the metadata time; this point has its own 7 ms.
        QVERIFY(w.AddPointTime(SummerTime, 7));
        QVERIFY(w.EndPoint());
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(WinterTime, 999));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.WaypointsFinished());
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.BeginSegment(QString()));
        QVERIFY(w.BeginPoint(3, 4));
        QVERIFY(w.AddPointTime(WinterTime, 999));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.End());
    }
    const QByteArray text = readFile(out);
    QVERIFY(text.contains("<metadata><time>2024-05-01T10:00:00.250Z</time></metadata>\r\n"));
    // 13 is the length of "</metadata>\r\n", so body starts at the first byte after the head.
    const int body = text.indexOf("</metadata>\r\n") + 13;
    QCOMPARE(text.mid(body), expected + "</gpx>");
    PLIX_VERIFY_GPX_VALID({out});
}

void TestXmlWriterLocalTime::csvRow_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QByteArray>("local");
    QTest::newRow("summer") << qint64(SummerTime) << QByteArray("2024-05-01 12:00:00");
    QTest::newRow("winter") << qint64(WinterTime) << QByteArray("2024-01-01 11:00:00");
    // 2024-03-31 00:59:59 UTC is the last second of winter time.
    QTest::newRow("before the change") << qint64(1711846799) << QByteArray("2024-03-31 01:59:59");
    // One second later the local clock shows 03:00:00, so no 02:xx time is written that night.
    QTest::newRow("after the change") << qint64(1711846800) << QByteArray("2024-03-31 03:00:00");
}

void TestXmlWriterLocalTime::csvRow()
{
    QFETCH(qint64, time);
    QFETCH(QByteArray, local);
    QTemporaryDir dir;
    const QString out = dir.filePath("local.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
        // The CSV output has no metadata time, so Begin gets zero.
        QVERIFY(w.Begin(0, 0));
        QVERIFY(w.BeginPoint(1, 2));
        // CSV times keep whole seconds: the 999 ms are dropped, not rounded up.
        QVERIFY(w.AddPointTime(time, 999));
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    // A header line and one row, fields separated by ';', with coordinates to seven decimals.
    QCOMPARE(readFile(out), "Time;Latitude;Longitude\r\n" + local + ";1.0000000;2.0000000\r\n");
}

QTEST_GUILESS_MAIN(TestXmlWriterLocalTime)
#include "tst_xmlwriter_localtime.moc"
