// The log book branch of the conversion thread on recordings built here:
// rows and pages, the grid across files, pauses and ranges, the midnight
// break, units, stops and failures; and the document read by tools nobody
// here wrote.

#include "booktest.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "filesizelimit.h"
#include "foldertree.h"
#include "movingclocks.h"
#include "odtcheck.h"
#include "optionmask.h"
#include "recordlimit.h"
#include "shareddata.h"
#include "testfiles.h"
#include "tools.h"
#include "unzip.h"
#include "zipbuilder.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60000;
constexpr qint64 Hour = 3600000;
constexpr qint64 Day = 24 * Hour;
constexpr double Lat = 50.1;
constexpr double Lon = -1.5;
const QString DefaultTemplate = QStringLiteral(PLIX_DEFAULT_TEMPLATE);

// Speeds: through water 2.5 m/s, over ground 3 m/s.
const QByteArray Speeds = QByteArray::fromHex("00fa002c01");
// True wind 5 m/s from 57 degrees.
const QByteArray TrueWind = QByteArray::fromHex("00f4011027f8");
// Log 3712 m, trip 1852 m.
const QByteArray Log = QByteArray::fromHex("000000000000800e00003c070000");

// Engine parameters of the first engine (instance 0) with its hours.
QByteArray engineHours(uint32_t seconds)
{
    QByteArray b = QByteArray::fromHex("00dc05cb0df38969057d008b0e0000e803ffffff0000000037ff");
    DatBuilder::set32(b, 11, seconds);
    return b;
}

// `count` seconds from the clock on with a system time, a position 200 ms
// later and speeds, wind and log; the clock ends at the next second.
void seconds(DatBuilder &b, int count, double lat = Lat, double lon = Lon)
{
    for (int s = 0; s < count; ++s) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(200).message(129025, DatBuilder::position129025(lat, lon), 3);
        b.advance(100).message(128259, Speeds, 4);
        b.advance(100).message(130306, TrueWind, 5);
        b.advance(100).message(128275, Log, 4);
        b.advance(500);
    }
}

// Second -> records.
using Bursts = QMap<int, int>;

// `count` seconds as seconds() gives them, the latitude moving on by 1e-4
// degrees a second, and 500 ms into the seconds listed a burst of that many
// depths.
void movingSeconds(DatBuilder &b, int count, const Bursts &bursts)
{
    const QByteArray depth("\x01\x2c\x01\x00\x00\x00\x00\xFF", 8);
    for (int s = 0; s < count; ++s) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(200).message(129025, DatBuilder::position129025(Lat + s * 1e-4, Lon), 3);
        b.advance(100).message(128259, Speeds, 4);
        b.advance(100).message(130306, TrueWind, 5);
        b.advance(100).message(128275, Log, 4);
        for (int d = 0; d < bursts.value(s); ++d)
            b.message(128267, depth, 35);
        b.advance(500);
    }
}

// Seconds with the system time alone: no position.
void silentSeconds(DatBuilder &b, int count)
{
    for (int s = 0; s < count; ++s) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(1000);
    }
}

// A stretch of a recording: seconds with positions, seconds without, or a
// pause without records.
struct Leg {
    enum Kind { Positions, Silent, Pause } kind;
    int seconds;
};
using Course = QList<Leg>;

void sail(DatBuilder &b, const Course &course)
{
    for (const Leg &leg : course) {
        if (leg.kind == Leg::Positions)
            seconds(b, leg.seconds);
        else if (leg.kind == Leg::Silent)
            silentSeconds(b, leg.seconds);
        else
            b.advance(leg.seconds * Second);
    }
}

// A template of `sets` rows per page whose macros sit in plain elements, so
// that the filled document reads back with a pattern.
QByteArray templateContent(int sets, const QByteArray &extra = QByteArray())
{
    QByteArray body = "<page><pn>XXPN</pn><date>XDATE</date><tz>XTIMEZONE</tz><rt>XRT</rt><emh>EMH</emh>"
                      "<etm>ETM</etm><tmh>TMH</tmh><dmh>DMH</dmh><dlog>XDLOG</dlog>"
                      + extra;
    const char *const rowMacros[] = {"H", "M", "X", "Y", "YK", "W", "Z", "ZK", "XSOG", "XSTW", "XWS", "XWD", "XLOG"};
    for (int r = 0; r < sets; ++r) {
        body += "<row>";
        for (const char *m : rowMacros)
            body += QByteArray("<c>") + m + "0123456789ABCDEFGHIJ"[r] + "</c>";
        body += "</row>";
    }
    body += "</page>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content><office:body>" + body
           + "</office:body></office:document-content>";
}

QString writeTemplate(const QTemporaryDir &dir, const QByteArray &content, const QString &name = "template.odt")
{
    ZipBuilder b;
    b.add(ZipBuilder::stored("mimetype", "application/vnd.oasis.opendocument.text"));
    b.add(ZipBuilder::deflated("content.xml", content));
    b.add(ZipBuilder::deflated("styles.xml", "<office:document-styles/>"));
    const QString path = dir.filePath(name);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(b.finish()) > 0 && f.flush() ? path : QString();
}

struct Page {
    QMap<QString, QString> fields;  // page macros by element
    QList<QStringList> rows;        // cells of each row
};

// The pages of a filled document made from templateContent().
QList<Page> readPages(const QString &odt)
{
    const QString text = documentContent(odt);
    QList<Page> pages;
    static const QRegularExpression pageRe("<page>(.*?)</page>");
    static const QRegularExpression fieldRe("<(pn|date|tz|rt|emh|etm|tmh|dmh|dlog)>([^<]*)</");
    static const QRegularExpression rowRe("<row>(.*?)</row>");
    static const QRegularExpression cellRe("<c>([^<]*)</c>");
    for (auto p = pageRe.globalMatch(text); p.hasNext();) {
        const QString pageText = p.next().captured(1);
        Page page;
        for (auto f = fieldRe.globalMatch(pageText); f.hasNext();) {
            const auto m = f.next();
            page.fields[m.captured(1)] = m.captured(2);
        }
        for (auto r = rowRe.globalMatch(pageText); r.hasNext();) {
            QStringList cells;
            for (auto c = cellRe.globalMatch(r.next().captured(1)); c.hasNext();)
                cells << c.next().captured(1);
            page.rows << cells;
        }
        pages << page;
    }
    return pages;
}

// "hh:mm" of each filled row, page by page.
QStringList rowTimes(const QList<Page> &pages)
{
    QStringList times;
    for (const Page &p : pages)
        for (const QStringList &row : p.rows)
            if (!row.value(0).isEmpty())
                times << row[0] + ":" + row[1];
    return times;
}

struct Run {
    std::unique_ptr<ConverterProbe> converter;
    std::unique_ptr<DialogStandIn> dialog;
    QString result() const { return converter->resultText; }
    QStringList errors() const { return dialog->errors; }
};

struct Options {
    qint64 intervalSec = 60;
    uint64_t bits = OptUnitMask;
    int timezoneMin = 0;
    QDateTime from, to;
};

Run convertBook(const QString &output, const QStringList &inputs, const QString &templatePath,
                const Options &o = Options(), const std::function<void(Converter &)> &prepare = {})
{
    Run run;
    run.converter = std::make_unique<ConverterProbe>(FileTypeLogBook, o.from, o.to, output, inputs,
                                                     int(o.intervalSec), o.bits, o.timezoneMin, templatePath, 0);
    run.dialog = std::make_unique<DialogStandIn>(*run.converter, Answer::No);
    if (prepare)
        prepare(*run.converter);
    runLikeDialog(*run.converter, *run.dialog);
    return run;
}

QString summary(qint64 pages, qint64 records, int numbers, const QString &output)
{
    return QString("%1 template(s) are filled by %2 records, %3 document pages are saved. Output file size is %4 bytes.")
        .arg(pages)
        .arg(records)
        .arg(numbers)
        .arg(QFileInfo(output).size());
}

const QString NoRecords = QStringLiteral("No records was added to log book, output file will be deleted.");

} // namespace

Q_DECLARE_METATYPE(Course)

class TestConverterBook : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pagesAndBlankRows();
    void intervalInWholeMinutes_data();
    void intervalInWholeMinutes();
    void midnightBreak_data();
    void midnightBreak();
    void rangeStartsInsideAFile();
    void rangeInsidePartialMinute_data();
    void rangeInsidePartialMinute();
    void rangedRows_data();
    void rangedRows();
    void rangeOnMovingClocks_data();
    void rangeOnMovingClocks();
    void twoFilesADayApart();
    void pauseInsideAFile();
    void pendingRowAtTheEnd();
    void stops_data();
    void stops();
    void noInputFiles();
    void templateUnitsOverrideTheWizard_data();
    void templateUnitsOverrideTheWizard();
    void engineHoursOfThePage();
    void engineHoursOfARangedPage();
    void gapCutByTheRecordLimit();
    void windowsCutByTheRecordLimit_data();
    void windowsCutByTheRecordLimit();
    void outputIsTheTemplate();
    void brokenTemplate();
    void contentFileFailsAtTheEnd();
    void toolsReadTheLogBook();
    void realRecordingWithTheDefaultTemplate();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString tmp;
    QByteArray oldTmpDir;
};

void TestConverterBook::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The run's temporary files go to a folder of the test's own, so what is
    // left behind shows.
    tmp = dir->filePath("tmp");
    QVERIFY(QDir().mkpath(tmp));
    oldTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toLocal8Bit());
}

void TestConverterBook::cleanup()
{
    qputenv("TMPDIR", oldTmpDir);
    if (!QTest::currentTestFailed())
        QCOMPARE(folderTree(tmp), QStringList());
    dir.reset();
}

void TestConverterBook::pagesAndBlankRows()
{
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 700); });
    const QString output = dir->filePath("book.odt");
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(5)));
    QCOMPARE(run.errors(), QStringList());
    QCOMPARE(run.result(), summary(3, 12, 3, output));
    QCOMPARE(run.dialog->progress.first(), 1);
    QCOMPARE(run.dialog->progress.last(), 100);

    const QList<Page> pages = readPages(output);
    QCOMPARE(pages.size(), 3);
    QCOMPARE(rowTimes(pages), (QStringList{"06:00", "06:01", "06:02", "06:03", "06:04", "06:05", "06:06", "06:07",
                                           "06:08", "06:09", "06:10", "06:11"}));
    // The last page: two rows, three blank ones.
    QCOMPARE(pages[2].rows.size(), 5);
    for (int r = 2; r < 5; ++r)
        QCOMPARE(pages[2].rows[r], QStringList(QVector<QString>(13).toList()));
    QCOMPARE(pages[0].fields["pn"], QString("1"));
    QCOMPARE(pages[2].fields["pn"], QString("3"));
    QCOMPARE(pages[0].fields["date"], QString("2021-07-01"));
    QCOMPARE(pages[0].fields["tz"], QString("GMT"));
    QCOMPARE(pages[0].fields["rt"], QString("06:04"));
    QCOMPARE(pages[2].fields["rt"], QString("06:11"));
    // 50.1 N 1.5 W: no hemisphere.
    QCOMPARE(pages[0].rows[0].mid(2, 6), (QStringList{"50", "06", "000", "001", "30", "000"}));
}

void TestConverterBook::intervalInWholeMinutes_data()
{
    QTest::addColumn<int>("intervalSec");
    QTest::addColumn<QStringList>("times");
    QTest::newRow("30 s") << 30 << QStringList{"06:00", "06:01", "06:02", "06:03"};
    QTest::newRow("90 s") << 90 << QStringList{"06:00", "06:01", "06:02", "06:03"};
    QTest::newRow("120 s") << 120 << QStringList{"06:00", "06:02"};
}

void TestConverterBook::intervalInWholeMinutes()
{
    QFETCH(int, intervalSec);
    QFETCH(QStringList, times);
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 220); });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.intervalSec = intervalSec;
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(10)), o);
    QCOMPARE(run.errors(), QStringList());
    QCOMPARE(rowTimes(readPages(output)).join(' '), times.join(' '));
}

void TestConverterBook::midnightBreak_data()
{
    QTest::addColumn<bool>("newPage");
    QTest::addColumn<bool>("gapAtMidnight");
    QTest::addColumn<int>("pages");
    QTest::newRow("without the option") << false << false << 1;
    QTest::newRow("with the option") << true << false << 2;
    // The row at midnight has no position; the next row still starts the new day.
    QTest::newRow("no position at midnight") << true << true << 2;
}

void TestConverterBook::midnightBreak()
{
    QFETCH(bool, newPage);
    QFETCH(bool, gapAtMidnight);
    QFETCH(int, pages);
    // Midnight at UTC+3 is 21:00 UTC. Rows every 10 minutes from 20:40.
    const qint64 start = T0 + 14 * Hour + 39 * Minute + 40 * Second;
    const QString input = recording(*dir, "a.DAT", start, [gapAtMidnight](DatBuilder &b) {
        seconds(b, 19 * 60 + 50);
        if (gapAtMidnight)
            silentSeconds(b, 31);
        else
            seconds(b, 31);
        seconds(b, 10 * 60 + 20);
    });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.intervalSec = 600;
    o.timezoneMin = 180;
    o.bits = OptUnitMask | (newPage ? uint64_t(OptNewPageAtMidnight) : 0);
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(5)), o);
    QCOMPARE(run.errors(), QStringList());
    const QList<Page> got = readPages(output);
    QCOMPARE(got.size(), pages);
    const QStringList times = gapAtMidnight ? QStringList{"23:40", "23:50", "00:10"}
                                            : QStringList{"23:40", "23:50", "00:00", "00:10"};
    QCOMPARE(rowTimes(got).join(' '), times.join(' '));
    QCOMPARE(got[0].fields["tz"], QString("GMT+03"));
    QCOMPARE(got[0].fields["date"], QString("2021-07-01"));
    if (pages == 2)
        QCOMPARE(got[1].fields["date"], QString("2021-07-02"));
}

void TestConverterBook::rangeStartsInsideAFile()
{
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 40 * 60); });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.intervalSec = 600;
    o.from = utc(T0 + 7 * Minute);
    o.to = utc(T0 + Day);
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(10)), o);
    QCOMPARE(run.errors(), QStringList());
    // The first row at the range start, the others every interval after it;
    // the last from the three minutes the file holds after 06:37.
    QCOMPARE(rowTimes(readPages(output)).join(' '), QStringList({"06:07", "06:17", "06:27", "06:37", "06:47"}).join(' '));
}

void TestConverterBook::rangeOnMovingClocks_data()
{
    // The rows are those of the whole log book: their time keeps the
    // recorder's pace and follows the messages' clock where it jumps ahead.
    // A range picks the rows whose time lies in it; one in the time a jump
    // skipped holds none.
    using namespace movingclocks;
    QTest::addColumn<Clock>("clock");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QString>("rows");
    QTest::newRow("jump, the minute after it") << Clock::Jump << at(12, 31, 40) << at(12, 32, 40) << "12:32";
    QTest::newRow("jump, the last minute") << Clock::Jump << at(12, 35, 30) << at(12, 36, 40) << "12:35 12:36";
    QTest::newRow("summer time, the hour skipped") << Clock::Dst << at(14, 31) << at(15, 30) << "";
}

void TestConverterBook::rangeOnMovingClocks()
{
    QFETCH(movingclocks::Clock, clock);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QString, rows);
    const QString input = dir->filePath("clock.DAT");
    QVERIFY(writeFile(input, movingclocks::recording(clock)));
    const QString output = dir->filePath("book.odt");
    Options o;
    o.from = from;
    o.to = to;
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(10)), o);
    if (rows.isEmpty()) {
        QCOMPARE(run.errors(), QStringList{NoRecords});
        return;
    }
    QCOMPARE(run.errors(), QStringList());
    QCOMPARE(rowTimes(readPages(output)).join(' '), rows);
}

void TestConverterBook::rangeInsidePartialMinute_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<QString>("row");
    // 06:00:40 to 06:03:50, a range in the ten seconds after its last whole minute.
    QTest::newRow("last") << 40 * Second << 190 << 3 * Minute + 10 * Second << "06:03";
    // 06:00:15 to 06:02:10, a range in the ten seconds of its first 20 s row
    // window's end, before its first whole minute ends.
    QTest::newRow("first") << 15 * Second << 115 << 30 * Second << "06:00";
}

void TestConverterBook::rangeInsidePartialMinute()
{
    QFETCH(qint64, start);
    QFETCH(int, length);
    QFETCH(qint64, from);
    QFETCH(QString, row);
    const QString input = recording(*dir, "a.DAT", T0 + start, [length](DatBuilder &b) { seconds(b, length); });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.from = utc(T0 + from);
    o.to = utc(T0 + from + 10 * Second);
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(10)), o);
    QCOMPARE(run.errors(), QStringList());
    // The one row time in the range.
    QCOMPARE(rowTimes(readPages(output)), QStringList{row});
}

void TestConverterBook::rangedRows_data()
{
    QTest::addColumn<qint64>("start");  // offsets from T0
    QTest::addColumn<Course>("course");
    QTest::addColumn<qint64>("intervalSec");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("rows");
    // The range starts at the first row time, 06:00:50, whose window holds
    // no position: the rows begin 20 s later and go on every interval from
    // there, not from the range's start.
    QTest::newRow("from the first row time, without a position")
        << 30 * Second << Course{{Leg::Silent, 20}, {Leg::Positions, 200}} << qint64(60) << 50 * Second
        << Hour << "06:01 06:02 06:03";
    // Rows begin at 06:00:20, before the range, and go on every five
    // minutes on its phase; after a pause of an hour they go on by whole
    // intervals, not by 20 s as before the first row.
    QTest::newRow("a pause after rows began before the range")
        << qint64(0) << Course{{Leg::Positions, 600}, {Leg::Pause, 3600}, {Leg::Positions, 900}} << qint64(300)
        << Hour << 2 * Hour << "07:15 07:20";
}

void TestConverterBook::rangedRows()
{
    QFETCH(qint64, start);
    QFETCH(Course, course);
    QFETCH(qint64, intervalSec);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, rows);
    const QString input = recording(*dir, "a.DAT", T0 + start, [&course](DatBuilder &b) { sail(b, course); });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.intervalSec = intervalSec;
    o.from = utc(T0 + from);
    o.to = utc(T0 + to);
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(10)), o);
    QCOMPARE(run.errors(), QStringList());
    QCOMPARE(rowTimes(readPages(output)).join(' '), rows);
}

void TestConverterBook::twoFilesADayApart()
{
    const QString a = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 200); });
    const QString b = recording(*dir, "b.DAT", T0 + Day + 90 * Second, [](DatBuilder &d) { seconds(d, 200); });
    const QString output = dir->filePath("book.odt");
    const Run run = convertBook(output, {a, b}, writeTemplate(*dir, templateContent(10)));
    QCOMPARE(run.errors(), QStringList());
    // No rows for the day between; the second file's rows keep the first's phase.
    QCOMPARE(rowTimes(readPages(output)).join(' '), QStringList({"06:00", "06:01", "06:02", "06:02", "06:03", "06:04"}).join(' '));
    QCOMPARE(run.result(), summary(1, 6, 1, output));
}

void TestConverterBook::pauseInsideAFile()
{
    // Two hours without records inside one file; positions tell the parts apart.
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 150, 50.1);
        b.advance(2 * Hour);
        seconds(b, 150, 51.2);
    });
    const QString output = dir->filePath("book.odt");
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(10)));
    QCOMPARE(run.errors(), QStringList());
    const QList<Page> pages = readPages(output);
    QStringList times;
    for (const QStringList &row : pages.value(0).rows) {
        if (row.value(0).isEmpty())
            continue;
        times << row[0] + ":" + row[1] + " " + row[2];
    }
    // After the pause the rows carry the time of their data, on the same grid.
    QCOMPARE(times.join(QLatin1String(" | ")),
             QStringList({"06:00 50", "06:01 50", "06:02 50", "08:03 51", "08:04 51"}).join(QLatin1String(" | ")));
}

void TestConverterBook::pendingRowAtTheEnd()
{
    // Rows every 10 minutes; the file ends 3 minutes into a gap window that
    // had positions: one more row at the next row time.
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 13 * 60 + 40); });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.intervalSec = 600;
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(5)), o);
    QCOMPARE(run.errors(), QStringList());
    QCOMPARE(rowTimes(readPages(output)).join(' '), QStringList({"06:00", "06:10", "06:20"}).join(' '));
    QCOMPARE(run.result(), summary(1, 3, 1, output));
}

void TestConverterBook::stops_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("before the first row") << 1 << QStringList{NoRecords};
    QTest::newRow("after some rows") << 50 << QStringList();
}

void TestConverterBook::stops()
{
    QFETCH(int, stopAt);
    QFETCH(QStringList, errors);
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 30 * 60); });
    const QString output = dir->filePath("book.odt");
    QList<int> seen;
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(5)), Options(),
                                [stopAt, &seen](Converter &c) {
                                    stopAtProgress(c, [stopAt](int v) { return v >= stopAt; }, seen);
                                });
    QCOMPARE(run.errors(), errors);
    QCOMPARE(run.result(), QString());
    QVERIFY(!QFileInfo::exists(output));
    // The temporary content file is gone too (checked in cleanup).
}

void TestConverterBook::noInputFiles()
{
    const QString output = dir->filePath("book.odt");
    const Run run = convertBook(output, {}, writeTemplate(*dir, templateContent(5)));
    QCOMPARE(run.errors(), QStringList{NoRecords});
    QVERIFY(run.dialog->progress.isEmpty());
    QVERIFY(!QFileInfo::exists(output));
}

void TestConverterBook::templateUnitsOverrideTheWizard_data()
{
    QTest::addColumn<QByteArray>("unitsMacro");
    QTest::addColumn<quint64>("bits");
    QTest::addColumn<QStringList>("values");  // XSOG, XSTW, XWS, XWD, XLOG
    QTest::newRow("template: knots, nautical miles") << QByteArray("<u>XX:KMN</u>") << quint64(0)
                                                     << QStringList{"5.8", "4.9", "9.7", "57", "2"};
    QTest::newRow("template: metres per second, km") << QByteArray("<u>XX:MMK</u>") << quint64(OptUnitMask)
                                                     << QStringList{"3.0", "2.5", "5.0", "57", "4"};
    QTest::newRow("wizard: knots, nautical miles") << QByteArray() << quint64(OptKnots | OptNauticalMiles)
                                                   << QStringList{"5.8", "4.9", "9.7", "57", "2"};
    QTest::newRow("wizard: mph is no log book unit") << QByteArray() << quint64(OptMph)
                                                     << QStringList{"3.0", "2.5", "5.0", "57", "4"};
}

void TestConverterBook::templateUnitsOverrideTheWizard()
{
    QFETCH(QByteArray, unitsMacro);
    QFETCH(quint64, bits);
    QFETCH(QStringList, values);
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 90); });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.bits = bits;
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(5, unitsMacro)), o);
    QCOMPARE(run.errors(), QStringList());
    const QList<Page> pages = readPages(output);
    QVERIFY(!pages.isEmpty());
    QCOMPARE(pages[0].rows[0].mid(8, 5).join(' '), values.join(' '));
}

void TestConverterBook::engineHoursOfThePage()
{
    // Engine hours in the gap windows before the second and the third row.
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 40);
        b.message(127489, engineHours(1234 * 60), 6);
        seconds(b, 60);
        b.message(127489, engineHours(1359 * 60), 6);
        seconds(b, 70);
    });
    const QString output = dir->filePath("book.odt");
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(5)));
    QCOMPARE(run.errors(), QStringList());
    const QList<Page> pages = readPages(output);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(rowTimes(pages), (QStringList{"06:00", "06:01", "06:02"}));
    QCOMPARE(pages[0].fields["emh"], QString("20"));
    QCOMPARE(pages[0].fields["etm"], QString("06:00"));
    QCOMPARE(pages[0].fields["tmh"], QString("22"));
    QCOMPARE(pages[0].fields["dmh"], QString("02:05"));
}

void TestConverterBook::engineHoursOfARangedPage()
{
    // The range begins with the third row: the day's motor time counts from
    // the motor hours known at its first row, not from a reading long before
    // it, which a recording split elsewhere would not even hold.
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 40);
        for (int minutes : {1000, 1234, 1359, 1400}) {
            b.message(127489, engineHours(uint32_t(minutes) * 60), 6);
            seconds(b, 60);
        }
        seconds(b, 10);
    });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.from = utc(T0 + 2 * Minute + 20 * Second);
    o.to = utc(T0 + Day);
    const Run run = convertBook(output, {input}, writeTemplate(*dir, templateContent(5)), o);
    QCOMPARE(run.errors(), QStringList());
    const QList<Page> pages = readPages(output);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(rowTimes(pages), (QStringList{"06:02", "06:03", "06:04"}));
    QCOMPARE(pages[0].fields["tmh"], QString("23"));
    QCOMPARE(pages[0].fields["dmh"], QString("02:46"));
}

void TestConverterBook::gapCutByTheRecordLimit()
{
    // The windows between rows hold more records than a window may: each
    // goes on to its end all the same, and the rows are those without the
    // limit.
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 300);
        b.message(127489, engineHours(1234 * 60), 6);
        seconds(b, 300);
    });
    const QString output = dir->filePath("book.odt");
    const QString templatePath = writeTemplate(*dir, templateContent(5));
    Options o;
    o.intervalSec = 120;
    const Run whole = convertBook(output, {input}, templatePath, o);
    QCOMPARE(whole.errors(), QStringList());
    const QString expected = documentContent(output);
    QCOMPARE(rowTimes(readPages(output)), (QStringList{"06:00", "06:02", "06:04", "06:06", "06:08"}));
    QVERIFY(QFile::remove(output));
    {
        const RecordLimit limit(150);
        const Run cut = convertBook(output, {input}, templatePath, o);
        QCOMPARE(cut.errors(), QStringList());
    }
    QCOMPARE(documentContent(output), expected);
}

void TestConverterBook::windowsCutByTheRecordLimit_data()
{
    QTest::addColumn<qint64>("intervalSec");
    QTest::addColumn<int>("length");           // seconds from T0
    QTest::addColumn<Bursts>("bursts");        // see movingSeconds()
    QTest::addColumn<int>("limit");            // records a window may read at once
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("cutRows");   // rows whose own window the limit cuts

    // Seconds of five records: every 40-second gap window is cut, and so
    // is the row window to 06:02:20, 15.5 s in; it fills its row from what
    // it read up to there.
    QTest::newRow("a row window") << qint64(60) << 330 << Bursts{{135, 80}} << 150
                                  << QStringList{"06:00", "06:01", "06:02", "06:03", "06:04", "06:05"}
                                  << QStringList{"06:02"};
    // The file ends 29.5 s after the cut of the gap window to 06:05:00: as
    // a whole that window held more than two minutes, and gives the row.
    QTest::newRow("the end of the file") << qint64(300) << 250 << Bursts() << 1000
                                         << QStringList{"06:00", "06:05"} << QStringList();
    // The file ends 110 s after the cut of the row window to 06:05:20, in
    // the gap window that goes on from there: no row, as without the limit.
    QTest::newRow("the end of the file after a cut row")
        << qint64(300) << 426 << Bursts{{315, 80}} << 150 << QStringList{"06:00", "06:05"} << QStringList{"06:05"};
}

void TestConverterBook::windowsCutByTheRecordLimit()
{
    // Every row whose own window the limit does not cut is the row without
    // the limit: the row windows stay on the grid.
    QFETCH(qint64, intervalSec);
    QFETCH(int, length);
    QFETCH(Bursts, bursts);
    QFETCH(int, limit);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, cutRows);
    const QString input = recording(*dir, "a.DAT", T0, [&](DatBuilder &b) { movingSeconds(b, length, bursts); });
    const QString output = dir->filePath("book.odt");
    const QString templatePath = writeTemplate(*dir, templateContent(10));
    Options o;
    o.intervalSec = intervalSec;
    const Run whole = convertBook(output, {input}, templatePath, o);
    QCOMPARE(whole.errors(), QStringList());
    const QList<Page> expected = readPages(output);
    QCOMPARE(rowTimes(expected), rows);
    QVERIFY(QFile::remove(output));
    {
        const RecordLimit recordLimit(limit);
        const Run cut = convertBook(output, {input}, templatePath, o);
        QCOMPARE(cut.errors(), QStringList());
    }
    const QList<Page> got = readPages(output);
    QCOMPARE(rowTimes(got), rows);
    for (int r = 0; r < rows.size(); ++r) {
        // A cut row window's row holds what it read up to the cut: an
        // earlier position.
        if (cutRows.contains(rows[r]))
            QVERIFY(got[0].rows[r] != expected[0].rows[r]);
        else
            QCOMPARE(got[0].rows[r], expected[0].rows[r]);
    }
}

void TestConverterBook::outputIsTheTemplate()
{
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 90); });
    const QString templatePath = writeTemplate(*dir, templateContent(5));
    const QByteArray before = [&] {
        QFile f(templatePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Through a second name of the same file.
    const QString link = dir->filePath("link.odt");
    QVERIFY(QFile::link(templatePath, link));
    const Run run = convertBook(link, {input}, templatePath);
    QCOMPARE(run.errors(), QStringList{"Unable to open output file:\r\n" + link});
    QVERIFY(run.dialog->progress.isEmpty());
    QFile f(templatePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestConverterBook::brokenTemplate()
{
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 90); });
    const QString missing = dir->filePath("missing.odt");
    const QString output = dir->filePath("book.odt");
    const Run run = convertBook(output, {input}, missing);
    QCOMPARE(run.errors(), QStringList{"Unable to open template file:\r\n\r\n" + missing});
    QVERIFY(run.dialog->progress.isEmpty());
    QVERIFY(!QFileInfo::exists(output));
}

void TestConverterBook::contentFileFailsAtTheEnd()
{
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) { seconds(b, 200); });
    const QString templatePath = writeTemplate(*dir, templateContent(5));
    const QString output = dir->filePath("book.odt");
    const QByteArray previous = "the previous log book";
    {
        QFile f(output);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(previous) == previous.size());
    }
    Run run;
    {
        // The content file is a few kilobytes held back by its buffer until
        // the end: only the last flush meets the limit.
        FileSizeLimit limit(600);
        QVERIFY(limit.active());
        run = convertBook(output, {input}, templatePath);
    }
    QCOMPARE(run.errors(), QStringList{"Error writing to temporary file (3)."});
    QCOMPARE(run.result(), QString());
    QFile f(output);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), previous);
}

void TestConverterBook::toolsReadTheLogBook()
{
    const QString input = recording(*dir, "a.DAT", T0, [](DatBuilder &b) {
        seconds(b, 40);
        b.message(127489, engineHours(1234 * 60), 6);
        seconds(b, 130);
    });
    const QString output = dir->filePath("book.odt");
    Options o;
    o.timezoneMin = 120;
    const Run run = convertBook(output, {input}, DefaultTemplate, o);
    QCOMPARE(run.errors(), QStringList());
    QCOMPARE(run.result(), summary(1, 3, 1, output));

    PLIX_REQUIRE_TOOL(unzip, "unzip");
    const ToolRun test = runTool(unzip, {"-t", output});
    QVERIFY2(test.ok(), test.out.constData());
    PLIX_REQUIRE_TOOL(python, "python3");
    const ToolRun zipfile = runPython(python,
                                      "import sys, zipfile\n"
                                      "z = zipfile.ZipFile(sys.argv[1])\n"
                                      "assert z.testzip() is None\n"
                                      "print(z.comment.decode('latin-1'))\n",
                                      {output});
    QVERIFY2(zipfile.ok(), zipfile.err.constData());
    QVERIFY(zipfile.out.startsWith("This archive has been created using PLIX Converter ("));

    PLIX_REQUIRE_ODFPY();
    QStringList paragraphs;
    QString error;
    QVERIFY2(odfParagraphs(output, paragraphs, error), qPrintable(error));
    for (const char *value : {"2021-07-01", "Thursday", "GMT+02", "08", "50", "001", "5.8", "9.7", "20"})
        QVERIFY2(paragraphs.contains(QLatin1String(value)), value);
    QVERIFY(!paragraphs.contains(QStringLiteral("XDATE")));
    QVERIFY(!paragraphs.contains(QStringLiteral("H0")));

    PLIX_REQUIRE_OFFICE();
    QStringList pages;
    QVERIFY2(printedPages(output, dir->filePath("print"), pages, error), qPrintable(error));
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    // Date, weekday, zone; a row 08:00 at 50 06.000 / 001 30.000; speeds, wind,
    // log; motor hours.
    for (const char *value : {"2021-07-01", "Thursday", "GMT+02", "08:02", "5.8", "4.9", "9.7"})
        QVERIFY2(page.contains(QLatin1String(value)), value);
    static const QRegularExpression row("08\\s+00\\s+50\\s+06\\s+000\\s+001\\s+30\\s+000");
    QVERIFY2(page.contains(row), qPrintable(page));
    QVERIFY(!page.contains(QLatin1String("XDATE")));
    QVERIFY(!page.contains(QLatin1String("XAUL")));
}

void TestConverterBook::realRecordingWithTheDefaultTemplate()
{
    PLIX_REQUIRE_SHARED(input, "data/dirona.DAT");
    const QString output = dir->filePath("dirona.odt");
    const Run run = convertBook(output, {input}, DefaultTemplate);
    QCOMPARE(run.errors(), QStringList());
    QVERIFY2(run.result().startsWith("1 template(s) are filled by 1 records, 1 document pages are saved."),
             qPrintable(run.result()));
    PLIX_REQUIRE_OFFICE();
    QStringList pages;
    QString error;
    QVERIFY2(printedPages(output, dir->filePath("print"), pages, error), qPrintable(error));
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages.first().contains(QLatin1String("2016-02-28")), qPrintable(pages.first()));
    QVERIFY(pages.first().contains(QLatin1String("19:57")));
}

QTEST_GUILESS_MAIN(TestConverterBook)
#include "tst_converter_book.moc"
