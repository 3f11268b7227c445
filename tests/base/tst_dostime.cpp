/*
 * Checks the DOS date-time helpers against Qt's calendar and against values packed by DatBuilder.
 * daysFromCivil is compared with QDate's Julian days over 1900–2109. Packed values convert to Unix
 * seconds only when they name a real date. Packing and unpacking fields round-trips, including the
 * two-second rounding and the seven-bit year wrap.
 */
#include "datbuilder.h"
#include "dostime.h"

#include <QtTest>

class TestDosTime : public QObject
{
    Q_OBJECT
private slots:
    void daysAgreeWithQDate();
    void calendarDates_data();
    void calendarDates();
    void layout_data();
    void layout();
};

void TestDosTime::daysAgreeWithQDate()
{
    // Subtracting the Julian day of 1970-01-01 gives days since the Unix epoch. The range covers
    // the non-leap years 1900 and 2100 and the leap year 2000.
    const qint64 epoch = QDate(1970, 1, 1).toJulianDay();
    for (QDate d(1900, 1, 1); d.year() < 2110; d = d.addDays(1))
        QCOMPARE(daysFromCivil(d.year(), d.month(), d.day()), int64_t(d.toJulianDay() - epoch));
}

void TestDosTime::calendarDates_data()
{
    QTest::addColumn<uint>("fat");
    QTest::addColumn<bool>("calendar");
    QTest::addColumn<qint64>("seconds"); // as UTC, when calendar
    // Returns UTC seconds since the epoch, the unit that dosToUnixSeconds produces.
    const auto ms = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
    };
    // Only even seconds are used in these rows, because the packed form holds two-second steps.
    QTest::newRow("2020-06-01 12:00:58") << DatBuilder::fatTime(2020, 6, 1, 12, 0, 58) << true
                                         << ms(2020, 6, 1, 12, 0, 58);
    QTest::newRow("1980-01-01") << DatBuilder::fatTime(1980, 1, 1, 0, 0, 0) << true << ms(1980, 1, 1, 0, 0, 0);
    QTest::newRow("2107-12-31 23:59:58") << DatBuilder::fatTime(2107, 12, 31, 23, 59, 58) << true
                                         << ms(2107, 12, 31, 23, 59, 58);
    QTest::newRow("2000-02-29") << DatBuilder::fatTime(2000, 2, 29, 1, 2, 4) << true << ms(2000, 2, 29, 1, 2, 4);
    // DatBuilder packs impossible dates as they stand. 2100 is no leap year, so February 29 must
    // be rejected.
    QTest::newRow("2100-02-29") << DatBuilder::fatTime(2100, 2, 29, 0, 0, 0) << false << qint64(0);
    QTest::newRow("2020-02-31") << DatBuilder::fatTime(2020, 2, 31, 0, 0, 0) << false << qint64(0);
    QTest::newRow("2020-04-31") << DatBuilder::fatTime(2020, 4, 31, 0, 0, 0) << false << qint64(0);
    // Raw values rather than packed dates; neither names a calendar date.
    QTest::newRow("zero") << 0u << false << qint64(0);
    QTest::newRow("one") << 1u << false << qint64(0);
}

void TestDosTime::calendarDates()
{
    QFETCH(uint, fat);
    QFETCH(bool, calendar);
    QFETCH(qint64, seconds);
    QCOMPARE(isCalendarDosDateTime(fat), calendar);
    // Preset to -1, so the check also proves that a rejected value leaves the output untouched.
    int64_t s = -1;
    QCOMPARE(dosToUnixSeconds(fat, &s), calendar);
    QCOMPARE(qint64(s), calendar ? seconds : qint64(-1));
}

void TestDosTime::layout_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<uint>("packed");
    QTest::addColumn<int>("yearBack");
    QTest::addColumn<int>("secondBack");
    QTest::newRow("first year") << 1980 << 0 << true << DatBuilder::fatTime(1980, 6, 30, 13, 45, 0) << 1980 << 0;
    // 59 is stored as 29 two-second steps, and unpacks as 58.
    QTest::newRow("odd second rounds down") << 2021 << 59 << true << DatBuilder::fatTime(2021, 6, 30, 13, 45, 58)
                                            << 2021 << 58;
    QTest::newRow("last year") << 2107 << 58 << true << DatBuilder::fatTime(2107, 6, 30, 13, 45, 58) << 2107 << 58;
    // The field holds seven bits: years beyond it wrap, for callers that choose so.
    QTest::newRow("1979 wraps to 2107") << 1979 << 2 << false << DatBuilder::fatTime(2107, 6, 30, 13, 45, 2) << 2107
                                        << 2;
    QTest::newRow("2108 wraps to 1980") << 2108 << 2 << false << DatBuilder::fatTime(1980, 6, 30, 13, 45, 2) << 1980
                                        << 2;
}

void TestDosTime::layout()
{
    QFETCH(int, year);
    QFETCH(int, second);
    QFETCH(uint, packed);
    // dosYearFits is false exactly where packing would wrap.
    QTEST(dosYearFits(year), "fits");
    const DosFields f{year, 6, 30, 13, 45, second};
    QCOMPARE(packDosDateTime(f), packed);
    // Splitting into the date and time halves and joining them again must give the same value.
    QCOMPARE(dosDateTime(dosDateHalf(packed), dosTimeHalf(packed)), packed);
    const DosFields back = dosFields(packed);
    QTEST(back.year, "yearBack");
    QCOMPARE(back.month, 6);
    QCOMPARE(back.day, 30);
    QCOMPARE(back.hour, 13);
    QCOMPARE(back.minute, 45);
    QTEST(back.second, "secondBack");
}

// The tests need no GUI, so the test runs without a window system.
QTEST_GUILESS_MAIN(TestDosTime)
#include "tst_dostime.moc"
