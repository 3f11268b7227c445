/*
 * Drives the grid alignment functions of gridalign.h with Qt Test data tables, every time in
 * milliseconds around the start S. The align rows cover a first file, with or without a range
 * start, and later files that carry on the grid an earlier file left. Each align row fixes the new
 * grid point, the first window's length, whether a lead-in interval follows that window and
 * whether a pending point is due. The helpers firstGridPointAtOrAfter, firstPhasePointAtOrAfter
 * and pendingPointDue get rows of their own, and every test function also checks rules that hold
 * for all of its rows.
 */
#include "gridalign.h"

#include <QtTest>

#include <optional>

// QTest::addColumn needs a type known to Qt's meta-type system, so without this the optional
// columns would not compile.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
// 2021-07-01 06:00:00 UTC, in ms.
constexpr qint64 S = 1625119200000;
// Most rows use this ten-second interval; a Day is a whole number of them (8640), so gaps of whole
// days leave the phase unchanged.
constexpr qint64 I = 10000;
constexpr qint64 Day = 86400000;
// 9999 hours is 35,996,400,000 ms, far past the 32-bit range, so these rows need 64-bit arithmetic
// throughout.
constexpr qint64 Hours9999 = 9999LL * 3600 * 1000;
// An empty optional, meaning no grid from an earlier file or no range start.
const std::optional<qint64> None;
} // namespace

class TestGridAlign : public QObject
{
    Q_OBJECT
private slots:
    void align_data();
    void align();
    void firstGridPoint_data();
    void firstGridPoint();
    void firstPhasePoint_data();
    void firstPhasePoint();
    void pendingPoint_data();
    void pendingPoint();
};

void TestGridAlign::align_data()
{
    QTest::addColumn<std::optional<qint64>>("grid");        // before this file
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<std::optional<qint64>>("rangeStart");  // the file starts at S
    QTest::addColumn<qint64>("expectedGrid");
    QTest::addColumn<qint64>("firstWindow");
    QTest::addColumn<bool>("leadIn");
    QTest::addColumn<bool>("pendingDue");

    // First usable file.
    QTest::newRow("no range") << None << I << None << S + I << I << false << false;
    QTest::newRow("no range, 9999 hours") << None << Hours9999 << None << S + Hours9999 << Hours9999 << false << false;
    QTest::newRow("range 300 ms after start: first window one interval plus 300 ms")
        << None << I << std::optional<qint64>(S + 300) << S + 300 + I << I + 300 << false << false;
    // With the range 499 ms after S its own point is too close to S, so the grid moves one
    // interval on and the first window grows to I + 499; the next row, at 500 ms, keeps the point
    // itself.
    QTest::newRow("range 499 ms after start still counts as the start")
        << None << I << std::optional<qint64>(S + 499) << S + 499 + I << I + 499 << false << false;
    QTest::newRow("range 500 ms after start is later")
        << None << I << std::optional<qint64>(S + 500) << S + 500 << qint64(500) << false << false;
    QTest::newRow("range long before the start keeps its phase")
        << None << I << std::optional<qint64>(S - 3 * I - 2000) << S + I - 2000 << I - 2000 << false << false;
    // A thousand days is a whole number of one-second intervals, leaving a phase of 250 ms; S +
    // 250 is too close to S, so the grid moves on to S + 1250.
    QTest::newRow("range years before the start, one-second interval")
        << None << qint64(1000) << std::optional<qint64>(S - 1000 * Day + 250) << S + 1250 << qint64(1250) << false
        << false;
    QTest::newRow("range exactly one interval later: no lead-in")
        << None << I << std::optional<qint64>(S + I) << S + I << I << false << false;
    // The windows before the range are read as any others, on its phase.
    QTest::newRow("range several intervals later: windows on its phase from the start")
        << None << I << std::optional<qint64>(S + 35000) << S + 5000 << qint64(5000) << false << false;
    QTest::newRow("range on the grid of the run without it: the same windows")
        << None << I << std::optional<qint64>(S + 7 * I) << S + I << I << false << false;
    // The whole days drop out, leaving a phase of 200 ms, too close to S, so the first point is S
    // + 200 + I.
    QTest::newRow("range 200 ms into an interval, years later")
        << None << I << std::optional<qint64>(S + 1000 * Day + 200) << S + 200 + I << I + 200 << false << false;

    // Later files.
    QTest::newRow("second file after a long gap keeps the phase")
        << std::optional<qint64>(S - 5 * Day + 3000) << I << None << S + 3000 << qint64(3000) << false << true;
    // The old phase of 250 ms is too close to S, so the grid is S + 1250: a first window of 250 ms
    // followed by a lead-in of one interval.
    QTest::newRow("gap of three years, one-second interval")
        << std::optional<qint64>(S - 1095 * Day + 250) << qint64(1000) << None << S + 1250 << qint64(250) << true
        << true;
    // The range start S + 60000 plays no part here; the grid follows the earlier file's phase of
    // 7000 ms.
    QTest::newRow("gap with a range: the range does not move the grid")
        << std::optional<qint64>(S - 2 * Day + 7000) << I << std::optional<qint64>(S + 60000) << S + 7000
        << qint64(7000) << false << true;
    // The window up to S + 499 is kept and a lead-in interval reaches the grid; a pending point is
    // still due at this distance.
    QTest::newRow("grid 499 ms after the start: one more interval, short lead-in")
        << std::optional<qint64>(S + 499) << I << None << S + 499 + I << qint64(499) << true << true;
    // The next point on the old grid, S - 1 + I, is far enough from S to be taken directly.
    QTest::newRow("grid just before the start: one step")
        << std::optional<qint64>(S - 1) << I << None << S - 1 + I << I - 1 << false << true;
    // In this row and the overlap rows after it the old grid is kept and no pending point is due.
    QTest::newRow("grid 500 ms after the start: overlap, nothing pending")
        << std::optional<qint64>(S + 500) << I << None << S + 500 << qint64(500) << false << false;
    QTest::newRow("overlap within one interval: one window holds both files")
        << std::optional<qint64>(S + 6000) << I << None << S + 6000 << qint64(6000) << false << false;
    QTest::newRow("overlap of exactly one interval")
        << std::optional<qint64>(S + I) << I << None << S + I << I << false << false;
    // A grid 25000 ms past S is kept: a first window of 15000 ms plus one lead-in interval of
    // 10000 ms reaches it.
    QTest::newRow("overlap of more than one interval: lead-in drops the remainder")
        << std::optional<qint64>(S + 25000) << I << None << S + 25000 << qint64(15000) << true << false;
}

void TestGridAlign::align()
{
    QFETCH(std::optional<qint64>, grid);
    QFETCH(qint64, interval);
    QFETCH(std::optional<qint64>, rangeStart);
    const GridStart g = alignGrid(grid, S, interval, rangeStart);
    QTEST(g.grid, "expectedGrid");
    QTEST(g.firstWindowMs, "firstWindow");
    QTEST(g.leadIn, "leadIn");
    QTEST(g.pendingDue, "pendingDue");
    // The windows of a file always end on the grid, and the first point
    // window never ends before the tolerance after the start.
    const qint64 firstPointWindowEnd = S + g.firstWindowMs + (g.leadIn ? interval : 0);
    QCOMPARE(firstPointWindowEnd, g.grid);
    // Only a row with neither an earlier grid nor a range start may leave the grid closer to S
    // than GridToleranceMs.
    QVERIFY(g.grid >= S + GridToleranceMs || (!grid && !rangeStart));
}

// A grid point never moves backward: one already at or after the limit comes back unchanged, an
// earlier one is stepped on by whole intervals.
void TestGridAlign::firstGridPoint_data()
{
    QTest::addColumn<qint64>("grid");
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("already there") << S << I << S << S;
    QTest::newRow("after the limit") << S + 1 << I << S << S + 1;
    QTest::newRow("one step") << S - 1 << I << S << S - 1 + I;
    QTest::newRow("exact multiple") << S - 3 * I << I << S << S;
    // 5,184,000,005 one-millisecond steps end exactly on S.
    QTest::newRow("sixty days and a bit, 1 ms interval") << S - 60 * Day - 5 << qint64(1) << S << S;
    // The expected value is a ceiling division: the fewest whole intervals that reach from the
    // grid to S.
    QTest::newRow("three years of 9999 hours")
        << S - 1095 * Day << Hours9999 << S << S - 1095 * Day + Hours9999 * ((1095 * Day + Hours9999 - 1) / Hours9999);
}

void TestGridAlign::firstGridPoint()
{
    QFETCH(qint64, grid);
    QFETCH(qint64, interval);
    QFETCH(qint64, limit);
    const qint64 g = firstGridPointAtOrAfter(grid, interval, limit);
    QTEST(g, "expected");
    QVERIFY(g >= limit);
    // The result must be the first such point: the grid itself or a point whose predecessor lies
    // before the limit.
    QVERIFY(g == grid || g - interval < limit);
    QCOMPARE((g - grid) % interval, qint64(0));
}

// Unlike a grid point, a phase anchor may lie after the limit; it is moved back or on by whole
// intervals to the one point within one interval at or after the limit.
void TestGridAlign::firstPhasePoint_data()
{
    QTest::addColumn<qint64>("anchor");
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("at the limit") << S << I << S << S;
    QTest::newRow("anchor later: back by whole intervals") << S + 3 * I + 7 << I << S << S + 7;
    QTest::newRow("anchor later by less than one interval") << S + 7 << I << S << S + 7;
    QTest::newRow("anchor earlier: on by whole intervals") << S - 3 * I + 7 << I << S << S + 7;
    // The anchor S - 1 is one ms short of S, so its first point at or after S is S + I - 1.
    QTest::newRow("anchor earlier, just past a point") << S - 1 << I << S << S + I - 1;
    QTest::newRow("anchor years later, 9999 hours") << S + 1095 * Day << Hours9999 << S
                                                    << S + (1095 * Day) % Hours9999;
}

void TestGridAlign::firstPhasePoint()
{
    QFETCH(qint64, anchor);
    QFETCH(qint64, interval);
    QFETCH(qint64, limit);
    const qint64 g = firstPhasePointAtOrAfter(anchor, interval, limit);
    QTEST(g, "expected");
    // Holds for every row: at or after the limit and less than one interval beyond it.
    QVERIFY(g >= limit && g - interval < limit);
    QCOMPARE((anchor - g) % interval, qint64(0));
}

// Each pair differs by one ms across its minimum and gets opposite answers; a span of zero is not
// due.
void TestGridAlign::pendingPoint_data()
{
    QTest::addColumn<qint64>("accumulated");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<bool>("due");

    QTest::newRow("after the last file: 60000 ms dropped") << qint64(60000) << PendingAfterLastFileMs << false;
    QTest::newRow("after the last file: 60001 ms written") << qint64(60001) << PendingAfterLastFileMs << true;
    QTest::newRow("between files: 500 ms dropped") << qint64(500) << PendingBetweenFilesMs << false;
    QTest::newRow("between files: 501 ms written") << qint64(501) << PendingBetweenFilesMs << true;
    QTest::newRow("nothing gathered") << qint64(0) << PendingBetweenFilesMs << false;
}

void TestGridAlign::pendingPoint()
{
    QFETCH(qint64, accumulated);
    QFETCH(qint64, minimum);
    QTEST(pendingPointDue(accumulated, minimum), "due");
}

// The generated main needs no GUI, and the .moc include is required because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestGridAlign)
#include "tst_gridalign.moc"
