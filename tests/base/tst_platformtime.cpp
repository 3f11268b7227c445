// The calendar breakdown, in UTC and in the local zone of the test
// (Europe/Berlin), and its refusal of times the C library cannot break down.

#include "platformtime.h"

#include <QtTest>

#include <limits>

class TestPlatformTime : public QObject
{
    Q_OBJECT
private slots:
    void breakdown_data();
    void breakdown();
    void outOfRange();
};

void TestPlatformTime::breakdown_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("expected");  // yyyy-mm-dd hh:mm:ss wday yday

    QTest::newRow("epoch utc") << qint64(0) << false << "1970-01-01 00:00:00 4 0";
    QTest::newRow("before epoch utc") << qint64(-1) << false << "1969-12-31 23:59:59 3 364";
    QTest::newRow("leap day utc") << qint64(1456704000) << false << "2016-02-29 00:00:00 1 59";
    QTest::newRow("after 2038 utc") << qint64(4102444800) << false << "2100-01-01 00:00:00 5 0";
    // Berlin: winter UTC+1, summer UTC+2; the change on 2016-03-27 01:00 UTC.
    QTest::newRow("winter local") << qint64(1456704000) << true << "2016-02-29 01:00:00 1 59";
    QTest::newRow("before the change local") << qint64(1459040399) << true << "2016-03-27 01:59:59 0 86";
    QTest::newRow("after the change local") << qint64(1459040400) << true << "2016-03-27 03:00:00 0 86";
    QTest::newRow("new year local") << qint64(1451602800) << true << "2016-01-01 00:00:00 5 0";
}

void TestPlatformTime::breakdown()
{
    QFETCH(qint64, seconds);
    QFETCH(bool, local);
    QFETCH(QString, expected);

    std::tm t{};
    QVERIFY(local ? localBrokenDown(seconds, &t) : utcBrokenDown(seconds, &t));
    const QString got = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d %d %d", t.tm_year + 1900, t.tm_mon + 1,
                                          t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday);
    QCOMPARE(got, expected);
}

void TestPlatformTime::outOfRange()
{
    // The year would not fit the broken-down time: refused, not wrapped.
    std::tm t{};
    for (const qint64 seconds : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
        QVERIFY(!utcBrokenDown(seconds, &t));
        QVERIFY(!localBrokenDown(seconds, &t));
    }
}

QTEST_GUILESS_MAIN(TestPlatformTime)
#include "tst_platformtime.moc"
