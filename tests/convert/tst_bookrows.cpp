// Log book rows and page totals: the reader's point in, the page's cells out.

#include "booktest.h"
#include "bookmacros.h"
#include "bookvalues.h"
#include "logreader.h"
#include "optionmask.h"
#include "statrecord.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <vector>

namespace {
// The 24 row macro names, each placed in a cell by pageBody and checked by emptyRows.
const char *const RowNames[] = {"H", "M", "X", "Y", "YK", "W", "Z", "ZK", "XCOG", "XHG", "XSOG", "XSTW",
                                "XRPM", "XLOG", "XWD", "XWT", "XWS", "XWA", "XWK", "XHP", "XHI", "XHO", "XAUF", "XAUL"};
// The 17 page macro names, each given a cell of its own.
const char *const PageNames[] = {"XXPN", "XDATE", "XTIMEZONE", "XDOFWEEK", "XRT", "XBAT1", "XBAT2", "XDLOG", "XDRUN",
                                 "XCRUN", "TWF1", "TWF2", "TFUE", "EMH", "ETM", "TMH", "DMH"};

// Every row macro of rows 0 and 1 and every page macro, each in a cell named
// after it; XXPN twice, and row 2's hour beyond the two rows.
QString pageBody()
{
    // The name also sits in the cell's n attribute. A quote comes before it there, not '>', so it
    // is no tag and stays as the key after filling.
    QString body;
    for (const char *name : PageNames)
        body += QStringLiteral("<c n=\"%1\">%1</c>").arg(QLatin1String(name));
    // A second XXPN under its own cell name, so both page numbers can be read apart.
    body += QStringLiteral("<c n=\"XXPN2\">XXPN</c>");
    for (int row = 0; row < 2; ++row)
        for (const char *name : RowNames)
            body += QStringLiteral("<c n=\"%1%2\">%1%2</c>").arg(QLatin1String(name)).arg(row);
    // Row 2 is beyond the two macro sets, so this cell must keep its text.
    body += QStringLiteral("<c n=\"H2\">H2</c>");
    return body;
}

// Reads every cell into a name → content map. [^<]* stops at the first '<'. An unfilled cell keeps
// its macro name as content, for example "XCOG1".
QMap<QString, QString> cells(const QString &page)
{
    QMap<QString, QString> out;
    // Static, so the pattern is built once for all calls.
    static const QRegularExpression cell(QStringLiteral("<c n=\"([^\"]+)\">([^<]*)</c>"));
    auto it = cell.globalMatch(page);
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    // All test times are UTC; each zone shift is done by the code under test.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A point with a position and nothing else.
void clearPoint(LogReader &r)
{
    // Starts from the reader's reset state and sets only a position. Each test sets the values it
    // needs on top of that.
    r.ResetVars();
    r.lat = 50.5;
    r.lon = -1.25;
}

// Sets the median and its valid flag.
void setMedian(double *stat, bool *valid, double v)
{
    stat[StatMedian] = v;
    *valid = true;
}

// Sets the at-point value and its valid flag.
void setAtPoint(double *stat, bool *valid, double v)
{
    stat[StatAtPoint] = v;
    *valid = true;
}

// Engine 0's minimum reading in minutes, its valid flag, and its time in UTC epoch seconds.
void engineHours(LogReader &r, int minutes, const QDateTime &at)
{
    r.engineHours[0][StatMin] = minutes;
    r.engineHoursValid[0] = true;
    r.engineHoursTime[0] = at.toSecsSinceEpoch();
}

// A probe holding the cell body and two macro sets, a page on its template, and a reader with a
// position. A test sets reader fields, calls fill once per row and finish once per page.
struct Fixture {
    BookProbe c;
    LogReader reader{0, QStringLiteral("/nonexistent/filters.ini")};
    std::unique_ptr<BookPage> page;

    explicit Fixture(uint64_t options = 0, int timezone = 0)
    {
        c.optionBits = options;
        c.timezoneMin = timezone;
        c.templateBody = pageBody();
        c.macroSets = 2;
        // resetLogBookPages runs only after the body and macroSets are set. The page is then made
        // on c.pageTemplate.
        c.resetLogBookPages();
        page = std::make_unique<BookPage>(&c.pageTemplate);
        clearPoint(reader);
    }
    void fill(int row, const QDateTime &t, const std::vector<uint32_t> &files = {},
              const std::vector<uint16_t> &infos = {})
    {
        // The pending audio notes are passed as a count and two arrays. On failure, QVERIFY
        // returns only from fill; the test runs on but is marked failed.
        QVERIFY(c.replace(row, page.get(), &reader, t, int(files.size()), files.data(), infos.data()));
    }
    QMap<QString, QString> finish()
    {
        // Page totals are set first, and then the whole page is read back as cells.
        c.setPageTotals(page.get());
        return cells(page->toString());
    }
};
} // namespace

class TestBookRows : public QObject
{
    Q_OBJECT
private slots:
    void rowValues_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("expected");
        // Positions: no hemisphere is written; thousandths counted exactly.
        QTest::newRow("33.8688 S: degrees") << 0 << "X0" << "33";
        QTest::newRow("33.8688 S: minutes") << 0 << "Y0" << "52";
        QTest::newRow("33.8688 S: thousandths") << 0 << "YK0" << "128";
        // 0.2093 * 60 = 12.558 gives minutes 12 and thousandths 558.
        QTest::newRow("151.2093 E: degrees") << 0 << "W0" << "151";
        QTest::newRow("151.2093 E: minutes") << 0 << "Z0" << "12";
        QTest::newRow("151.2093 E: thousandths") << 0 << "ZK0" << "558";
        // Integer positions times 1e-7: 10.00005 degrees has 0.003 minutes. Latitude degrees take
        // two digits and longitude degrees three, as 001 for 1.5 W.
        QTest::newRow("raw 100000500 N: degrees") << 1 << "X0" << "10";
        QTest::newRow("raw 100000500 N: minutes") << 1 << "Y0" << "00";
        QTest::newRow("raw 100000500 N: thousandths") << 1 << "YK0" << "003";
        QTest::newRow("1.5 W: degrees") << 1 << "W0" << "001";
        QTest::newRow("1.5 W: minutes") << 1 << "Z0" << "30";
        QTest::newRow("1.5 W: thousandths") << 1 << "ZK0" << "000";
        // Apparent wind only.
        QTest::newRow("apparent only: AWA") << 2 << "XWA0" << "42";
        QTest::newRow("apparent only: AWS in m/s") << 2 << "XWK0" << "5";
        // A cell with no value gets a single blank.
        QTest::newRow("apparent only: TWS") << 2 << "XWS0" << " ";
        QTest::newRow("apparent only: TWD") << 2 << "XWD0" << " ";
        QTest::newRow("apparent only: TWA") << 2 << "XWT0" << " ";
        // Speeds and distances by unit.
        QTest::newRow("knots: SOG") << 3 << "XSOG0" << "9.7";
        QTest::newRow("knots: STW") << 3 << "XSTW0" << "3.9";
        QTest::newRow("knots: TWS") << 3 << "XWS0" << "19.4";
        QTest::newRow("knots: AWS stays m/s") << 3 << "XWK0" << "10";
        // A log of 1000 is written as is in nautical miles, and as 1000 * 1.852 = 1852 in
        // kilometres.
        QTest::newRow("nautical miles: log") << 3 << "XLOG0" << "1000";
        QTest::newRow("m/s: SOG") << 4 << "XSOG0" << "5.0";
        QTest::newRow("m/s: STW") << 4 << "XSTW0" << "2.0";
        QTest::newRow("m/s: TWS") << 4 << "XWS0" << "10.0";
        QTest::newRow("kilometres: log") << 4 << "XLOG0" << "1852";
        // The rest of the row.
        QTest::newRow("COG") << 4 << "XCOG0" << "271";
        QTest::newRow("heading") << 4 << "XHG0" << "268";
        QTest::newRow("TWD") << 4 << "XWD0" << "190";
        QTest::newRow("TWA") << 4 << "XWT0" << "80";
        QTest::newRow("RPM") << 4 << "XRPM0" << "1850";
        QTest::newRow("pressure") << 4 << "XHP0" << "1013";
        QTest::newRow("humidity inside") << 4 << "XHI0" << "55";
        QTest::newRow("humidity outside") << 4 << "XHO0" << "81";
        // A point with only a position.
        for (const char *name : {"XCOG0", "XHG0", "XSOG0", "XSTW0", "XRPM0", "XLOG0", "XWD0", "XWT0", "XWS0",
                                 "XWA0", "XWK0", "XHP0", "XHI0", "XHO0", "XAUF0", "XAUL0"})
            QTest::newRow(qPrintable(QStringLiteral("no value: %1").arg(QLatin1String(name)))) << 5 << name << " ";
        // Row 1 is not touched by row 0, and the row beyond the macro sets never.
        QTest::newRow("row 1 untouched") << 4 << "XCOG1" << "XCOG1";
        QTest::newRow("row beyond the sets") << 4 << "H2" << "H2";
    }

    void rowValues()
    {
        QFETCH(int, setup);
        QFETCH(QString, cell);
        QFETCH(QString, expected);
        // Only setup 3 uses knots and nautical miles; every other setup uses the default units.
        const bool knots = setup == 3;
        Fixture f(knots ? OptKnots | OptNauticalMiles : 0);
        LogReader &r = f.reader;
        switch (setup) {
        case 0:
            r.lat = -33.8688;
            r.lon = 151.2093;
            break;
        case 1:
            r.lat = 100000500 * 1e-7;
            r.lon = -15000000 * 1e-7;
            break;
        case 2:
            setMedian(r.awa, &r.apparentWindValid, 42);
            r.aws[StatMedian] = 5.14;
            break;
        default:
            // Setup 5 keeps the bare position from the fixture.
            if (setup == 5)
                break;
            setMedian(r.sog, &r.sogValid, 5);
            setMedian(r.stw, &r.stwValid, 2);
            setMedian(r.tws, &r.trueWindValid, 10);
            r.twd[StatMedian] = 190;
            setMedian(r.twa, &r.twaValid, 80);
            setMedian(r.aws, &r.apparentWindValid, 10);
            r.awa[StatMedian] = 30;
            setAtPoint(r.logTotal, &r.logValid, 1000);
            setMedian(r.cog, &r.cogValid, 271);
            setMedian(r.heading, &r.headingValid, 268);
            setMedian(r.engineRpm[0], &r.engineRpmValid[0], 1850);
            setAtPoint(r.atmPressure, &r.atmPressureValid, 1013.2);
            setAtPoint(r.humidityInside, &r.humidityInsideValid, 55);
            setAtPoint(r.humidityOutside, &r.humidityOutsideValid, 81);
            break;
        }
        // One row at a fixed time. No page totals are set; only the row's cells are read.
        f.fill(0, utc(2021, 7, 1, 10, 0));
        QCOMPARE(cells(f.page->toString()).value(cell), expected);
    }

    void timeAndZone_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("zoneText");
        // zone is minutes east of UTC: 09:05 UTC with +330 gives 14:35. A whole-hour zone is
        // written without minutes, as GMT+02, and a zero zone as plain GMT.
        QTest::newRow("GMT") << 0 << utc(2021, 7, 1, 9, 5) << "09" << "05" << "2021-07-01" << 4 << "GMT";
        QTest::newRow("GMT+05:30") << 330 << utc(2021, 7, 1, 9, 5) << "14" << "35" << "2021-07-01" << 4
                                   << "GMT+05:30";
        // -30 at 00:10 UTC goes back to 23:40 on the day before, so the date and weekday change
        // too. The sign stays even with zero hours.
        QTest::newRow("GMT-00:30") << -30 << utc(2021, 7, 1, 0, 10) << "23" << "40" << "2021-06-30" << 3
                                   << "GMT-00:30";
        QTest::newRow("GMT-01:30") << -90 << utc(2021, 7, 1, 12, 0) << "10" << "30" << "2021-07-01" << 4
                                   << "GMT-01:30";
        // 23:59:40 plus two hours is 01:59:40 on the next day. The seconds are dropped, not
        // rounded, so the minute is 59.
        QTest::newRow("23:59:40 UTC, GMT+02: the next day") << 120 << utc(2021, 7, 1, 23, 59, 40) << "01" << "59"
                                                            << "2021-07-02" << 5 << "GMT+02";
        // One hour past a year's last evening changes the date, the year and the weekday at once.
        // Weekday 7 is Sunday.
        QTest::newRow("new year, Sunday") << 60 << utc(2022, 12, 31, 23, 30) << "00" << "30" << "2023-01-01" << 7
                                          << "GMT+01";
    }

    void timeAndZone()
    {
        QFETCH(int, zone);
        QFETCH(QDateTime, time);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, date);
        QFETCH(int, weekday);
        QFETCH(QString, zoneText);
        Fixture f(0, zone);
        f.fill(0, time);
        const auto page = f.finish();
        QCOMPARE(page.value("H0"), hour);
        QCOMPARE(page.value("M0"), minute);
        QCOMPARE(page.value("XDATE"), date);
        // The weekday column uses QLocale day numbers, 1 for Monday through 7 for Sunday.
        QCOMPARE(page.value("XDOFWEEK"), QLocale().dayName(weekday, QLocale::LongFormat));
        QCOMPARE(page.value("XTIMEZONE"), zoneText);
        // XRT is the page's recording time, taken from the row's hour and minute.
        QCOMPARE(page.value("XRT"), hour + ":" + minute);
        // pageStartTime is kept in zone-shifted seconds: with +05:30 it is 330 * 60 = 19800
        // seconds past the UTC time.
        QCOMPARE(f.c.pageStartTime, time.toSecsSinceEpoch() + zone * 60);
    }

    void audioNotes_data()
    {
        QTest::addColumn<QVector<uint>>("pendingFiles");
        QTest::addColumn<QVector<uint>>("pendingInfos");
        QTest::addColumn<QVector<uint>>("windowFiles");
        QTest::addColumn<QVector<uint>>("windowInfos");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // With no note, both cells are a single blank.
        QTest::newRow("none") << QVector<uint>{} << QVector<uint>{} << QVector<uint>{} << QVector<uint>{} << " " << " ";
        // The info holds seconds, 65 → 01:05, and 0x8000 adds the F mark. The file number is
        // written with eight digits and .WAV. With only one note, the last-note cell stays a
        // blank.
        QTest::newRow("one in the window") << QVector<uint>{} << QVector<uint>{} << QVector<uint>{12} << QVector<uint>{0x8000 | 65}
                                           << "00000012.WAV 01:05 F" << " ";
        // Pending notes come first, so file 5 leads and the window's final file, 7, ends the list.
        // File 6 is in between and shows in neither cell.
        QTest::newRow("pending and window") << QVector<uint>{5} << QVector<uint>{0x8000 | 65} << QVector<uint>{6, 7}
                                            << QVector<uint>{30, 0x8000 | 5} << "00000005.WAV 01:05 F"
                                            << "00000007.WAV 00:05 F";
        // File 7 is both pending and in the window. It appears once, with the window's info 0x8000
        // | 5 rather than the pending 3, so no last note is left.
        QTest::newRow("pending note still recording") << QVector<uint>{7} << QVector<uint>{3} << QVector<uint>{7}
                                                      << QVector<uint>{0x8000 | 5} << "00000007.WAV 00:05 F" << " ";
        // Durations are minutes and seconds with no hours: 3661 seconds is 61:01.
        QTest::newRow("pending only") << QVector<uint>{8, 9} << QVector<uint>{10, 3661} << QVector<uint>{}
                                      << QVector<uint>{} << "00000008.WAV 00:10" << "00000009.WAV 61:01";
        // A hundred pending notes and a hundred window notes: first is the first pending one, last
        // is the window's final one.
        QVector<uint> pf, pi, wf, wi;
        for (uint i = 0; i < 100; ++i) {
            pf << 1000 + i;
            pi << 1;
            wf << 2000 + i;
            wi << 2;
        }
        QTest::newRow("200 notes") << pf << pi << wf << wi << "00001000.WAV 00:01" << "00002099.WAV 00:02";
    }

    void audioNotes()
    {
        QFETCH(QVector<uint>, pendingFiles);
        QFETCH(QVector<uint>, pendingInfos);
        QFETCH(QVector<uint>, windowFiles);
        QFETCH(QVector<uint>, windowInfos);
        QFETCH(QString, first);
        QFETCH(QString, last);
        Fixture f;
        // The window's notes go straight into the reader's arrays. The pending ones reach replace
        // through fill.
        f.reader.audioCount = windowFiles.size();
        for (int i = 0; i < windowFiles.size(); ++i) {
            f.reader.audioFile[i] = windowFiles[i];
            f.reader.audioInfo[i] = uint16_t(windowInfos[i]);
        }
        const std::vector<uint32_t> files(pendingFiles.begin(), pendingFiles.end());
        std::vector<uint16_t> infos;
        for (uint v : pendingInfos)
            infos.push_back(uint16_t(v));
        f.fill(0, utc(2021, 7, 1, 10, 0), files, infos);
        const auto page = cells(f.page->toString());
        QCOMPARE(page.value("XAUF0"), first);
        QCOMPARE(page.value("XAUL0"), last);
    }

    void engineHoursAndDayTotals()
    {
        Fixture f;
        // The day began at 1200 motor minutes.
        f.c.dayStartMotorMinutes = 1200;
        engineHours(f.reader, 1234, utc(2021, 7, 1, 10, 4, 50));
        f.fill(0, utc(2021, 7, 1, 10, 5));
        clearPoint(f.reader);
        engineHours(f.reader, 1300, utc(2021, 7, 1, 10, 34, 50));
        // Row 1 is a new point with its own, later reading.
        f.fill(1, utc(2021, 7, 1, 10, 35));
        // A gap window's later reading, as the filling collects it.
        f.c.motorMinutes = 1359;
        // motorTime uses the same zone-shifted seconds as pageStartTime, hence zoneSeconds. The
        // zone is 0 here.
        f.c.motorTime = f.c.zoneSeconds(utc(2021, 7, 1, 11, 0).toSecsSinceEpoch());
        const auto page = f.finish();
        // EMH is the first reading in whole hours, 1234 / 60 → 20, and ETM is its time, 10:04:50 →
        // 10:04. TMH is the later collected reading, 1359 / 60 → 22, not row 1's 1300. DMH is 1359
        // - 1200 = 159 minutes, written 02:39.
        QCOMPARE(page.value("EMH"), QStringLiteral("20"));
        QCOMPARE(page.value("ETM"), QStringLiteral("10:04"));
        QCOMPARE(page.value("TMH"), QStringLiteral("22"));
        QCOMPARE(page.value("DMH"), QStringLiteral("02:39"));
    }

    void rememberedReadingOfThisPage()
    {
        // A reading taken after the page began (from a gap window) fills a
        // later row's EMH and ETM; the row's own reading is not remembered.
        Fixture f(0, 120);
        // Row 0 has no engine reading. In the +02 zone the page starts at 12:00 local.
        f.fill(0, utc(2021, 7, 1, 10, 0));
        f.c.motorMinutes = 600;
        f.c.motorTime = f.c.zoneSeconds(utc(2021, 7, 1, 10, 0, 30).toSecsSinceEpoch());
        // A reading 30 seconds after the page start belongs to this page.
        QVERIFY(f.c.haveMotorhoursForThisPage());
        clearPoint(f.reader);
        engineHours(f.reader, 700, utc(2021, 7, 1, 10, 20));
        f.fill(1, utc(2021, 7, 1, 10, 30));
        // Row 1's own reading of 700 replaces neither the remembered 600 nor the day's start,
        // which equals 600 as well.
        QCOMPARE(f.c.motorMinutes, 600);
        QCOMPARE(f.c.dayStartMotorMinutes, 600);
        const auto page = f.finish();
        // EMH and ETM come from the remembered reading, 600 / 60 = 10 at 12:00 local, and DMH is
        // 600 - 600 = 0.
        QCOMPARE(page.value("EMH"), QStringLiteral("10"));
        QCOMPARE(page.value("ETM"), QStringLiteral("12:00"));
        QCOMPARE(page.value("DMH"), QStringLiteral("00:00"));
    }

    void motorHoursOfThisPage_data()
    {
        QTest::addColumn<QDateTime>("pageStart");
        QTest::addColumn<QDateTime>("reading");
        QTest::addColumn<bool>("belongs");
        // A reading belongs when it falls on the page's day and not before the page's start
        // minute. Seconds within that minute count, as 10:00:59 does for a 10:00 page.
        QTest::newRow("same minute") << utc(2021, 7, 1, 10, 0) << utc(2021, 7, 1, 10, 0, 59) << true;
        // The whole time is compared, not the minute field: 11:10 comes after 10:50.
        QTest::newRow("later hour, earlier minute") << utc(2021, 7, 1, 10, 50) << utc(2021, 7, 1, 11, 10) << true;
        QTest::newRow("a minute before the page") << utc(2021, 7, 1, 10, 1) << utc(2021, 7, 1, 10, 0) << false;
        QTest::newRow("earlier hour, later minute") << utc(2021, 7, 1, 10, 10) << utc(2021, 7, 1, 9, 50) << false;
        QTest::newRow("the day before") << utc(2021, 7, 2, 0, 0) << utc(2021, 7, 1, 23, 59) << false;
        // A later reading on the next day is refused too, so the day is checked and not only the
        // order.
        QTest::newRow("the day after") << utc(2021, 7, 1, 10, 0) << utc(2021, 7, 2, 11, 0) << false;
    }

    void motorHoursOfThisPage()
    {
        QFETCH(QDateTime, pageStart);
        QFETCH(QDateTime, reading);
        QFETCH(bool, belongs);
        BookProbe c;
        // A fresh probe has no reading to match.
        QVERIFY(!c.haveMotorhoursForThisPage());
        c.motorMinutes = 10;
        // Both times are set here as raw seconds, with no zone shift.
        c.pageStartTime = pageStart.toSecsSinceEpoch();
        c.motorTime = reading.toSecsSinceEpoch();
        QCOMPARE(c.haveMotorhoursForThisPage(), belongs);
    }

    void negativeDayMotorTime()
    {
        // Overlapping files or a counter reset: the reading falls below the day's start.
        Fixture f;
        f.c.dayStartMotorMinutes = 1300;
        engineHours(f.reader, 1210, utc(2021, 7, 1, 10, 0));
        f.fill(0, utc(2021, 7, 1, 10, 0));
        const auto page = f.finish();
        // TMH still shows the reading, 1210 / 60 → 20. DMH, at 1210 - 1300 = -90 minutes, is held
        // at 00:00.
        QCOMPARE(page.value("TMH"), QStringLiteral("20"));
        QCOMPARE(page.value("DMH"), QStringLiteral("00:00"));
    }

    void noEngineHours()
    {
        Fixture f;
        f.fill(0, utc(2021, 7, 1, 10, 0));
        const auto page = f.finish();
        // With no engine hours, batteries, tanks or log, these totals are empty strings, not the
        // single blank that row cells get.
        for (const char *name : {"EMH", "ETM", "TMH", "DMH", "XBAT1", "XBAT2", "TWF1", "TWF2", "TFUE", "XDLOG"})
            QCOMPARE(page.value(name), QString());
    }

    void tanks_data()
    {
        QTest::addColumn<QVector<double>>("levels");  // fuel 1, fuel 2, fresh 1, fresh 2; -1 none
        QTest::addColumn<QVector<int>>("capacities");
        QTest::addColumn<QString>("fuel");
        QTest::addColumn<QString>("fresh1");
        QTest::addColumn<QString>("fresh2");
        // Levels are percentages and capacities litres. With a capacity the cell is in litres, 50%
        // of 200 = 100L. Without one (-1 or 0) it is the percentage.
        QTest::newRow("one fuel tank in litres") << QVector<double>{50, -1, -1, -1} << QVector<int>{200, -1, -1, -1}
                                                 << "100L" << "" << "";
        QTest::newRow("one fuel tank in percent") << QVector<double>{50, -1, -1, -1} << QVector<int>{-1, -1, -1, -1}
                                                  << "50%" << "" << "";
        QTest::newRow("second fuel tank only") << QVector<double>{-1, 25, -1, -1} << QVector<int>{-1, 400, -1, -1}
                                               << "100L" << "" << "";
        // When either fuel tank lacks a capacity, both are written as percentages joined by '+'.
        QTest::newRow("two fuel tanks, one capacity missing")
            << QVector<double>{40, 60, -1, -1} << QVector<int>{100, 0, -1, -1} << "40%+60%" << "" << "";
        // With both capacities: 40% of 100 + 60% of 200 = 40 + 120 = 160L.
        QTest::newRow("two fuel tanks in litres") << QVector<double>{40, 60, -1, -1} << QVector<int>{100, 200, -1, -1}
                                                  << "160L" << "" << "";
        // Each fresh-water tank has its own cell and follows the rule by itself: 30% with no
        // capacity, and 50% of 80 = 40L.
        QTest::newRow("fresh water") << QVector<double>{-1, -1, 30, 50} << QVector<int>{-1, -1, 0, 80} << ""
                                     << "30%" << "40L";
    }

    void tanks()
    {
        QFETCH(QVector<double>, levels);
        QFETCH(QVector<int>, capacities);
        QFETCH(QString, fuel);
        QFETCH(QString, fresh1);
        QFETCH(QString, fresh2);
        Fixture f;
        for (int t = 0; t < 4; ++t) {
            f.reader.tankCapacity[t] = capacities[t];
            // Capacities are set for all four tanks, but levels only for those not marked -1, so
            // an absent tank has no valid level.
            if (levels[t] >= 0)
                setAtPoint(f.reader.tankLevel[t], &f.reader.tankLevelValid[t], levels[t]);
        }
        f.fill(0, utc(2021, 7, 1, 10, 0));
        const auto page = f.finish();
        QCOMPARE(page.value("TFUE"), fuel);
        QCOMPARE(page.value("TWF1"), fresh1);
        QCOMPARE(page.value("TWF2"), fresh2);
    }

    void pageValuesComeFromTheLastRow()
    {
        Fixture f;
        setMedian(f.reader.battery1, &f.reader.battery1Valid, 12.64);
        setMedian(f.reader.battery2, &f.reader.battery2Valid, 24.1);
        setAtPoint(f.reader.tankLevel[TankFuel1], &f.reader.tankLevelValid[TankFuel1], 50);
        f.fill(0, utc(2021, 7, 1, 10, 0));
        clearPoint(f.reader);
        setMedian(f.reader.battery2, &f.reader.battery2Valid, 24.25);
        f.fill(1, utc(2021, 7, 1, 10, 7));
        const auto page = f.finish();
        // Only row 1's values make the page totals. Battery 1 and the fuel tank were set only in
        // row 0, so they are empty. Battery 2's 24.25 is written with one decimal, and XRT is row
        // 1's time.
        QCOMPARE(page.value("XBAT1"), QString());
        QCOMPARE(page.value("XBAT2"), QStringLiteral("24.2"));
        QCOMPARE(page.value("TFUE"), QString());
        QCOMPARE(page.value("XRT"), QStringLiteral("10:07"));
    }

    void pagesNumbersLogAndRuns()
    {
        // Two pages of two rows: a degree of longitude, then a degree of
        // latitude; the log from 100 to 112.3 to 130.
        Fixture f(OptNauticalMiles);
        f.reader.lat = 0.0001;  // a position of exactly 0 would mean none
        f.reader.lon = 0;
        setAtPoint(f.reader.logTotal, &f.reader.logValid, 100);
        f.fill(0, utc(2021, 7, 1, 10, 0));
        clearPoint(f.reader);
        f.reader.lat = 0.0001;
        f.reader.lon = 1;
        setAtPoint(f.reader.logTotal, &f.reader.logValid, 112.3);
        f.fill(1, utc(2021, 7, 1, 10, 1));
        auto page = f.finish();
        // Each XXPN cell of a page gets its own number, in text order.
        QCOMPARE(page.value("XXPN"), QStringLiteral("1"));
        QCOMPARE(page.value("XXPN2"), QStringLiteral("2"));
        // The day's log is the last log minus the first: 112.3 - 100 = 12.3 nautical miles.
        QCOMPARE(page.value("XDLOG"), QStringLiteral("12.3"));
        // One degree of longitude at the equator, in nautical miles: 111.19 / 1.852 → 60.0.
        QCOMPARE(page.value("XDRUN"), QStringLiteral("60.0"));   // 111.19 km
        QCOMPARE(page.value("XCRUN"), QStringLiteral("60.0"));

        // A new page: the page's slots reopen, while the probe keeps its run and log starts and
        // its page numbering.
        f.page->reset();
        clearPoint(f.reader);
        f.reader.lat = 1.0001;
        f.reader.lon = 1;
        f.fill(0, utc(2021, 7, 1, 10, 2));  // no log in this row
        setAtPoint(f.reader.logTotal, &f.reader.logValid, 130);
        f.fill(1, utc(2021, 7, 1, 10, 3));
        page = f.finish();
        // Numbering goes on from the first page: 3 and 4.
        QCOMPARE(page.value("XXPN"), QStringLiteral("3"));
        QCOMPARE(page.value("XXPN2"), QStringLiteral("4"));
        // The second page's log counts from the first page's last log, 130 - 112.3 = 17.7. Its day
        // run starts from the first page's last position, one degree of latitude = 60.0. The
        // cruise run keeps adding up, to 120.1.
        QCOMPARE(page.value("XDLOG"), QStringLiteral("17.7"));
        QCOMPARE(page.value("XDRUN"), QStringLiteral("60.0"));
        QCOMPARE(page.value("XCRUN"), QStringLiteral("120.1"));
        // After the totals, the run and log starts move to this page's last row, ready for the
        // next page.
        QCOMPARE(f.c.runStartLat, 1.0001);
        QCOMPARE(f.c.logStart, 130.0);
    }

    void runInKilometresAndNoLogYet()
    {
        Fixture f;
        f.reader.lat = 0.0001;
        f.reader.lon = 0;
        f.fill(0, utc(2021, 7, 1, 10, 0));
        clearPoint(f.reader);
        f.reader.lat = 1.0001;
        f.reader.lon = 0;
        f.fill(1, utc(2021, 7, 1, 10, 1));
        const auto page = f.finish();
        // Without OptNauticalMiles, distances are in kilometres: one degree of latitude → 111.2.
        // No row had a log, so XDLOG is empty.
        QCOMPARE(page.value("XDRUN"), QStringLiteral("111.2"));
        QCOMPARE(page.value("XCRUN"), QStringLiteral("111.2"));
        QCOMPARE(page.value("XDLOG"), QString());
    }

    void emptyRows()
    {
        Fixture f;
        f.fill(0, utc(2021, 7, 1, 10, 0));
        // setempty fills every cell of row 1 with an empty value.
        f.c.setempty(1, f.page.get());
        const auto page = f.finish();
        for (const char *name : RowNames)
            QCOMPARE(page.value(QLatin1String(name) + QLatin1Char('1')), QString());
        // Row 2 is beyond the macro sets and keeps its text.
        QCOMPARE(page.value("H2"), QStringLiteral("H2"));
        // The cell is empty in the page text itself, not just read as empty by the cell pattern.
        QVERIFY(f.page->toString().contains(QLatin1String("<c n=\"XAUL1\"></c>")));
    }

    void svFamily()
    {
        Fixture f;
        // svd1 writes one decimal and svd0 none. sv02i and sv03i pad with zeros to two and three
        // digits, and sv writes text as given. All of them fill row 1.
        f.c.svd1(1, "XSOG", 2.25, f.page.get());
        f.c.svd0(1, "XCOG", 359.5, f.page.get());
        f.c.sv02i(1, "H", 7, f.page.get());
        f.c.sv03i(1, "W", 7, f.page.get());
        f.c.sv(1, "XAUF", QStringLiteral("é"), f.page.get());
        // A name that is no macro; the checks below read only real cells.
        f.c.sv(1, "NOTAMACRO", QStringLiteral("x"), f.page.get());
        const auto page = cells(f.page->toString());
        QCOMPARE(page.value("XSOG1"), QStringLiteral("2.2"));
        // 359.5 rounds up to 360 and is not wrapped to 0.
        QCOMPARE(page.value("XCOG1"), QStringLiteral("360"));
        QCOMPARE(page.value("H1"), QStringLiteral("07"));
        QCOMPARE(page.value("W1"), QStringLiteral("007"));
        QCOMPARE(page.value("XAUF1"), QStringLiteral("é"));
    }

    void splitDegreesExactly()
    {
        // Raw positions are whole 1e-7 degrees; counted in integers, every one
        // of a degree band gives its thousandth of a minute, rounded down.
        for (int64_t raw = 100000000; raw < 101000000; raw += 7) {
            const DegreesMinutes d = splitDegrees(raw * 1e-7);
            // The integer reference counts thousandths of a minute in the whole value, rounded
            // down: raw 100000500 gives 600003, which is 10 degrees, 0 minutes and 3 thousandths.
            const int64_t thousandths = raw * 60000 / 10000000;
            // The split must add back up to that total: degrees * 60000 + minutes * 1000 +
            // thousandths.
            QVERIFY2(d.degrees * 60000 + d.minutes * 1000 + d.thousandths == thousandths,
                     qPrintable(QStringLiteral("raw %1: %2 %3 %4").arg(raw).arg(d.degrees).arg(d.minutes).arg(d.thousandths)));
        }
    }
};

QTEST_GUILESS_MAIN(TestBookRows)
#include "tst_bookrows.moc"
