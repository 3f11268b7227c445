/*
 * Tests the FAT date-time helpers against Qt's calendar. daysFromCivil is checked against QDate
 * Julian days, and packed values are converted to Unix seconds, with impossible dates rejected.
 * Fields are then packed back into the 32-bit form, within the years that form can hold.
 * DatBuilder::fatTime builds the packed values that the rows compare against.
 */
#include "datbuilder.h"
#include "fattime.h"

#include <QtTest>

class TestFatTime : public QObject
{
    Q_OBJECT
private slots:
    void daysAgreeWithQDate();
    void calendarDates_data();
    void calendarDates();
    void packing_data();
    void packing();
};

void TestFatTime::daysAgreeWithQDate()
{
    // This is the Julian day of 1970-01-01, so subtracting it gives days since the Unix epoch,
    // which is what daysFromCivil returns.
    const qint64 epoch = QDate(1970, 1, 1).toJulianDay();
    // The span runs from 1900 through 2109, so it covers the leap year 2000 and the non-leap
    // century year 2100.
    for (QDate d(1900, 1, 1); d.year() < 2110; d = d.addDays(1))
        QCOMPARE(daysFromCivil(d.year(), d.month(), d.day()), int64_t(d.toJulianDay() - epoch));
}

void TestFatTime::calendarDates_data()
{
    QTest::addColumn<uint>("fat");
    QTest::addColumn<bool>("calendar");
    QTest::addColumn<qint64>("seconds"); // as UTC, when calendar
    const auto ms = [](int y, int mo, int d, int h, int mi, int s) {
        // This gives whole seconds since the epoch for a UTC calendar time, which is the value
        // fatToUnixSeconds must produce.
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
    };
    QTest::newRow("2020-06-01 12:00:58") << DatBuilder::fatTime(2020, 6, 1, 12, 0, 58) << true
                                         << ms(2020, 6, 1, 12, 0, 58);
    QTest::newRow("1980-01-01") << DatBuilder::fatTime(1980, 1, 1, 0, 0, 0) << true << ms(1980, 1, 1, 0, 0, 0);
    QTest::newRow("2107-12-31 23:59:58") << DatBuilder::fatTime(2107, 12, 31, 23, 59, 58) << true
                                         << ms(2107, 12, 31, 23, 59, 58);
    QTest::newRow("2000-02-29") << DatBuilder::fatTime(2000, 2, 29, 1, 2, 4) << true << ms(2000, 2, 29, 1, 2, 4);
    // 2100 is not a leap year, so 29 February fits the packed fields but is not a real date. Both
    // checks must then report false.
    QTest::newRow("2100-02-29") << DatBuilder::fatTime(2100, 2, 29, 0, 0, 0) << false << qint64(0);
    QTest::newRow("2020-02-31") << DatBuilder::fatTime(2020, 2, 31, 0, 0, 0) << false << qint64(0);
    QTest::newRow("2020-04-31") << DatBuilder::fatTime(2020, 4, 31, 0, 0, 0) << false << qint64(0);
    QTest::newRow("zero") << 0u << false << qint64(0);
    QTest::newRow("one") << 1u << false << qint64(0);
}

void TestFatTime::calendarDates()
{
    QFETCH(uint, fat);
    QFETCH(bool, calendar);
    QFETCH(qint64, seconds);
    QCOMPARE(isCalendarFatTime(fat), calendar);
    // The output starts at -1, so the comparison two lines down also proves that a rejected value
    // leaves the output untouched.
    int64_t s = -1;
    QCOMPARE(fatToUnixSeconds(fat, &s), calendar);
    QCOMPARE(qint64(s), calendar ? seconds : qint64(-1));
}

void TestFatTime::packing_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("packed");
    QTest::newRow("1979") << 1979 << false;
    QTest::newRow("1980") << 1980 << true;
    QTest::newRow("2107") << 2107 << true;
    QTest::newRow("2108") << 2108 << false;
}

void TestFatTime::packing()
{
    QFETCH(int, year);
    QFETCH(bool, packed);
    FatFields f;
    f.year = year;
    f.month = 12;
    f.day = 31;
    f.hour = 23;
    f.minute = 59;
    f.second = 59; // halved, rounding down
    // This is a sentinel. When packFatTime refuses a year, the value must come back unchanged, as
    // the else branch checks.
    uint32_t fat = 0xDEADBEEF;
    QCOMPARE(packFatTime(f, &fat), packed);
    if (packed) {
        // 59 seconds packs as 58: seconds are stored halved and rounded down, so the round trip
        // through fatFields also gives 58.
        QCOMPARE(fat, DatBuilder::fatTime(year, 12, 31, 23, 59, 58));
        const FatFields back = fatFields(fat);
        QCOMPARE(back.year, year);
        QCOMPARE(back.second, 58);
    } else {
        QCOMPARE(fat, 0xDEADBEEFu);
    }
}

QTEST_GUILESS_MAIN(TestFatTime)
#include "tst_fattime.moc"
