/*
 * Checks XmlWriter's output byte for byte. Each test opens a writer on a file in a fresh temporary
 * folder and drives Begin, tracks, segments, points and End. It then closes the writer by leaving
 * an inner scope and compares the file with text built from the head constants and the helpers
 * below. The GPX flavours differ in the head's namespaces, in whether track points carry a name
 * and in segment extensions. In waypoint mode every vessel point must appear first as a waypoint,
 * with the track after them. The remaining tests force failures through resource limits and check
 * what Begin, End, WaypointsFinished and DeleteFile report.
 */
#include "clocale.h"
#include "externalcheck.h"
#include "filesizelimit.h"
#include "writertest.h"
#include "xmlwriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const QByteArray HeadStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.1\" \r\n"
                             "creator=\"Wakelog Converter - www.norvane.example\"\r\n"
                             "xmlns=\"http://www.topografix.com/GPX/1/1\"\r\n";
const QByteArray HeadEnd = "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">"
                           "<metadata><time>2024-05-01T10:00:00.250Z</time></metadata>\r\n";
// Plain GPX 1.1 declares no extra namespace, so it only opens the attribute that HeadEnd
// completes.
const QByteArray FlavourGpx11 = "xsi:schemaLocation=\"";
const QByteArray FlavourExtended = "xmlns:nv=\"https://www.norvane.example/GPXExtensions/v1\" "
                                   "xsi:schemaLocation=\"https://www.norvane.example/GPXExtensions/v1 "
                                   "https://www.norvane.example/GPXExtensionsv1.xsd ";
const QByteArray FlavourGarmin = "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                                 "xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
                                 "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd ";
const QByteArray FlavourRaymarine = "xmlns:raymarine=\"http://www.raymarine.com\" "
                                    "xsi:schemaLocation=\"http://www.raymarine.com "
                                    "http://www.raymarine.com/gpx_schema/RaymarineGPXExtensions.xsd ";

QByteArray gpxHead(const QByteArray &flavour)
{
    return HeadStart + flavour + HeadEnd;
}

// Builds one expected trkpt line. An empty name leaves out the name element, as the
// FormatGpxGarminV3 flavour and points of later tracks need.
QByteArray trackPoint(const QByteArray &position, const QByteArray &utc, const QByteArray &name)
{
    QByteArray point = "<trkpt " + position + "><time>" + utc + "</time>";
    if (!name.isEmpty())
        point += "<name>" + name + "</name>";
    return point + "</trkpt>\r\n";
}

// One vessel track of `points` points, then one AIS track, as the conversion writes them.
void writeDocument(XmlWriter &w, int points, const QString &segmentName = QStringLiteral("/data/Log 1.DAT"))
{
    // QVERIFY returns only from this helper, so after a failure the caller still goes on to read
    // and compare the file.
    QVERIFY(w.Begin(SummerTime, 250));
    QVERIFY(w.BeginTrack(QStringLiteral("My Vessel Track")));
    QVERIFY(w.BeginSegment(segmentName));
    for (int i = 0; i < points; ++i) {
        // Odd points get a negative longitude, so the sign is written. Latitude steps by 0.001, so
        // point 1 is 59.501.
        QVERIFY(w.BeginPoint(59.5 + i * 0.001, (i % 2) ? -151.125 : 10.25));
        // Each point is one second later and its milliseconds cycle 0, 250, 500, 750, so point 1
        // reads 10:00:02.250 UTC.
        QVERIFY(w.AddPointTime(SummerTime + 1 + i, (i * 250) % 1000));
        QVERIFY(w.EndPoint());
    }
    QVERIFY(w.EndSegment());
    QVERIFY(w.EndTrack());
    // Closes the vessel part. The AIS track after it is never turned into waypoints, which
    // waypointMode relies on when it counts exactly `points` waypoints.
    QVERIFY(w.WaypointsFinished());
    QVERIFY(w.BeginTrack(QStringLiteral("ALPHA")));
    QVERIFY(w.InsertDescription(QStringLiteral("MMSI: 211000001,\r\nAIS Class B\r\n")));
    // An empty segment name writes no segment extensions, even in the extended flavour.
    QVERIFY(w.BeginSegment(QString()));
    QVERIFY(w.BeginPoint(59.6, 10.3));
    QVERIFY(w.AddPointTime(SummerTime + 3, 0));
    QVERIFY(w.EndPoint());
    QVERIFY(w.EndSegment());
    QVERIFY(w.EndTrack());
    QVERIFY(w.End());
}

} // namespace

// Every slot works on files in the folder that init makes. Inner scopes destroy the writer, so its
// file is complete before readFile reads it.
class TestXmlWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void head_data();
    void head();
    void beginFailsWhenFileCannotBeCreated_data();
    void beginFailsWhenFileCannotBeCreated();
    void beginFailsWhenTimeCannotBeBrokenDown();
    void wholeSecondsInMillisecondsCarried();
    void document_data();
    void document();
    void waypointMode_data();
    void waypointMode();
    void waypointModeWithoutPoints();
    void waypointBufferCannotBeOpened();
    void escaping_data();
    void escaping();
    void numbersUnderCommaLocale();
    void fullDiskMakesEndFail();
    void fullDiskMakesWaypointsFinishedFail();
    void deleteFileRemovesOutputAndBuffer();

private:
    // Replaced before every test function and data row, so each starts with an empty folder and
    // the previous folder is removed.
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &name) const { return dir->filePath(name); }
};

void TestXmlWriter::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestXmlWriter::head_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("gpx 1.1") << int(FormatGpx11) << gpxHead(FlavourGpx11);
    QTest::newRow("extended") << int(FormatGpxExtended) << gpxHead(FlavourExtended);
    QTest::newRow("garmin") << int(FormatGpxGarminV3) << gpxHead(FlavourGarmin);
    QTest::newRow("raymarine") << int(FormatGpxRaymarine) << gpxHead(FlavourRaymarine);
    // Format numbers outside the known ones still let Begin succeed, and they write the plain GPX
    // 1.1 head.
    QTest::newRow("5 is plain gpx") << 5 << gpxHead(FlavourGpx11);
    QTest::newRow("-1 is plain gpx") << -1 << gpxHead(FlavourGpx11);
}

void TestXmlWriter::head()
{
    QFETCH(int, format);
    QFETCH(QByteArray, expected);
    const QString out = path("head.gpx");
    {
        // The last argument is true in most tests, which gives ';' between CSV fields.
        // twentyFiveAudioNotesInCsv passes false and gets ','.
        XmlWriter w(out, format, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 250));
        QVERIFY(w.End());
    }
    // Begin followed directly by End leaves just the head and the closing gpx tag.
    QCOMPARE(readFile(out), expected + "</gpx>");
    PLIX_VERIFY_GPX_VALID({out});
}

void TestXmlWriter::beginFailsWhenFileCannotBeCreated_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("waypoints");
    QTest::newRow("gpx") << int(FormatGpx11) << false;
    QTest::newRow("gpx waypoints") << int(FormatGpx11) << true;
    QTest::newRow("csv") << int(FormatCsv) << false;
}

void TestXmlWriter::beginFailsWhenFileCannotBeCreated()
{
    QFETCH(int, format);
    QFETCH(bool, waypoints);
    // A path under folders that do not exist makes Begin fail for GPX, waypoint mode and CSV
    // alike. End and DeleteFile must then report failure too.
    XmlWriter w(path("no/such/folder/out.gpx"), format, waypoints, QLatin1Char('.'), true);
    QVERIFY(!w.Begin(SummerTime, 0));
    QVERIFY(!w.End());
    QVERIFY(!w.DeleteFile());
}

void TestXmlWriter::beginFailsWhenTimeCannotBeBrokenDown()
{
    const QString out = path("far.gpx");
    XmlWriter w(out, FormatGpx11, false, QLatin1Char('.'), true);
    // 2^62 seconds lies far beyond the year range of a broken-down time, so Begin fails. The
    // writer still accepts a point, but AddPointTime fails on the same time. DeleteFile then
    // succeeds and leaves no file.
    QVERIFY(!w.Begin(int64_t(1) << 62, 0));
    QVERIFY(w.BeginPoint(1, 2));
    QVERIFY(!w.AddPointTime(int64_t(1) << 62, 0));
    QVERIFY(w.DeleteFile());
    QVERIFY(!QFile::exists(out));
}

void TestXmlWriter::wholeSecondsInMillisecondsCarried()
{
    // A time is written with three digits of milliseconds, whatever it was given.
    const QString out = path("carry.gpx");
    {
        XmlWriter w(out, FormatGpx11, false, QLatin1Char('.'), true);
        // 1250 ms carries one whole second. So SummerTime - 1 with 1250 ms gives the same metadata
        // time as Begin(SummerTime, 250), which the startsWith check below needs.
        QVERIFY(w.Begin(SummerTime - 1, 1250));
        QVERIFY(w.BeginTrack(QStringLiteral("My Vessel Track")));
        QVERIFY(w.BeginSegment(QString()));
        QVERIFY(w.BeginPoint(1, 2));
        // 65436 ms is 65 s plus 436 ms, so the point reads 10:01:05.436 in both the time and the
        // name.
        QVERIFY(w.AddPointTime(SummerTime, 65436));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.End());
    }
    const QByteArray text = readFile(out);
    QVERIFY2(text.startsWith(gpxHead(FlavourGpx11)), text.constData());
    QVERIFY2(text.contains(trackPoint("lat=\"1.000000000\" lon=\"2.000000000\"", "2024-05-01T10:01:05.436Z",
                                      "2024-05-01 10:01:05.436")),
             text.constData());
}

void TestXmlWriter::document_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("flavour");
    QTest::addColumn<bool>("namedPoints");
    QTest::addColumn<QByteArray>("segmentEnd");

    QTest::newRow("gpx 1.1") << int(FormatGpx11) << FlavourGpx11 << true << QByteArray();
    // Only the extended flavour writes the segment's name, as nv:FileName inside extensions just
    // before the segment closes.
    QTest::newRow("extended") << int(FormatGpxExtended) << FlavourExtended << true
                              << QByteArray("<extensions><nv:FileName>/data/Log 1.DAT</nv:FileName></extensions>");
    // The FormatGpxGarminV3 flavour writes track points without a name element.
    QTest::newRow("garmin points unnamed") << int(FormatGpxGarminV3) << FlavourGarmin << false << QByteArray();
    QTest::newRow("raymarine") << int(FormatGpxRaymarine) << FlavourRaymarine << true << QByteArray();
}

void TestXmlWriter::document()
{
    QFETCH(int, format);
    QFETCH(QByteArray, flavour);
    QFETCH(bool, namedPoints);
    QFETCH(QByteArray, segmentEnd);
    const QString out = path("doc.gpx");
    {
        // With 2 points, one of each longitude sign is written.
        XmlWriter w(out, format, false, QLatin1Char('.'), true);
        writeDocument(w, 2);
    }
    // Vessel points carry names unless namedPoints is false. The point of the track begun after
    // WaypointsFinished never does. The description keeps its CR LF pairs as given.
    const QByteArray expected
        = gpxHead(flavour) + "<trk><name>My Vessel Track</name>\r\n<trkseg>\r\n"
          + trackPoint("lat=\"59.500000000\" lon=\"10.250000000\"", "2024-05-01T10:00:01.000Z",
                       namedPoints ? "2024-05-01 10:00:01.000" : "")
          + trackPoint("lat=\"59.501000000\" lon=\"-151.125000000\"", "2024-05-01T10:00:02.250Z",
                       namedPoints ? "2024-05-01 10:00:02.250" : "")
          + segmentEnd + "</trkseg>\r\n</trk>\r\n"
          + "<trk><name>ALPHA</name>\r\n<desc>MMSI: 211000001,\r\nAIS Class B\r\n</desc>\r\n<trkseg>\r\n"
          + trackPoint("lat=\"59.600000000\" lon=\"10.300000000\"", "2024-05-01T10:00:03.000Z", "")
          + "</trkseg>\r\n</trk>\r\n</gpx>";
    QCOMPARE(readFile(out), expected);
    PLIX_VERIFY_GPX_VALID({out});
}

void TestXmlWriter::waypointMode_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("tmpdir");

    // 400 points make a track several times longer than one copy chunk.
    for (int format = FormatGpx11; format <= FormatGpxRaymarine; ++format) {
        QTest::addRow("format %d", format) << format << QByteArray();
        // Each GPX format runs again with TMPDIR pointing at /dev/shm, so the writer's track
        // buffer sits on another filesystem than the output.
        QTest::addRow("format %d, buffer on another filesystem", format) << format << QByteArray("/dev/shm");
    }
}

void TestXmlWriter::waypointMode()
{
    QFETCH(int, format);
    QFETCH(QByteArray, tmpdir);
    // Skips where /dev/shm is absent or not writable.
    if (!tmpdir.isEmpty() && !QFileInfo(QString::fromLatin1(tmpdir)).isWritable())
        QSKIP("no such temporary folder here");
    // TMPDIR stays changed only while env lives. An empty tmpdir leaves the environment as it is.
    std::unique_ptr<ScopedEnv> env;
    if (!tmpdir.isEmpty())
        env = std::make_unique<ScopedEnv>("TMPDIR", tmpdir);

    const int points = 400;
    const QString plain = path("plain.gpx");
    const QString withWaypoints = path("waypoints.gpx");
    {
        XmlWriter w(plain, format, false, QLatin1Char('.'), true);
        writeDocument(w, points);
    }
    {
        XmlWriter w(withWaypoints, format, true, QLatin1Char('.'), true);
        writeDocument(w, points);
    }
    const QByteArray doc = readFile(withWaypoints);
    const int trackStart = doc.indexOf("<trk>");
    QVERIFY(trackStart > 0);
    // The plain body, head aside, must exceed two TrackCopyChunk lengths, so the track copy takes
    // several chunks.
    QVERIFY(readFile(plain).size() - gpxHead(FlavourGpx11).size() > 2 * TrackCopyChunk);

    // Every waypoint comes before the track; without them the file is the plain one.
    QByteArray rest = doc.left(trackStart);
    int waypoints = 0;
    // Each pass cuts the first remaining wpt out of rest. The loop ends when none are left, and
    // rest is then what precedes the track without waypoints.
    for (int at = rest.indexOf("<wpt "); at >= 0; at = rest.indexOf("<wpt ")) {
        const int end = rest.indexOf("</wpt>\r\n", at);
        QVERIFY(end > at);
        // 8 is the length of "</wpt>\r\n", so each cut includes the waypoint's line break.
        const QByteArray wpt = rest.mid(at, end + 8 - at);
        // A waypoint carries the point's time as its name but has no time element.
        QVERIFY2(wpt.contains("<name>2024-05-01 10:"), wpt.constData());
        QVERIFY2(!wpt.contains("<time>"), wpt.constData());
        rest.remove(at, wpt.size());
        ++waypoints;
    }
    // There is one waypoint per vessel point; the AIS point written after WaypointsFinished adds
    // none.
    QCOMPARE(waypoints, points);
    QVERIFY(!doc.mid(trackStart).contains("<wpt"));
    // Removing the waypoints must give back exactly the plain document, wherever the buffer lived.
    QCOMPARE(rest + doc.mid(trackStart), readFile(plain));
    // Waypoints keep the order of the points.
    QVERIFY(doc.contains("<wpt lat=\"59.500000000\" lon=\"10.250000000\"><name>2024-05-01 10:00:01.000</name></wpt>\r\n"
                         "<wpt lat=\"59.501000000\""));
    PLIX_VERIFY_GPX_VALID(QStringList({plain, withWaypoints}));
}

void TestXmlWriter::waypointModeWithoutPoints()
{
    const QString out = path("empty.gpx");
    {
        XmlWriter w(out, FormatGpx11, true, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 250));
        QVERIFY(w.BeginTrack(QStringLiteral("My Vessel Track")));
        QVERIFY(w.BeginSegment(QStringLiteral("a.DAT")));
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.WaypointsFinished());
        QVERIFY(w.End());
    }
    // With no points, waypoint mode writes what plain mode would. GPX 1.1 does not write the
    // segment name.
    QCOMPARE(readFile(out), gpxHead(FlavourGpx11) + "<trk><name>My Vessel Track</name>\r\n<trkseg>\r\n</trkseg>\r\n</trk>\r\n</gpx>");
    PLIX_VERIFY_GPX_VALID({out});
}

// Leaves exactly one free file descriptor, so that the output file opens and
// the track buffer cannot.
void TestXmlWriter::waypointBufferCannotBeOpened()
{
    const QString out = path("nobuffer.gpx");
    rlimit saved;
    QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
    std::vector<int> fillers;
    std::unique_ptr<XmlWriter> w;
    {
        rlimit limit = saved;
        // 256 keeps the filling loop short. The hard limit stays as it was, so the soft limit can
        // be raised back afterwards.
        limit.rlim_cur = 256;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        // Opens /dev/null until open fails, which takes every descriptor the lowered limit allows.
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
            fillers.push_back(fd);
        ::close(fillers.back());
        fillers.pop_back();
        w = std::make_unique<XmlWriter>(out, FormatGpx11, true, QLatin1Char('.'), true);
        for (int fd : fillers)
            ::close(fd);
        // The limit is restored after the fillers are closed, so later tests run with the usual
        // limit.
        QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);
    }
    // When its buffer cannot be opened, the writer must leave no output file behind, and Begin
    // must then fail.
    QVERIFY(!QFile::exists(out));
    QVERIFY(!w->Begin(SummerTime, 0));
}

void TestXmlWriter::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");

    // '&', '<', '>' and '"' become named entities and '%' becomes a numeric reference. The
    // apostrophe in the next row is kept.
    QTest::newRow("markup") << QStringLiteral("Sea & Sky <\"Cat\"> 100%") << QByteArray("Sea &amp; Sky &lt;&quot;Cat&quot;&gt; 100&#37;");
    QTest::newRow("apostrophe stays") << QStringLiteral("O'Brien") << QByteArray("O'Brien");
    // Controls below 0x20 other than tab, CR and LF are dropped; DEL (0x7F) is kept.
    QTest::newRow("control bytes dropped") << QString::fromLatin1("A\x01" "B\x1F" "C\tD\r\nE\x7F")
                                           << QByteArray("ABC\tD\r\nE\x7F");
    QTest::newRow("nul dropped") << QString(QChar(0)) + QStringLiteral("X") << QByteArray("X");
    // 0xD800 is followed by 'Y' and 0xDC00 by 0xFFFF, so both surrogates are unpaired. They are
    // dropped along with both non-characters.
    QTest::newRow("non-characters and lone surrogates dropped")
        << QString(QChar(0xFFFE)) + QChar(0xD800) + QStringLiteral("Y") + QChar(0xDC00) + QChar(0xFFFF)
        << QByteArray("Y");
    // Non-ASCII text, including a character beyond the Basic Multilingual Plane, passes through as
    // UTF-8.
    QTest::newRow("unicode kept") << QString::fromUtf8("\xC3\x86r\xC3\xB8 \xF0\x9F\x98\x80")
                                  << QByteArray("\xC3\x86r\xC3\xB8 \xF0\x9F\x98\x80");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestXmlWriter::escaping()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    const QString out = path("escaped.gpx");
    {
        XmlWriter w(out, FormatGpxExtended, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 250));
        // The same text goes into the track name, the description and the segment name, so all
        // three must be escaped alike.
        QVERIFY(w.BeginTrack(text));
        QVERIFY(w.InsertDescription(text));
        QVERIFY(w.BeginSegment(text));
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.End());
    }
    // An empty segment name produces no extensions element at all.
    const QByteArray segmentEnd
        = escaped.isEmpty() ? QByteArray() : "<extensions><nv:FileName>" + escaped + "</nv:FileName></extensions>";
    QCOMPARE(readFile(out), gpxHead(FlavourExtended) + "<trk><name>" + escaped + "</name>\r\n<desc>" + escaped
                                + "</desc>\r\n<trkseg>\r\n" + segmentEnd + "</trkseg>\r\n</trk>\r\n</gpx>");
    PLIX_VERIFY_GPX_VALID({out});
}

void TestXmlWriter::numbersUnderCommaLocale()
{
    // Asks for a German C locale, whose C library decimal separator is a comma.
    PLIX_REQUIRE_C_LOCALE(german, "de_DE.UTF-8");
    const QString out = path("german.gpx");
    {
        // ',' is passed to the writer too, yet GPX coordinates must still use a point.
        XmlWriter w(out, FormatGpx11, false, QLatin1Char(','), true);
        QVERIFY(w.Begin(SummerTime, 250));
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.BeginSegment(QString()));
        QVERIFY(w.BeginPoint(-12.5, 130.25));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.End());
    }
    QVERIFY(readFile(out).contains("<trkpt lat=\"-12.500000000\" lon=\"130.250000000\">"));
    PLIX_VERIFY_GPX_VALID({out});
}

void TestXmlWriter::fullDiskMakesEndFail()
{
    const QString out = path("full.gpx");
    XmlWriter w(out, FormatGpx11, false, QLatin1Char('.'), true);
    bool allWritten = true;
    {
        // While limit lives, the output may grow to only 4096 bytes, far less than 200 points
        // need.
        FileSizeLimit limit(4096);
        QVERIFY(limit.active());
        // && stops at the first failing call, so later calls run only while all earlier ones
        // succeeded.
        allWritten = w.Begin(SummerTime, 0) && w.BeginTrack(QStringLiteral("T")) && w.BeginSegment(QString());
        for (int i = 0; i < 200 && allWritten; ++i)
            allWritten = w.BeginPoint(1, 2) && w.AddPointTime(SummerTime + i, 0) && w.EndPoint();
        allWritten = allWritten && w.EndSegment() && w.EndTrack() && w.WaypointsFinished();
        // Whatever the buffering hid so far, the end must not report success.
        allWritten = w.End() && allWritten;
    }
    // Some call must report the full disk, and DeleteFile must still remove the partial file.
    QVERIFY(!allWritten);
    QVERIFY(w.DeleteFile());
    QVERIFY(!QFile::exists(out));
}

void TestXmlWriter::fullDiskMakesWaypointsFinishedFail()
{
    const QString out = path("fullcopy.gpx");
    XmlWriter w(out, FormatGpx11, true, QLatin1Char('.'), true);
    // Waypoints and track each fit under the limit; together they do not.
    FileSizeLimit limit(80000);
    QVERIFY(limit.active());
    QVERIFY(w.Begin(SummerTime, 0));
    QVERIFY(w.BeginTrack(QStringLiteral("T")));
    QVERIFY(w.BeginSegment(QString()));
    // Every point call succeeds, so the size limit is only hit when the buffered track joins the
    // waypoints.
    for (int i = 0; i < 500; ++i) {
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime + i, 0));
        QVERIFY(w.EndPoint());
    }
    QVERIFY(w.EndSegment());
    QVERIFY(w.EndTrack());
    QVERIFY(!w.WaypointsFinished());
    QVERIFY(w.DeleteFile());
}

void TestXmlWriter::deleteFileRemovesOutputAndBuffer()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Points TMPDIR at a folder of its own, so any buffer file the writer makes lands there.
    ScopedEnv env("TMPDIR", QFile::encodeName(tmp.path()));
    const QString out = path("deleted.gpx");
    {
        XmlWriter w(out, FormatGpx11, true, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 0));
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        // DeleteFile is called in the middle of a track, before WaypointsFinished or End.
        QVERIFY(w.DeleteFile());
        QVERIFY(!QFile::exists(out));
    }
    // Once the writer is gone, the buffer folder must be empty as well as the output removed.
    QCOMPARE(filesIn(tmp.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestXmlWriter)
#include "tst_xmlwriter.moc"
