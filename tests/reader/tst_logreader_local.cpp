// LogReader's local-time texts and checks on a computer whose zone is not UTC
// (run with TZ=Europe/Berlin: +1 h in winter, +2 h in summer).

#include "readerprobe.h"

#include <QtTest>

// Checks how the reader turns recorder times into UTC and local text, and how it tests date
// ranges, on a machine whose own zone is two hours east in summer. Each `_data` function builds
// table rows that QtTest feeds one by one to the slot of the same name. Some tests set
// `ReaderProbe` fields directly, with no file opened. `checkDateRange` instead writes a one-hour
// recording to a temporary directory and opens it. `initTestCase` runs first and stops the suite
// when the zone is wrong, since every local expectation depends on it.
class TestLogReaderLocal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endRecordZone_data();
    void endRecordZone();
    void lastRecordTimeLocal_data();
    void lastRecordTimeLocal();
    void checkDateRange_data();
    void checkDateRange();
    void checkDateRangeEndInLocalGap();
};

void TestLogReaderLocal::initTestCase()
{
    // June noon must be 7200 s ahead of UTC; under any other zone the local rows below would fail
    // for the wrong reason.
    QCOMPARE(QDateTime(QDate(2020, 6, 1), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), 7200);
}

void TestLogReaderLocal::endRecordZone_data()
{
    QTest::addColumn<uint>("local");
    QTest::addColumn<int>("zone");
    QTest::addColumn<uint>("utc");
    // The recorder's zone decides, not the converting computer's.
    QTest::newRow("summer, 2 h east") << DatBuilder::fatTime(2020, 6, 1, 12, 0, 0) << 8
                                      << DatBuilder::fatTime(2020, 6, 1, 10, 0, 0);
    // The zone column counts quarter hours: 4 × 15 min is 1 h, so 12:00 recorder time is 11:00
    // UTC.
    QTest::newRow("winter, 1 h east") << DatBuilder::fatTime(2020, 1, 15, 12, 0, 0) << 4
                                      << DatBuilder::fatTime(2020, 1, 15, 11, 0, 0);
    // -20 quarter hours is 5 h west: 22:30:10 plus 5 h crosses midnight to 03:30:10 on June 2.
    QTest::newRow("5 h west") << DatBuilder::fatTime(2020, 6, 1, 22, 30, 10) << -20
                              << DatBuilder::fatTime(2020, 6, 2, 3, 30, 10);
    QTest::newRow("zone 0 unchanged") << DatBuilder::fatTime(2020, 6, 1, 12, 0, 0) << 0
                                      << DatBuilder::fatTime(2020, 6, 1, 12, 0, 0);
}

void TestLogReaderLocal::endRecordZone()
{
    QFETCH(uint, local);
    QFETCH(int, zone);
    DatBuilder b;
    b.endRecord(0, 3, local, int8_t(zone));
    ReaderProbe r;
    uint32_t out = 0;
    // The call must return 3, the minute count given to `endRecord`, and write the converted end
    // time through `out`.
    QCOMPARE(int(r.onPlixE(&out, bytesOf(b.bytes()))), 3);
    QTEST(out, "utc");
}

void TestLogReaderLocal::lastRecordTimeLocal_data()
{
    QTest::addColumn<uint>("end");
    QTest::addColumn<QString>("gmt");
    QTest::addColumn<QString>("local");
    QTest::newRow("summer") << DatBuilder::fatTime(2020, 6, 1, 10, 0, 0) << "2020-06-01 10:00:00"
                            << "2020-06-01 12:00:00";
    // 23:30:58 UTC plus the one winter hour moves both the day and the year.
    QTest::newRow("winter, next day") << DatBuilder::fatTime(2020, 12, 31, 23, 30, 58) << "2020-12-31 23:30:58"
                                      << "2021-01-01 00:30:58";
    // 02:30 UTC is 04:30 CEST, a real instant whose digits lie in the local
    // spring-forward gap (02:00 to 03:00 does not exist that night).
    QTest::newRow("utc digits in the local gap") << DatBuilder::fatTime(2020, 3, 29, 2, 30, 0)
                                                 << "2020-03-29 02:30:00" << "2020-03-29 04:30:00";
    // A zero end time has no date, so both texts must fall back to "Unknown".
    QTest::newRow("unknown") << 0u << "Unknown" << "Unknown";
}

void TestLogReaderLocal::lastRecordTimeLocal()
{
    QFETCH(uint, end);
    ReaderProbe r;
    r.endFatTime = end;
    QTEST(r.LastRecordTimeGmt(), "gmt");
    QTEST(r.LastRecordTimeLocal(), "local");
}

void TestLogReaderLocal::checkDateRange_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<bool>("meets");
    // Recording 09:00:15 to 10:00:30 UTC, 11:00:15 to 12:00:30 local; ranges
    // in local time or UTC.
    const auto local = [](int h, int m, int s = 0) {
        return QDateTime(QDate(2020, 6, 1), QTime(h, m, s), Qt::LocalTime);
    };
    const auto utc = [](int h, int m) { return QDateTime(QDate(2020, 6, 1), QTime(h, m), Qt::UTC); };
    QTest::newRow("local inside") << local(11, 30) << local(11, 40) << true;
    // 12:00:10 to 12:00:20 local is 10:00:10 to 10:00:20 UTC, inside the last 30 s before the end.
    QTest::newRow("local in the last partial minute") << local(12, 0, 10) << local(12, 0, 20) << true;
    QTest::newRow("local after") << local(12, 1) << local(13, 0) << false;
    QTest::newRow("local in the first partial minute") << local(11, 0, 20) << local(11, 0, 30) << true;
    // The range stops at 11:00:14 local, one second before the first recorded second.
    QTest::newRow("local before") << local(10, 0) << local(11, 0, 14) << false;
    QTest::newRow("utc inside") << utc(9, 30) << utc(9, 40) << true;
    // 11:30 UTC lies after the 10:00:30 UTC end; taken as local digits it would fall inside the
    // recording.
    QTest::newRow("utc read as local would miss") << utc(11, 30) << utc(11, 40) << false;
}

void TestLogReaderLocal::checkDateRangeEndInLocalGap()
{
    // Recording 04:20 to 04:30 CEST, ending at 02:30 UTC: the whole local day holds it.
    ReaderProbe r;
    // The end is set directly as a FAT time, so nothing is read from a file here.
    r.endFatTime = DatBuilder::fatTime(2020, 3, 29, 2, 30, 0);
    r.durationMin = 10;
    QVERIFY(r.CheckDateRange(QDateTime(QDate(2020, 3, 29), QTime(0, 0), Qt::LocalTime),
                             QDateTime(QDate(2020, 3, 29), QTime(23, 59), Qt::LocalTime)));
}

void TestLogReaderLocal::checkDateRange()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    // Its system time every ten seconds, the last one at 10:00:25.1.
    DatBuilder b;
    b.start(QDateTime(QDate(2020, 6, 1), QTime(9, 0, 15), Qt::UTC));
    // Each pass advances 10 s, so 361 passes plus the final 5 s give 3615 s. Starting at 09:00:15,
    // that ends at 10:00:30, as checked below.
    for (int i = 0; i < 361; ++i)
        b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs())).advance(9900);
    b.advance(5000).finish();
    QTemporaryDir dir;
    ReaderProbe r;
    // `open` returns 0 on success; the range check needs the file's own end and duration.
    QCOMPARE(r.open(writeFile(dir, "hour.DAT", b.bytes())), 0);
    QCOMPARE(r.LastRecordTimeGmt(), QString("2020-06-01 10:00:30"));
    QTEST(r.CheckDateRange(from, to), "meets");
}

QTEST_GUILESS_MAIN(TestLogReaderLocal)
#include "tst_logreader_local.moc"
