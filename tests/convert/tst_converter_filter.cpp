// The conversion under a record filter in "filters.ini" beside the program:
// the filter chooses the messages of the raw outputs and of repaired copies,
// never their times. This test runs from a folder of its own, as it writes
// that file beside itself.

#include "converter.h"
#include "convertertest.h"
#include "filteredtraffic.h"
#include "logreader.h"
#include "repairflags.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace filteredtraffic;

namespace {
// 2021-07-01 12:26:40 UTC.
const qint64 Start = T0 + (6 * 60 + 26) * 60000 + 40000;

QString filtersBesideProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/filters.ini");
}

QString noFilters()
{
    return QStringLiteral("/nonexistent-plix-test-folder/filters.ini");
}
} // namespace

class TestConverterFilter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void repairedCopyKeepsTimes_data();
    void repairedCopyKeepsTimes();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestConverterFilter::initTestCase()
{
    QFile ini(filtersBesideProgram());
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(ini.write(HeadingsAndTimes) > 0);
}

void TestConverterFilter::cleanupTestCase()
{
    QFile::remove(filtersBesideProgram());
}

void TestConverterFilter::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    doRepair = doForce = true; // "/fixdate"
}

void TestConverterFilter::cleanup()
{
    doRepair = doForce = false;
}

void TestConverterFilter::repairedCopyKeepsTimes_data()
{
    QTest::addColumn<QByteArray>("recording");
    QTest::newRow("pairs every ten minutes alone") << pairsEveryTenMinutes(Start, false).bytes();
    QTest::newRow("pairs every ten minutes, wind between") << pairsEveryTenMinutes(Start, true).bytes();
    QTest::newRow("every other message, 40 s apart") << everyOtherMessage(Start, 40000, 60).bytes();
    QTest::newRow("every other message, 500 ms apart") << everyOtherMessage(Start, 500, 600).bytes();
}

void TestConverterFilter::repairedCopyKeepsTimes()
{
    QFETCH(QByteArray, recording);
    const QString input = dir->filePath("trip.DAT");
    {
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(recording) == recording.size() && f.flush());
    }
    const QStringList expected = messageLines(input, noFilters(), true);
    QVERIFY(expected.size() > 10);

    const QString output = dir->filePath("out.log");
    ConverterProbe c(FileTypeCanBoat, QDateTime(), QDateTime(), output, {input}, 1, 0, 0, QString(), 1);
    DialogStandIn dialog(c, Answer::No);
    runLikeDialog(c, dialog);
    QCOMPARE(dialog.errors + dialog.questions, QStringList());
    QVERIFY2(c.resultText.endsWith(" 1 file(s) are repaired."), qPrintable(c.resultText));

    // The LOG lines: the kept messages at their own times.
    QFile log(output);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList logTimes;
    while (!log.atEnd())
        logTimes << QString::fromLatin1(log.readLine().split(',').first());
    QStringList expectedTimes;
    for (const QString &line : expected) {
        const QDateTime t = QDateTime::fromString(line.section(' ', 2), Qt::ISODateWithMs);
        expectedTimes << t.toUTC().toString("yyyy-MM-dd-HH:mm:ss.zzz");
    }
    QCOMPARE(logTimes, expectedTimes);

    // The copy, read again without the filter and with it, holds the kept
    // messages at their times, and the original's end and duration.
    const QString copy = dir->filePath("trip.R.DAT");
    QCOMPARE(messageLines(copy, noFilters(), false), expected);
    QCOMPARE(messageLines(copy, filtersBesideProgram(), false), expected);
    LogReader original(0, noFilters());
    original.SetNewFile(input);
    QCOMPARE(original.ValidateHeader(), int(HeaderUsable));
    original.ForceRepair();
    LogReader again(0, noFilters());
    again.SetNewFile(copy);
    QCOMPARE(again.ValidateHeader(), int(HeaderUsable));
    QVERIFY(!again.needsRepair);
    QCOMPARE(again.Duration(), original.Duration());
    QCOMPARE(again.LastRecordTimeGmt(), original.LastRecordTimeGmt());
}

QTEST_GUILESS_MAIN(TestConverterFilter)
#include "tst_converter_filter.moc"
