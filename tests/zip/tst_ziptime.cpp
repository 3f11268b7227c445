/*
 * Tests the archive time helpers: the current UTC offset under several TZ settings, packing a
 * date-time into DOS time and date words and reading them back, turning a file timestamp into
 * wall-clock fields, and setting a file's modification time. Tests that depend on local time set
 * TZ through ZoneGuard, so results do not depend on the machine's own zone. Packed values are
 * written as sums: time = hour*2048 + minute*32 + seconds/2, and date = (year-1980)*512 + month*32
 * + day.
 */
#include "ziptime.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <sys/stat.h>

namespace {

// Switches the C library's time zone for one test and back.
struct ZoneGuard {
    // The old TZ is read before it is overwritten, so the destructor can put it back when the test
    // ends.
    explicit ZoneGuard(const QByteArray &tz) : saved(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        // tzset makes the C library reread TZ; without it, local-time calls could keep using the
        // previous zone.
        tzset();
    }
    ~ZoneGuard()
    {
        // Restores the saved value and calls tzset again, so later tests see the zone they started
        // with.
        qputenv("TZ", saved);
        tzset();
    }
    QByteArray saved;
};

// Writes a single byte so the file exists with a fresh modification time, then returns its info.
QFileInfo touched(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    return QFileInfo(path);
}

// Reads st_mtime straight from stat, so the check does not rely on QFileInfo; returns -1 if stat
// fails.
time_t mtimeOf(const QString &path)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mtime;
}

} // namespace

class TestZipTime : public QObject
{
    Q_OBJECT
private slots:
    void utcOffset_data();
    void utcOffset();
    void utcOffsetOfRealZone();
    void dosStamp_data();
    void dosStamp();
    void dosStampReadBack_data();
    void dosStampReadBack();
    void fileTimestampKeepsWallClock();
    void setFileTimestamp();
    void setFileTimestampRefusesInvalid_data();
    void setFileTimestampRefusesInvalid();
};

void TestZipTime::utcOffset_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<int>("offset");
    // Daylight saving all year round, so the case holds whatever today is.
    QTest::newRow("utc+1 with dst in force") << QByteArray("CET-1CEST,J1/0,J365/25") << 7200;
    // In POSIX TZ strings the offset is subtracted from local time, so "CET-1" is UTC+1, or 3600
    // seconds, and "EST5" is UTC-5, or -18000. With daylight saving in force the CEST row adds the
    // default hour: 7200.
    QTest::newRow("utc+1 winter") << QByteArray("CET-1") << 3600;
    QTest::newRow("utc-5 winter") << QByteArray("EST5") << -18000;
    QTest::newRow("utc") << QByteArray("UTC0") << 0;
    // -5:30 gives 5*3600 + 30*60 = 19800 seconds east.
    QTest::newRow("half hour east") << QByteArray("IST-5:30") << 19800;
}

void TestZipTime::utcOffset()
{
    QFETCH(QByteArray, tz);
    ZoneGuard zone(tz);
    QTEST(zip_currentUtcOffset(), "offset");
}

void TestZipTime::utcOffsetOfRealZone()
{
    // A named tz-database zone is compared against QTimeZone at the current instant, so the check
    // holds in either season.
    ZoneGuard zone("Europe/Berlin");
    const QTimeZone berlin("Europe/Berlin");
    QVERIFY(berlin.isValid());
    QCOMPARE(zip_currentUtcOffset(), berlin.offsetFromUtc(QDateTime::currentDateTimeUtc()));
}

void TestZipTime::dosStamp_data()
{
    QTest::addColumn<QDateTime>("fields");
    QTest::addColumn<uint>("time");
    QTest::addColumn<uint>("date");
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // Year field 0 (1980), month 1 and day 1 give a date of 1*32 + 1 = 0x21, and midnight gives a
    // time of 0.
    QTest::newRow("dos epoch") << at(1980, 1, 1, 0, 0, 0) << 0u << 0x21u;
    // Seconds are stored in two-second units, so 59 becomes 29, which reads back as 58. The year
    // 2021 gives a year field of 41.
    QTest::newRow("odd second rounds down") << at(2021, 7, 15, 14, 7, 59) << uint(14 * 2048 + 7 * 32 + 29)
                                            << uint(41 * 512 + 7 * 32 + 15);
    // 8*32 = 256, so month 8 is the only month that sets bit 8 of the date word.
    QTest::newRow("month 8 sets bit 8") << at(2000, 8, 31, 23, 59, 58) << uint(23 * 2048 + 59 * 32 + 29)
                                        << uint(20 * 512 + 8 * 32 + 31);
    // 2107 gives a year field of 127, the largest value the 7-bit field holds.
    QTest::newRow("last year") << at(2107, 12, 31, 0, 0, 0) << 0u << uint(127 * 512 + 12 * 32 + 31);
    // 1979 gives a year field of -1, which wraps to 127 in 7 bits. 2108 gives 128, which wraps to
    // 0 in the next row.
    QTest::newRow("1979 wraps") << at(1979, 6, 1, 0, 0, 0) << 0u << uint(127 * 512 + 6 * 32 + 1);
    QTest::newRow("2108 wraps") << at(2108, 6, 1, 0, 0, 0) << 0u << uint(0 * 512 + 6 * 32 + 1);
}

void TestZipTime::dosStamp()
{
    QFETCH(QDateTime, fields);
    const ZipDosStamp s = zip_toDosStamp(fields);
    QTEST(uint(s.time), "time");
    QTEST(uint(s.date), "date");
}

void TestZipTime::dosStampReadBack_data()
{
    QTest::addColumn<uint>("time");
    QTest::addColumn<uint>("date");
    QTest::addColumn<QDateTime>("expected");
    const auto local = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
    };
    QTest::newRow("14:07:58") << uint(14 * 2048 + 7 * 32 + 29) << uint(41 * 512 + 7 * 32 + 15)
                              << local(2021, 7, 15, 14, 7, 58);
    QTest::newRow("last of August, 23:59:58") << uint(23 * 2048 + 59 * 32 + 29) << uint(20 * 512 + 8 * 32 + 31)
                                              << local(2000, 8, 31, 23, 59, 58);
    // Reading does not undo the wrap: a year field of 127 gives 2107, and 0 gives 1980.
    QTest::newRow("1979 reads as 2107") << 0u << uint(127 * 512 + 6 * 32 + 1) << local(2107, 6, 1, 0, 0, 0);
    QTest::newRow("2108 reads as 1980") << 0u << uint(6 * 32 + 1) << local(1980, 6, 1, 0, 0, 0);
    QTest::newRow("month 0 invalid") << 0u << uint(41 * 512 + 0 * 32 + 1) << QDateTime();
    QTest::newRow("day 0 invalid") << 0u << uint(41 * 512 + 1 * 32 + 0) << QDateTime();
    QTest::newRow("month 13 invalid") << 0u << uint(41 * 512 + 13 * 32 + 1) << QDateTime();
    // The 5-bit hour field can hold 24 and the 6-bit minute field can hold 60. A second field of
    // 30 means 60 seconds. The reader must reject each of these.
    QTest::newRow("hour 24 invalid") << uint(24 * 2048) << 0x21u << QDateTime();
    QTest::newRow("minute 60 invalid") << uint(60 * 32) << 0x21u << QDateTime();
    QTest::newRow("second 60 invalid") << uint(30) << 0x21u << QDateTime();
}

void TestZipTime::dosStampReadBack()
{
    QFETCH(uint, time);
    QFETCH(uint, date);
    QFETCH(QDateTime, expected);
    const QDateTime got = zip_fromDosStamp(uint16_t(time), uint16_t(date));
    // For rows that must fail, the test only checks that the result is invalid.
    if (!expected.isValid()) {
        QVERIFY(!got.isValid());
        return;
    }
    QCOMPARE(got, expected);
    QCOMPARE(got.timeSpec(), Qt::LocalTime);
    QCOMPARE(got.time().msec(), 0);
}

void TestZipTime::fileTimestampKeepsWallClock()
{
    // Daylight saving here is in force all year, giving UTC+2, the same as the stamp's 7200-second
    // offset. So the local fields should match the stamp's own fields.
    ZoneGuard zone("CET-1CEST,J1/0,J365/25");
    // A file modified at 14:07:59 local time in the writing's own season.
    const QDateTime modified(QDate(2021, 7, 15), QTime(14, 7, 59), Qt::OffsetFromUTC, 7200);
    const QDateTime fields = zip_fromFileTimestamp(modified);
    QCOMPARE(fields.date(), QDate(2021, 7, 15));
    QCOMPARE(fields.time(), QTime(14, 7, 59));
    const ZipDosStamp s = zip_toDosStamp(fields);
    // The round trip loses the odd second: 59 is stored as 29 and reads back as 58.
    QCOMPARE(zip_fromDosStamp(s.time, s.date).time(), QTime(14, 7, 58));
}

void TestZipTime::setFileTimestamp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty path is expected to succeed, and a file that does not exist is expected to fail.
    QVERIFY(zip_setFileTimestamp(QString(), QDateTime::currentDateTime()));
    QVERIFY(!zip_setFileTimestamp(dir.filePath("missing"), QDateTime::currentDateTime()));

    const QString path = touched(dir.filePath("f.txt")).filePath();
    // An even second is used so the time is not changed by DOS two-second rounding.
    const QDateTime stamp(QDate(2019, 3, 4), QTime(5, 6, 8), Qt::LocalTime);
    QVERIFY(zip_setFileTimestamp(path, stamp));
    QCOMPARE(mtimeOf(path), time_t(stamp.toSecsSinceEpoch()));
    QCOMPARE(QFileInfo(path).lastModified(), stamp);
}

void TestZipTime::setFileTimestampRefusesInvalid_data()
{
    QTest::addColumn<QDateTime>("stamp");
    // A DOS date with month 0 decodes to an invalid QDateTime, as dosStampReadBack checks.
    QTest::newRow("dos month 0") << zip_fromDosStamp(0, uint16_t(41 * 512 + 0 * 32 + 1));
    QTest::newRow("null") << QDateTime();
    QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(12, 0), Qt::UTC);
    QTest::newRow("after 2106") << QDateTime(QDate(2107, 1, 1), QTime(0, 0), Qt::UTC);
}

void TestZipTime::setFileTimestampRefusesInvalid()
{
    QFETCH(QDateTime, stamp);
    QTemporaryDir dir;
    const QString path = touched(dir.filePath("f.txt")).filePath();
    // A known time is set first, so the final comparison shows that the refused call left the
    // file's mtime unchanged.
    const QDateTime known(QDate(2019, 3, 4), QTime(5, 6, 8), Qt::UTC);
    QVERIFY(zip_setFileTimestamp(path, known));
    QVERIFY(!zip_setFileTimestamp(path, stamp));
    QCOMPARE(mtimeOf(path), time_t(known.toSecsSinceEpoch()));
}

QTEST_GUILESS_MAIN(TestZipTime)
#include "tst_ziptime.moc"
