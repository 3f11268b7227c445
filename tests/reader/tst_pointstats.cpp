// The statistics of one point: sample updates, wind arcs, medians through the
// reader's collectors, reset, completion at the end of a window, HasData.

#include "pointprobe.h"

#include <QtTest>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

namespace {

// Quiet NaN and infinity, used as samples that the setters and collectors must ignore.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Feeds wind angles as the wind handler does: the first restarts the arc.
void feedArc(double *stat, Mediane &collector, const QVector<double> &angles)
{
    for (int i = 0; i < angles.size(); ++i) {
        // The first angle seeds every slot through initArrayValues. Later angles go through
        // windAngleMinMax, which widens the arc on the side nearer the new angle, as the arcs_data
        // rows expect.
        if (i == 0)
            LogReader::initArrayValues(stat, angles[i]);
        else
            LogReader::windAngleMinMax(stat, angles[i]);
        // Every angle also goes to the collector, the first included, so median and average cover
        // all samples.
        collector.Append(angles[i]);
    }
}

void feedAngles(PointProbe &r, const QVector<double> &angles)
{
    feedArc(r.awa, r.awaMedian, angles);
    // Marks apparent wind valid only when something was fed. An empty list leaves the flag false,
    // so CalcValues would not compute the awa results.
    r.apparentWindValid = !angles.isEmpty();
}

void feedSog(PointProbe &r, double v)
{
    // setArrayValue updates sogValid and the slots. As nonFiniteSamplesDropped shows, it skips NaN
    // and infinities.
    LogReader::setArrayValue(&r.sogValid, r.sog, v);
    r.sogMedian.Append(v);
}

QByteArray positionRecord(double lat, double lon)
{
    // A single-frame 129025 record at time 0 carrying the given latitude and longitude, ready for
    // onPosition129025 through bytesOf.
    return recordAt(0, DatBuilder::canId(129025), DatBuilder::position129025(lat, lon));
}

// One way to put something into a point, with whether a table row would show it.
struct Content {
    const char *name;
    // Sets one field directly on the reader, bypassing any message handler.
    void (*put)(LogReader &);
    // Whether HasData must report true after put runs.
    bool hasData;
};

// The expectations pin which flags HasData reads. Engine speed index 1 counts but index 2 does
// not, and engine hours index 0 counts but index 3 does not. A NaN latitude still counts as data;
// the true wind angle or an audio count alone do not.
const Content Contents[] = {
    {"nothing", [](LogReader &) {}, false},
    {"latitude only", [](LogReader &r) { r.lat = 0.5; }, true},
    {"longitude only", [](LogReader &r) { r.lon = -0.5; }, true},
    {"position not a number", [](LogReader &r) { r.lat = NaN; }, true},
    {"depth", [](LogReader &r) { r.depthValid = true; }, true},
    {"true wind", [](LogReader &r) { r.trueWindValid = true; }, true},
    {"apparent wind", [](LogReader &r) { r.apparentWindValid = true; }, true},
    {"true wind angle alone", [](LogReader &r) { r.twaValid = true; }, false},
    {"speed through water", [](LogReader &r) { r.stwValid = true; }, true},
    {"course", [](LogReader &r) { r.cogValid = true; }, true},
    {"pressure", [](LogReader &r) { r.atmPressureValid = true; }, true},
    {"main cabin temperature", [](LogReader &r) { r.mainCabinTempValid = true; }, true},
    {"outside humidity", [](LogReader &r) { r.humidityOutsideValid = true; }, true},
    {"log", [](LogReader &r) { r.logValid = true; }, true},
    {"battery 2", [](LogReader &r) { r.battery2Valid = true; }, true},
    {"roll", [](LogReader &r) { r.rollValid = true; }, true},
    {"last tank", [](LogReader &r) { r.tankLevelValid[TankBlackWater2] = true; }, true},
    {"speed of engine 1", [](LogReader &r) { r.engineRpmValid[1] = true; }, true},
    {"speed of engine 2", [](LogReader &r) { r.engineRpmValid[2] = true; }, false},
    {"hours of engine 3", [](LogReader &r) { r.engineHoursValid[3] = true; }, false},
    {"hours of engine 0", [](LogReader &r) { r.engineHoursValid[0] = true; }, true},
    {"fuel rate of engine 3", [](LogReader &r) { r.fuelRateValid[3] = true; }, true},
    {"gear oil of engine 2", [](LogReader &r) { r.gearOilTempValid[2] = true; }, true},
    {"exhaust of engine 3", [](LogReader &r) { r.exhaustTempValid[3] = true; }, true},
    {"second rudder", [](LogReader &r) { r.rudderValid[1] = true; }, true},
    {"starboard trim tab", [](LogReader &r) { r.trimTabStbdValid = true; }, true},
    {"rate of turn", [](LogReader &r) { r.rotValid = true; }, true},
    {"load cells", [](LogReader &r) { r.hasLoadCells = true; }, true},
    {"audio note alone", [](LogReader &r) { r.audioCount = 1; }, false},
};

} // namespace

class TestPointStats : public QObject
{
    Q_OBJECT
private slots:
    void angleDist_data();
    void angleDist();
    void arcs_data();
    void arcs();
    void plainArraysAreNoArcs();
    void emptyAndNanOnlyCollectors();
    void nonFiniteSamplesDropped();
    void twoWrappedArraysInOnePoint();
    void hasData_data();
    void hasData();
    void resetKeepsAndClears();
    void calcValuesWithoutPosition();
    void valuesAtThePosition();
    void positionNotAvailable();
};

// Signed shortest turn from the first angle to the second, positive clockwise. From 350 to 10 is
// +20 across north; from 100 to 40 is -60. Exactly opposite angles keep the sign of the order
// given.
void TestPointStats::angleDist_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("dist");
    QTest::newRow("clockwise across north") << 350.0 << 10.0 << 20.0;
    QTest::newRow("counter-clockwise across north") << 10.0 << 350.0 << -20.0;
    QTest::newRow("half circle forward is positive") << 0.0 << 180.0 << 180.0;
    QTest::newRow("half circle backward is negative") << 180.0 << 0.0 << -180.0;
    QTest::newRow("plain") << 100.0 << 40.0 << -60.0;
}

void TestPointStats::angleDist()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, dist);
    QCOMPARE(LogReader::angleDist(from, to), dist);
}

// First row worked through: the arc runs from 350 to 10. Samples past north are measured on a
// continuous scale, giving 350, 370, 355 and 365. The median is (355+365)/2 = 360 and the average
// is 1440/4 = 360, reported as 360 rather than 0.
void TestPointStats::arcs_data()
{
    QTest::addColumn<QVector<double>>("angles");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("average");

    QTest::newRow("grows across north") << QVector<double>{350, 10, 355, 5} << 350.0 << 10.0 << 360.0 << 360.0;
    QTest::newRow("two samples across north") << QVector<double>{350, 5} << 350.0 << 5.0 << 357.5 << 357.5;
    QTest::newRow("sample inside stays inside") << QVector<double>{10, 20, 15} << 10.0 << 20.0 << 15.0 << 15.0;
    QTest::newRow("half circle clockwise") << QVector<double>{0, 180} << 0.0 << 180.0 << 90.0 << 90.0;
    QTest::newRow("half circle counter-clockwise") << QVector<double>{180, 0} << 0.0 << 180.0 << 90.0 << 90.0;
    QTest::newRow("end moves to the nearer side") << QVector<double>{10, 20, 30} << 10.0 << 30.0 << 20.0 << 20.0;
    QTest::newRow("start moves to the nearer side") << QVector<double>{10, 20, 0} << 0.0 << 20.0 << 10.0 << 10.0;
    // The continuous samples 350, 370 and 340 give an average of 1060/3, about 353.3, while 340
    // becomes the new start.
    QTest::newRow("start moves back across north")
        << QVector<double>{350, 10, 340} << 340.0 << 10.0 << 350.0 << 1060.0 / 3;
    // From 20 clockwise to 195 is 175 degrees, and from 195 on to 10 is also 175. On this tie the
    // start moves. The average is (195 + 370 + 380)/3 = 315.
    QTest::newRow("tie moves the start") << QVector<double>{10, 20, 195} << 195.0 << 20.0 << 10.0 << 315.0;
}

void TestPointStats::arcs()
{
    QFETCH(QVector<double>, angles);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, median);
    QFETCH(double, average);

    PointProbe r;
    r.lat = 1; // a position arrived: CalcValues only completes the collectors
    feedAngles(r, angles);
    r.CalcValues(1000);
    QCOMPARE(r.awa[StatMin], start);
    QCOMPARE(r.awa[StatMax], end);
    // StatLast keeps the most recent sample as given, not its unwrapped value.
    QCOMPARE(r.awa[StatLast], angles.last());
    QCOMPARE(r.awa[StatMedian], median);
    QCOMPARE(r.awa[StatAverage], average);
}

// Engine speed and heading go through setArrayValue, not the wind path. Heading 359 and 1
// therefore give min 1, max 359 and median 180: a plain numeric spread with no wrap at north.
void TestPointStats::plainArraysAreNoArcs()
{
    PointProbe r;
    r.lat = 1;
    for (double v : {1990.0, 2010.0}) {
        LogReader::setArrayValue(&r.engineRpmValid[2], r.engineRpm[2], v);
        r.engineRpmMedian[2].Append(v);
    }
    for (double v : {359.0, 1.0}) {
        LogReader::setArrayValue(&r.headingValid, r.heading, v);
        r.headingMedian.Append(v);
    }
    r.CalcValues(1000);
    QCOMPARE(r.engineRpm[2][StatMedian], 2000.0);
    QCOMPARE(r.engineRpm[2][StatAverage], 2000.0);
    QCOMPARE(r.heading[StatMin], 1.0);
    QCOMPARE(r.heading[StatMax], 359.0);
    QCOMPARE(r.heading[StatMedian], 180.0);
    QCOMPARE(r.heading[StatAverage], 180.0);
}

void TestPointStats::emptyAndNanOnlyCollectors()
{
    PointProbe r;
    r.lat = 1;
    // A valid array whose collector got nothing, and one that got only NaN.
    LogReader::setArrayValue(&r.yawValid, r.yaw, 3);
    LogReader::setArrayValue(&r.pitchValid, r.pitch, 4);
    r.pitchMedian.Append(NaN);
    // Not valid: its collector's results are never computed.
    r.roll[StatMedian] = r.roll[StatAverage] = 7;
    // A valid array whose collector is empty or holds only NaN ends with median 0 and average NaN.
    // The invalid roll keeps the 7 written before.
    r.CalcValues(1000);
    for (const double *stat : {r.yaw, r.pitch}) {
        QCOMPARE(stat[StatMedian], 0.0);
        QVERIFY(std::isnan(stat[StatAverage]));
    }
    QCOMPARE(r.roll[StatMedian], 7.0);
    QCOMPARE(r.roll[StatAverage], 7.0);
}

void TestPointStats::nonFiniteSamplesDropped()
{
    PointProbe r;
    r.lat = 1;
    // Of NaN, Inf, 4, -Inf, 6 and NaN, only 4 and 6 reach the slots and the collector, giving min
    // 4, max 6, last 6, and median and average 5.
    for (double v : {NaN, Inf, 4.0, -Inf, 6.0, NaN})
        feedSog(r, v);
    QVERIFY(r.sogValid);
    QCOMPARE(r.sog[StatMin], 4.0);
    QCOMPARE(r.sog[StatMax], 6.0);
    QCOMPARE(r.sog[StatLast], 6.0);
    // StatAtPoint was seeded from the first finite sample, 4, and nothing replaced it.
    QCOMPARE(r.sog[StatAtPoint], 4.0);
    r.CalcValues(1000);
    QCOMPARE(r.sog[StatMedian], 5.0);
    QCOMPARE(r.sog[StatAverage], 5.0);

    bool valid = false;
    // The slots are pre-filled with 1 to 4 so the check can see that a NaN on a not-yet-valid
    // array neither sets the flag nor touches any slot.
    double stat[StatSlotsPlain] = {1, 2, 3, 4};
    LogReader::setArrayValue(&valid, stat, NaN);
    QVERIFY(!valid);
    QCOMPARE(stat[StatMin], 1.0);
}

void TestPointStats::twoWrappedArraysInOnePoint()
{
    // Each wrapped collector is ordered on its own arc: true wind direction
    // from 300 to 20, apparent wind angle from 340 to 10.
    PointProbe r;
    r.lat = 1;
    // The true wind direction samples unwrap to 300, 380, 330 and 370, giving median (330+370)/2 =
    // 350 and average 1380/4 = 345.
    feedArc(r.twd, r.twdMedian, {300, 20, 330, 10});
    // Set by hand because feedArc only fills slots and collector, and this flag decides whether
    // CalcValues computes the twd results.
    r.trueWindValid = true;
    // The apparent wind angles unwrap to 340, 370, 365 and 355, giving median 360 and average
    // 1430/4 = 357.5.
    feedAngles(r, {340, 10, 5, 355});
    r.CalcValues(1000);
    QCOMPARE(r.twd[StatMin], 300.0);
    QCOMPARE(r.twd[StatMax], 20.0);
    QCOMPARE(r.twd[StatMedian], 350.0);
    QCOMPARE(r.twd[StatAverage], 345.0);
    QCOMPARE(r.awa[StatMedian], 360.0);
    QCOMPARE(r.awa[StatAverage], 357.5);
}

void TestPointStats::hasData_data()
{
    QTest::addColumn<int>("content");
    // Each row carries only an index into Contents; hasData looks the entry up by it.
    for (int i = 0; i < int(std::size(Contents)); ++i)
        QTest::newRow(Contents[i].name) << i;
}

void TestPointStats::hasData()
{
    QFETCH(int, content);
    PointProbe r;
    Contents[content].put(r);
    QCOMPARE(r.HasData(), Contents[content].hasData);
    // Whatever was put, ResetVars must bring HasData back to false.
    r.ResetVars();
    QVERIFY(!r.HasData());
}

void TestPointStats::resetKeepsAndClears()
{
    PointProbe r;
    // Every content is applied at once, and then further fields beyond the table, so a single
    // ResetVars call is checked against all of them.
    for (const Content &c : Contents)
        c.put(r);
    r.lat = 12.5;
    r.lon = 3.25;
    feedSog(r, 2.5);
    feedAngles(r, {350, 10});
    r.loadCellValid[49] = true;
    r.tankLevelValid[TankFuel1] = true;
    r.tankCapacity[TankFuel1] = 120;
    r.posTime = 1700000000;
    r.posMs = 250;
    r.engineHoursTime[1] = 1600000000;
    r.deriveTrueWind = false;
    r.voltSource = 7;
    r.rudder0Seen = true;
    r.pressureFromEnv = true;
    r.humidityInsideFromEnv = true;
    r.humidityOutsideFromEnv = true;

    r.ResetVars();

    QCOMPARE(r.lat, 0.0);
    QCOMPARE(r.lon, 0.0);
    QVERIFY(!r.HasData());
    QVERIFY(!r.twaValid && !r.engineRpmValid[2] && !r.engineHoursValid[3] && !r.loadCellValid[49]);
    QVERIFY(!r.sogValid && !r.apparentWindValid && !r.tankLevelValid[TankFuel1]);
    QCOMPARE(r.audioCount, 0);
    QVERIFY(r.deriveTrueWind);
    QCOMPARE(r.voltSource, NoVoltSource);
    QVERIFY(!r.rudder0Seen);
    // Every tank slot must read -1, not only TankFuel1, which had been set to 120.
    for (int capacity : r.tankCapacity)
        QCOMPARE(capacity, -1);
    // The collectors are empty again.
    QCOMPARE(r.sogMedian.GetMediane(0, 0), 0.0);
    QCOMPARE(r.awaMedian.GetMediane(0, 0), 0.0);
    // Slot values, the point's time, engine-hour times and the source flags stay.
    QCOMPARE(r.sog[StatLast], 2.5);
    QCOMPARE(r.awa[StatMax], 10.0);
    QCOMPARE(r.posTime, int64_t(1700000000));
    QCOMPARE(r.posMs, uint16_t(250));
    QCOMPARE(r.engineHoursTime[1], int64_t(1600000000));
    QVERIFY(r.pressureFromEnv && r.humidityInsideFromEnv && r.humidityOutsideFromEnv);

    // A new reader starts as a reset one.
    PointProbe fresh;
    QVERIFY(!fresh.HasData());
    QVERIFY(fresh.deriveTrueWind);
    QCOMPARE(fresh.voltSource, NoVoltSource);
    QCOMPARE(fresh.tankCapacity[TankBlackWater2], -1);
}

void TestPointStats::calcValuesWithoutPosition()
{
    PointProbe r;
    // The window start, as seconds plus milliseconds.
    r.curTime = 1700000000;
    r.curMs = 900;
    for (double v : {1.0, 3.0, 2.0})
        feedSog(r, v);
    r.cog[StatAtPoint] = 42; // not valid: left alone
    // Without a position, the point's time is the window start plus the 1500 ms argument: 900 +
    // 1500 = 2400 ms, carried as 2 seconds and 400 ms, which gives 1700000002 and 400.
    r.CalcValues(1500);
    QCOMPARE(r.lat, 0.0);
    QCOMPARE(r.lon, 0.0);
    QCOMPARE(r.posTime, int64_t(1700000002));
    QCOMPARE(r.posMs, uint16_t(400));
    // The expected value 2 is both the last sample and the median of 1, 3 and 2.
    QCOMPARE(r.sog[StatAtPoint], 2.0);
    QCOMPARE(r.sog[StatMedian], 2.0);
    QCOMPARE(r.sog[StatAverage], 2.0);
    QCOMPARE(r.cog[StatAtPoint], 42.0);
}

void TestPointStats::valuesAtThePosition()
{
    PointProbe r;
    r.curTime = 1700000000;
    r.curMs = 0;
    // The speed before the position is the speed at the point; the position
    // before any depth leaves the depth's first sample.
    feedSog(r, 1);
    feedSog(r, 2);
    LogReader::setArrayValue(&r.loadCellValid[3], r.loadCell[3], 10);
    r.hasLoadCells = true;
    // valueMinMax raises the load cell to 12 without going through setArrayValue; the position
    // snapshot then takes 12 as the value at the point.
    LogReader::valueMinMax(r.loadCell[3], 12);
    const QByteArray position = positionRecord(52.25, -4.125);
    // The position arrives 250 ms into the window: posMs takes that offset and posTime stays at
    // curTime.
    r.onPosition129025(250, bytesOf(position));
    // Samples after the position move only StatLast, so sog at the point stays 2.
    feedSog(r, 5);
    LogReader::setArrayValue(&r.depthValid, r.depth, 8);
    // Depth starts after the position, so its value at the point is its first sample, 8, not the
    // later 9.
    LogReader::setArrayValue(&r.depthValid, r.depth, 9);
    r.CalcValues(1000);

    QCOMPARE(r.lat, 52.25);
    QCOMPARE(r.lon, -4.125);
    QCOMPARE(r.posTime, int64_t(1700000000));
    QCOMPARE(r.posMs, uint16_t(250));
    QCOMPARE(r.sog[StatAtPoint], 2.0);
    QCOMPARE(r.sog[StatLast], 5.0);
    QCOMPARE(r.depth[StatAtPoint], 8.0);
    QCOMPARE(r.loadCell[3][StatAtPoint], 12.0);
    QVERIFY(r.HasData());
}

void TestPointStats::positionNotAvailable()
{
    PointProbe r;
    feedSog(r, 1);
    QByteArray position = positionRecord(10, 20);
    for (int latitude : {0x7FFFFFFF, 0x7FFFFFF0}) {
        DatBuilder::set32(position, RecordDataOffset, uint32_t(latitude));
        r.onPosition129025(0, bytesOf(position));
        QCOMPARE(r.lat, 0.0);
    }
    position = positionRecord(10, 20);
    // Longitude is the second 32-bit field, four bytes after the latitude.
    DatBuilder::set32(position, RecordDataOffset + 4, 0x7FFFFFFF);
    r.onPosition129025(0, bytesOf(position));
    QCOMPARE(r.lon, 0.0);
    // Numbers off the globe (beyond a pole, past 180 degrees) are no place either,
    // and take no snapshot of the point.
    feedSog(r, 3);
    // The units are 1e-7 degree, as the accepted -900000000 reading back as -90 shows. So
    // 900000001 is just past a pole and 1800000001 just past 180 degrees.
    for (const auto &[latitude, longitude] : {std::pair<int32_t, int32_t>{0x7FFFFFEF, 0},
                                              {900000001, 0}, {-900000001, 0}, {0, 1800000001}, {0, -1800000001}}) {
        position = positionRecord(0, 0);
        DatBuilder::set32(position, RecordDataOffset, uint32_t(latitude));
        DatBuilder::set32(position, RecordDataOffset + 4, uint32_t(longitude));
        r.onPosition129025(0, bytesOf(position));
        QCOMPARE(r.lat, 0.0);
        QCOMPARE(r.lon, 0.0);
        // The sog of 3 fed before these records must not become the point's value: a rejected
        // position takes no snapshot.
        QVERIFY(r.sog[StatAtPoint] != 3.0);
    }
    // The poles and the antimeridian themselves are places.
    position = positionRecord(0, 0);
    DatBuilder::set32(position, RecordDataOffset, uint32_t(-900000000));
    DatBuilder::set32(position, RecordDataOffset + 4, 1800000000);
    r.onPosition129025(0, bytesOf(position));
    QCOMPARE(r.lat, -90.0);
    QCOMPARE(r.lon, 180.0);
    // The accepted position now snapshots the sog of 3 fed earlier.
    QCOMPARE(r.sog[StatAtPoint], 3.0);
}

QTEST_GUILESS_MAIN(TestPointStats)
#include "tst_pointstats.moc"
