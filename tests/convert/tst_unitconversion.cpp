/*
 * Checks the unit helpers against known values. These are the in-place conversions that take an
 * array and a count, the whole-gallon rounding of litres, and the choice of speed unit from option
 * flags, with its label.
 */
#include "optionmask.h"
#include "unitconversion.h"

#include <QtTest>

class TestUnitConversion : public QObject
{
    Q_OBJECT
private slots:
    void inPlace_data();
    void inPlace();
    void gallonInt_data();
    void gallonInt();
    void speedUnit_data();
    void speedUnit();
};

void TestUnitConversion::inPlace_data()
{
    QTest::addColumn<int>("conversion");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // 1 m/s is 3600 m an hour, divided by 1852 m per nautical mile.
    QTest::newRow("1 m/s in knots") << 0 << 1.0 << 3600.0 / 1852;
    QTest::newRow("1 m/s in mph") << 1 << 1.0 << 3600.0 / 1609.34;
    QTest::newRow("3 m in feet") << 2 << 3.0 << 9.84252;
    QTest::newRow("20 C in F") << 3 << 20.0 << 68.0;
    // -40 is where the two scales meet.
    QTest::newRow("-40 C in F") << 3 << -40.0 << -40.0;
    QTest::newRow("100 kPa in psi") << 4 << 100.0 << 14.503773773020923;
    QTest::newRow("10 L in gallons") << 5 << 10.0 << 2.64172;
}

// The first n values change, the rest stays.
void TestUnitConversion::inPlace()
{
    QFETCH(int, conversion);
    QFETCH(double, value);
    QFETCH(double, expected);
    // Ordered to match the conversion column, 0 to 5.
    void (*const conversions[])(double *, int) = {toKnots, toMph, toFeets, toFahrenheit, toPSI, toGallons};
    // With a count of 2, the third element must keep its value.
    double v[3] = {value, value, value};
    conversions[conversion](v, 2);
    QVERIFY(qAbs(v[0] - expected) < 1e-12);
    QCOMPARE(v[1], v[0]);
    QCOMPARE(v[2], value);
}

void TestUnitConversion::gallonInt_data()
{
    QTest::addColumn<int>("liters");
    QTest::addColumn<int>("gallons");
    QTest::newRow("200 L") << 200 << 53;
    // 0.264 rounds to 0 and 0.528 to 1, so the result is rounded to nearest, not cut.
    QTest::newRow("1 L") << 1 << 0;
    QTest::newRow("2 L") << 2 << 1;
    QTest::newRow("0") << 0 << 0;
    // -52.83 becomes -53: rounding goes away from zero on negatives as well.
    QTest::newRow("-200 L away from zero") << -200 << -53;
    QTest::newRow("large") << 1000000 << 264172;
}

void TestUnitConversion::gallonInt()
{
    QFETCH(int, liters);
    QFETCH(int, gallons);
    QCOMPARE(toGallonInt(liters), gallons);
}

void TestUnitConversion::speedUnit_data()
{
    QTest::addColumn<qulonglong>("flags");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    // With both flags set, knots is chosen.
    QTest::newRow("knots win") << qulonglong(OptKnots | OptMph) << int(SpeedUnit::Knots) << "knots";
    QTest::newRow("mph") << qulonglong(OptMph) << int(SpeedUnit::Mph) << "mph";
    // Every unit flag except the two speed ones falls back to metres per second.
    QTest::newRow("neither") << qulonglong(OptUnitMask & ~(OptKnots | OptMph)) << int(SpeedUnit::MetresPerSecond) << "m/s";
}

void TestUnitConversion::speedUnit()
{
    QFETCH(qulonglong, flags);
    QFETCH(int, unit);
    QFETCH(QString, text);
    QCOMPARE(int(speedUnitOf(flags)), unit);
    QCOMPARE(QString::fromLatin1(speedUnitText(speedUnitOf(flags))), text);
}

QTEST_GUILESS_MAIN(TestUnitConversion)
#include "tst_unitconversion.moc"
