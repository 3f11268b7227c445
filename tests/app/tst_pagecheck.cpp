/*
 * Tests the final check page, which builds its summary text from the wizard's members each time
 * initializePage() runs. Each test sets those members directly: file type, option bits, interval,
 * output path, input files, duration, range ends and optionsText. It then calls initializePage()
 * and compares summary() line by line, with "\r\n" breaks. The filter lines come from a
 * filters.ini beside the program: FiltersIni writes it for the length of one block, and the page
 * reads it again on every entry. durationText() is also checked on its own over a table of minute
 * counts.
 */
#include "optionmask.h"
#include "pagecheck.h"
#include "wizard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLayout>
#include <QTextEdit>
#include <QtTest>

namespace {
// The trailing block for "no filters loaded". Every expected summary ends with it unless a
// filters.ini with valid pairs exists.
const QString NoFilters = QStringLiteral("\r\n\r\nFilter mode: OFF\r\nNumber of loaded filters: 0\r\n");

QDateTime utc(const char *text)
{
    // A string without an offset parses as local time; setTimeSpec then keeps the same clock
    // fields but marks them UTC, so the summary prints 08:00:00 whatever the machine's zone is.
    QDateTime t = QDateTime::fromString(QLatin1String(text), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

PageCheck *checkPage(Wizard &w)
{
    return qobject_cast<PageCheck *>(w.page(Wizard::IdCheck));
}

// "filters.ini" beside the program, for as long as it lives. This test runs
// from a folder of its own, so no other test reads it.
class FiltersIni
{
public:
    explicit FiltersIni(const QByteArray &content)
        : path(QCoreApplication::applicationDirPath() + QStringLiteral("/filters.ini"))
    {
        QFile f(path);
        // ok is true only if the open, the full write and the flush all succeed, so a test can
        // check it before relying on the file.
        ok = f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
    }
    // Removing the file on destruction lets a test see the page's reaction to the file
    // disappearing.
    ~FiltersIni() { QFile::remove(path); }
    bool ok = false;

private:
    QString path;
};
} // namespace

class TstPageCheck : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        Wizard w(QStringLiteral("/nowhere"));
        PageCheck *page = checkPage(w);
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Final check"));
        QCOMPARE(page->subTitle(), QStringLiteral("Check the settings below and click Next to process..."));
        auto *edit = page->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        // Rich text is refused, so the summary is shown as the plain lines the page builds.
        QVERIFY(!edit->acceptRichText());
        QCOMPARE(page->layout()->objectName(), QStringLiteral("verticalLayout"));
    }

    void gpxWithRange()
    {
        QTemporaryDir dir;
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = 0;
        // With the full unit mask set, the units line names knots, feet, nm, Celsius, kPa and
        // liters.
        w.optionBits = OptUnitMask;
        w.timeInterval = 10;
        // A path inside a fresh temporary folder does not exist yet, which gives the "will be
        // created" line.
        w.outputFile = dir.filePath("track.gpx");
        w.files = QStringList{"a.DAT", "b.DAT"};
        // 61 minutes is at least one hour but under one day, so it is printed as 01:01 (hh:mm).
        w.totalMinutes = 61;
        w.rangeStart = utc("2021-07-01T08:00:00");
        w.rangeEnd = utc("2021-07-01T09:01:00");
        PageCheck *page = checkPage(w);
        page->initializePage();
        const QString expected =
            "Output file format: GPX (GPS exchange format), tracks\r\n"
            "Units: knots (speed), feet (depth), nm (distance), Celsius (temperature), kPa (pressure), liters (volume)\r\n"
            "Interval between points or records: 10 second(s)\r\n"
            "\r\nOutput file: "
            + w.outputFile
            + "\r\n"
              "File doesn't exist and will be created.\r\n\r\n"
              "Number of input files: 2\r\n"
              "Approx. duration: 01:01 (hh:mm)\r\n"
              "Process data in range from 2021-07-01 08:00:00 till 2021-07-01 09:01:00"
            + NoFilters;
        QCOMPARE(page->summary(), expected);
        // The text edit holds it as plain text: the same lines.
        auto *edit = page->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        // Both sides drop '\r', so only the line contents and their order are compared against the
        // edit's text.
        QCOMPARE(edit->toPlainText().remove('\r'), QString(expected).remove('\r'));
    }

    void logWithOneRangeEnd()
    {
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = 4;
        w.optionBits = OptUnitMask;
        w.timeInterval = 10;
        w.outputFile = QStringLiteral("/nowhere/raw.log");
        w.files = QStringList{"a.DAT"};
        w.totalMinutes = 0;
        // Only the end of the range is set. The summary still says all data will be processed, so
        // a range is printed only when its start is set, and the end alone is not enough.
        w.rangeEnd = utc("2021-07-01T09:01:00");
        PageCheck *page = checkPage(w);
        page->initializePage();
        // File type 4 shows no units line and no interval line, and the output line comes straight
        // after the format line.
        QCOMPARE(page->summary(), "Output file format: CanBoat / Signal K LOG file"
                                  "\r\nOutput file: /nowhere/raw.log\r\n"
                                  "File doesn't exist and will be created.\r\n\r\n"
                                  "Number of input files: 1\r\n"
                                  "Approx. duration: 0 minutes\r\n"
                                  "Process all available data."
                                      + NoFilters);
    }

    void csvOntoExistingOutput()
    {
        QTemporaryDir dir;
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = 1;
        w.optionBits = OptMph | OptDepth;
        w.timeInterval = 3600;
        w.outputFile = dir.filePath("table.csv");
        // An empty file is created at the output path, so the page reports it as existing and to
        // be replaced.
        QFile existing(w.outputFile);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        w.files = QStringList{"a.DAT", "b.DAT", "c.DAT"};
        w.totalMinutes = 1441;
        // A start without an end still gives "Process all available data.", as in the case above.
        w.rangeStart = utc("2021-07-01T08:00:00");
        // optionsText from earlier pages is added after a blank line, before the filter block.
        w.optionsText = QStringLiteral("Columns: depth");
        PageCheck *page = checkPage(w);
        page->initializePage();
        QCOMPARE(page->summary(),
                 "Output file format: CSV (comma separated values), spreadsheet\r\n"
                 "Units: mph (speed), meters (depth), kilometers (distance), Fahrenheit (temperature), PSI (pressure), "
                 "US gallons (volume)\r\n"
                 "Interval between points or records: 3600 second(s)\r\n"
                 "\r\nOutput file: "
                     + w.outputFile
                     + "\r\n"
                       "File is EXIST and will be replaced.\r\n\r\n"
                       "Number of input files: 3\r\n"
                       "Approx. duration: 1.00:01 (days.hh:mm)\r\n"
                       "Process all available data.\r\n\r\nColumns: depth"
                     + NoFilters);
    }

    // A folder with the output's name is not an output to replace.
    void folderNamedLikeTheOutput()
    {
        QTemporaryDir dir;
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = 3;
        // The output path is the temporary folder itself: it exists, but because it is a folder it
        // is reported as to be created.
        w.outputFile = dir.path();
        PageCheck *page = checkPage(w);
        page->initializePage();
        QVERIFY(page->summary().contains("File doesn't exist and will be created."));
    }

    void speedUnits_data()
    {
        QTest::addColumn<quint64>("bits");
        QTest::addColumn<QString>("speed");
        // When both speed bits are set, knots takes precedence over mph.
        QTest::newRow("knots win") << quint64(OptKnots | OptMph) << "knots (speed), ";
        QTest::newRow("mph") << quint64(OptMph) << "mph (speed), ";
        // With neither bit set, speed falls back to m/s.
        QTest::newRow("neither") << quint64(0) << "m/s (speed), ";
    }

    void speedUnits()
    {
        QFETCH(quint64, bits);
        QFETCH(QString, speed);
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = 2;
        w.optionBits = bits;
        PageCheck *page = checkPage(w);
        page->initializePage();
        QVERIFY2(page->summary().startsWith("Output file format: ODT (open document text), log book\r\nUnits: " + speed),
                 qPrintable(page->summary()));
    }

    void duration_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        // Under an hour the count is printed as a plain number of minutes, with the singular
        // "minute" only for 1.
        QTest::newRow("0") << 0 << "0 minutes\r\n";
        QTest::newRow("1") << 1 << "1 minute\r\n";
        QTest::newRow("59") << 59 << "59 minutes\r\n";
        QTest::newRow("60") << 60 << "01:00 (hh:mm)\r\n";
        QTest::newRow("61") << 61 << "01:01 (hh:mm)\r\n";
        QTest::newRow("1439") << 1439 << "23:59 (hh:mm)\r\n";
        // From 1440 minutes on, whole days come first: 1440 gives 1.00:00.
        QTest::newRow("1440") << 1440 << "1.00:00 (days.hh:mm)\r\n";
        QTest::newRow("1441") << 1441 << "1.00:01 (days.hh:mm)\r\n";
        // 20*1440 + 125 = 28925 minutes, which is 20 days, 2 hours and 5 minutes, printed as
        // 20.02:05.
        QTest::newRow("20 days") << 20 * 1440 + 125 << "20.02:05 (days.hh:mm)\r\n";
    }

    void duration()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(durationText(minutes), text);
    }

    void filterLines_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("lines");
        QTest::newRow("block two") << QByteArray("FILTER_MODE=BLOCK\nFILTER_1=1FD0200\nMASK_1=1FFFF00\n"
                                                 "FILTER_2=1F80500\nMASK_2=1FFFF00\n")
                                   << "\r\n\r\nFilter mode: BLOCK\r\nNumber of loaded filters: 2\r\n";
        QTest::newRow("allow one") << QByteArray("FILTER_MODE=ALLOW\nFILTER_1=1F80500\nMASK_1=1FFFF00\n")
                                   << "\r\n\r\nFilter mode: ALLOW\r\nNumber of loaded filters: 1\r\n";
        // When no pair is accepted, the mode line reads OFF, even though the file asks for BLOCK.
        QTest::newRow("no valid pair") << QByteArray("FILTER_MODE=BLOCK\nFILTER_1=0\nMASK_1=FF\n") << NoFilters;
    }

    void filterLines()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, lines);
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = 5;
        PageCheck *page = checkPage(w);
        {
            FiltersIni filters(ini);
            QVERIFY(filters.ok);
            page->initializePage();
            QVERIFY2(page->summary().endsWith(lines), qPrintable(page->summary()));
        }
        // Read again on every entry: gone now.
        page->initializePage();
        QVERIFY(page->summary().endsWith(NoFilters));
    }
};

QTEST_MAIN(TstPageCheck)
#include "tst_pagecheck.moc"
