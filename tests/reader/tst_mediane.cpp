/*
 * Exercises the Mediane collector, which gathers samples through Append and reports a median and
 * an average over bounds given only at query time. When min exceeds max, the bounds mark a
 * clockwise arc across north, and samples are expected in arc order, with samples at or below max
 * counted one turn (360) higher. The data-driven case checks both results per row. The other cases
 * check state: separate collectors queried in turn, clear, appending after a query, and the free
 * lessThan comparator with its global lessThanMax.
 */
#include "mediane.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

void appendAll(Mediane &m, const QVector<double> &samples)
{
    for (double v : samples)
        m.Append(v);
}

} // namespace

class TestMediane : public QObject
{
    Q_OBJECT
private slots:
    void medianAndAverage_data();
    void medianAndAverage();
    void wrappedCollectorsWithDifferentBounds();
    void clearStartsANewWindow();
    void appendAfterMedianSortsAgain();
    void lessThanOrdersClockwiseFromArcEnd();
};

void TestMediane::medianAndAverage_data()
{
    // Each row gives the samples, the bounds passed to both queries, and the expected median and
    // average.
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("average");

    // Wind angles: an arc from min clockwise to max, wrapped when min > max.
    QTest::newRow("arc grown across north")
        << QVector<double>{350, 10, 355, 5} << 350.0 << 10.0 << 360.0 << 360.0;
    QTest::newRow("two samples across north")
        << QVector<double>{350, 5} << 350.0 << 5.0 << 357.5 << 357.5;
    // Along the arc 340, 350, 355, 5, the middle pair 350 and 355 gives 352.5, and the average
    // (340+350+355+365)/4 is also 352.5.
    QTest::newRow("middle pair both before north")
        << QVector<double>{5, 355, 350, 340} << 340.0 << 5.0 << 352.5 << 352.5;
    // Ordered from 350 as 350, 2, 4, 6, the middle pair 2 and 4 gives 3, while the average
    // (350+362+364+366)/4 = 360.5 is expected as 0.5.
    QTest::newRow("middle pair both past north")
        << QVector<double>{6, 350, 4, 2} << 350.0 << 6.0 << 3.0 << 0.5;
    // Arc order is 355, 5, 15, and the average (355+365+375)/3 = 365 is expected back as 5.
    QTest::newRow("odd count gives the sample itself")
        << QVector<double>{15, 355, 5} << 355.0 << 15.0 << 5.0 << 5.0;
    QTest::newRow("sample at the arc's end counts one turn more")
        << QVector<double>{10, 350, 10} << 350.0 << 10.0 << 10.0 << (350.0 + 370 + 370) / 3 - 360;
    // 10 and 20, then 195 at equal distance from both ends: the arc's start
    // moved to 195, so the arc runs 195, 10, 20 clockwise.
    QTest::newRow("arc after a tie")
        << QVector<double>{10, 20, 195} << 195.0 << 20.0 << 10.0 << 315.0;

    // Everything else is ordinary, also above 360 and below 0.
    QTest::newRow("plain even count above 360")
        << QVector<double>{1990, 2010} << 1990.0 << 2010.0 << 2000.0 << 2000.0;
    QTest::newRow("plain odd count in arrival order")
        << QVector<double>{30, 10, 20, 50, 40} << 10.0 << 50.0 << 30.0 << 30.0;
    // Here min is below max, so 359 and 1 are plain numbers and the median is their midpoint 180.
    QTest::newRow("heading from 359 to 1 is no arc")
        << QVector<double>{359, 1} << 1.0 << 359.0 << 180.0 << 180.0;
    QTest::newRow("signed values")
        << QVector<double>{-10, -30, -20, -25} << -30.0 << -10.0 << -22.5 << -21.25;
    QTest::newRow("one sample") << QVector<double>{42} << 42.0 << 42.0 << 42.0 << 42.0;
    QTest::newRow("one sample on a wrapped arc") << QVector<double>{5} << 350.0 << 10.0 << 5.0 << 5.0;

    QTest::newRow("non-finite samples dropped")
        << QVector<double>{10, NaN, Inf, 20, -Inf} << 10.0 << 20.0 << 15.0 << 15.0;
    // With no finite sample left, the median is expected as 0 and the average as NaN, the same as
    // for no samples at all.
    QTest::newRow("only samples that are not numbers")
        << QVector<double>{NaN, NaN} << 0.0 << 0.0 << 0.0 << NaN;
    QTest::newRow("no samples") << QVector<double>{} << 0.0 << 0.0 << 0.0 << NaN;
}

void TestMediane::medianAndAverage()
{
    QFETCH(QVector<double>, samples);
    QFETCH(double, min);
    QFETCH(double, max);
    Mediane m;
    appendAll(m, samples);
    // Median first, then average, as a point is completed.
    QTEST(m.GetMediane(min, max), "median");
    QTEST(m.GetAverage(min, max), "average");
}

// The order of one wrapped collector must not leak into the next one.
void TestMediane::wrappedCollectorsWithDifferentBounds()
{
    Mediane awa, twd;
    appendAll(awa, {350, 10, 355, 5});
    appendAll(twd, {300, 20, 50, 310});

    QCOMPARE(awa.GetMediane(350, 10), 360.0);
    // The twd arc runs 300, 310, 20, 50, so the middle pair 310 and 380 gives 345, and the average
    // (300+310+380+410)/4 gives 350.
    QCOMPARE(twd.GetMediane(300, 60), 345.0);
    QCOMPARE(twd.GetAverage(300, 60), 350.0);
    QCOMPARE(awa.GetAverage(350, 10), 360.0);

    // The same sets are fed to collectors created in the opposite order, so neither result can
    // depend on which collector was sorted first.
    Mediane first, second;
    appendAll(first, {300, 20, 50, 310});
    appendAll(second, {350, 10, 355, 5});
    QCOMPARE(first.GetMediane(300, 60), 345.0);
    QCOMPARE(second.GetMediane(350, 10), 360.0);
}

void TestMediane::clearStartsANewWindow()
{
    Mediane m;
    appendAll(m, {350, 10, 355, 5});
    QCOMPARE(m.GetMediane(350, 10), 360.0);

    m.clear();
    // After clear, the collector reports like an empty one: median 0 and average NaN.
    QCOMPARE(m.GetMediane(0, 0), 0.0);
    QVERIFY(std::isnan(m.GetAverage(0, 0)));

    m.clear();
    appendAll(m, {40, 10, 30, 20});
    QCOMPARE(m.GetMediane(10, 40), 25.0);
    QCOMPARE(m.GetAverage(10, 40), 25.0);
}

void TestMediane::appendAfterMedianSortsAgain()
{
    Mediane m;
    appendAll(m, {10, 30});
    QCOMPARE(m.GetMediane(10, 30), 20.0);
    m.Append(0);
    // The samples must now sort to 0, 10, 30 for the median 10, whereas the earlier order 10, 30,
    // 0 would put 30 in the middle.
    QCOMPARE(m.GetMediane(0, 30), 10.0);
}

void TestMediane::lessThanOrdersClockwiseFromArcEnd()
{
    std::vector<double> v{10, 5, 355, 350};
    // lessThan reads the global lessThanMax, so it must be set before sorting; with 10, values at
    // or below 10 sort after those above it.
    lessThanMax = 10;
    std::sort(v.begin(), v.end(), lessThan);
    QCOMPARE(v, (std::vector<double>{350, 355, 5, 10}));
}

QTEST_GUILESS_MAIN(TestMediane)
#include "tst_mediane.moc"
