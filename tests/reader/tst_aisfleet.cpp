/*
 * Checks AISFleet and AISVessel by feeding records that DatBuilder makes through AddData, each in
 * a buffer of exactly its own size, then reading the vessels, positions and static fields that
 * result. The tests cover the spacing setting, the shortest payload each message type accepts,
 * which coordinates count as a position, and the jump and thinning filters. They also cover how
 * static data from class A and class B messages merges or overwrites, how text fields are copied,
 * and printable names and sorting. Lookup order, type names and the distance formula close the
 * file.
 */
#include "aisfleet.h"
#include "datbuilder.h"
#include "geo.h"
#include "recordformat.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// MMSI used by most tests; vesselOf and front() find the vessel it creates.
constexpr uint32_t Mmsi = 244123456;

// A record in a buffer of exactly its own size, so that the sanitizer
// catches any read beyond it.
std::vector<unsigned char> aisRecord(uint32_t pgn, const QByteArray &payload)
{
    // The record's own time field is 0; feed passes the time and milliseconds to AddData
    // separately.
    const QByteArray b = DatBuilder().record(0, pgn, payload).bytes();
    return std::vector<unsigned char>(b.begin(), b.end());
}

// Time defaults to 1460220069 s with 0 ms unless a test needs distinct times.
void feed(AISFleet &fleet, uint32_t pgn, const QByteArray &payload, qint64 time = 1460220069, uint16_t ms = 0)
{
    const std::vector<unsigned char> record = aisRecord(pgn, payload);
    fleet.AddData(record.data(), time, ms);
}

// Linear search over fleet.vessels by MMSI. It returns nullptr when absent, so callers feed that
// MMSI first.
AISVessel *vesselOf(const AISFleet &fleet, uint32_t mmsi)
{
    for (const auto &v : fleet.vessels)
        if (v->mmsi == mmsi)
            return v.get();
    return nullptr;
}

QByteArray classA(double lat, double lon) { return DatBuilder::aisClassAPosition129038(Mmsi, lat, lon); }

// Builds a valid report for the PGN at 50, 5, then overwrites the raw 32-bit latitude and
// longitude. This lets values outside what the builder would produce be tested; one count is 1e-7
// degree.
QByteArray rawPosition(uint32_t pgn, int32_t rawLat, int32_t rawLon)
{
    QByteArray p;
    if (pgn == PgnAisClassAPosition)
        p = DatBuilder::aisClassAPosition129038(Mmsi, 50, 5);
    else if (pgn == PgnAisClassBPosition)
        p = DatBuilder::aisClassBPosition129039(Mmsi, 50, 5);
    else
        p = DatBuilder::aisClassBExtended129040(Mmsi, 50, 5, 37, 12, 4, "SEA DOG");
    DatBuilder::set32(p, AisPayload::LongitudeOffset, uint32_t(rawLon));
    DatBuilder::set32(p, AisPayload::LatitudeOffset, uint32_t(rawLat));
    return p;
}

// Times of the stored positions in stored order. Comparing them shows which reports the filters
// dropped.
QVector<qint64> timesOf(const AISVessel &v)
{
    QVector<qint64> t;
    for (const AISPosition &p : v.positions)
        t << p.time;
    return t;
}

} // namespace

class TestAisFleet : public QObject
{
    Q_OBJECT
private slots:
    void pointsInterval_data();
    void pointsInterval();
    void minimumPayloads_data();
    void minimumPayloads();
    void otherRecordsIgnored();
    void positionAvailability_data();
    void positionAvailability();
    void offGlobeReportDoesNotBlockTrack();
    void positionFields();
    void jumpTest_data();
    void jumpTest();
    void jumpComparesWithLastKept();
    void thinning_data();
    void thinning();
    void classAStaticData();
    void classBStaticFillsOnlyWhatIsMissing();
    void classAStaticOverwritesClassBStatic();
    void extendedReportFillsOnlyWhatIsMissing();
    void classOnlyGoesToB();
    void notAvailableNumbersLeaveFields();
    void copyChars_data();
    void copyChars();
    void textFieldsStoredAsTheyCome();
    void printableName_data();
    void printableName();
    void sortByName();
    void findVesselOrderAndIdentity();
    void vesselTypeString_data();
    void vesselTypeString();
    void distance_data();
    void distance();
    void radians();
};

// The rows fix the rule. Up to 15000 ms gives 0, which keeps every position. Up to 60000 ms gives
// whole seconds, cut down, so 59999 gives 59. Above that and up to 300000 gives 120, and anything
// longer gives 300.
void TestAisFleet::pointsInterval_data()
{
    QTest::addColumn<qlonglong>("intervalMs");
    QTest::addColumn<int>("seconds");
    QTest::newRow("1 s keeps all") << 1000LL << 0;
    QTest::newRow("15 s keeps all") << 15000LL << 0;
    QTest::newRow("15.001 s") << 15001LL << 15;
    QTest::newRow("59.999 s") << 59999LL << 59;
    QTest::newRow("60 s") << 60000LL << 60;
    QTest::newRow("60.001 s") << 60001LL << 120;
    QTest::newRow("300 s") << 300000LL << 120;
    QTest::newRow("300.001 s") << 300001LL << 300;
    QTest::newRow("one day") << 86400000LL << 300;
}

void TestAisFleet::pointsInterval()
{
    QFETCH(qlonglong, intervalMs);
    QFETCH(int, seconds);
    AISFleet fleet;
    QCOMPARE(fleet.pointsInterval, 0);
    fleet.SetPointsInterval(intervalMs);
    QCOMPARE(fleet.pointsInterval, seconds);
    // The vessel is created by findVessel after the setting, so it takes the fleet's value at
    // creation.
    QCOMPARE(fleet.findVessel(Mmsi)->pointsInterval, seconds);
}

void TestAisFleet::minimumPayloads_data()
{
    QTest::addColumn<uint32_t>("pgn");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("minimum");

    QTest::newRow("129038") << PgnAisClassAPosition << DatBuilder::aisClassAPosition129038(Mmsi, 50, 5) << 26;
    QTest::newRow("129039") << PgnAisClassBPosition << DatBuilder::aisClassBPosition129039(Mmsi, 50, 5) << 25;
    QTest::newRow("129040") << PgnAisClassBExtendedPosition
                            << DatBuilder::aisClassBExtended129040(Mmsi, 50, 5, 37, 12, 4, "SEA DOG") << 54;
    QTest::newRow("129794") << PgnAisClassAStatic
                            << DatBuilder::aisClassAStatic129794(Mmsi, 9000001, "PD1234", "SEA DOG", 70, 86, 9.5,
                                                                 2, "AMSTERDAM")
                            << 75;
    QTest::newRow("129809") << PgnAisClassBStaticA << DatBuilder::aisClassBStaticA129809(Mmsi, "SEA DOG") << 25;
    QTest::newRow("129810") << PgnAisClassBStaticB << DatBuilder::aisClassBStaticB129810(Mmsi, 37, "PD1234", 12, 4)
                            << 33;
}

void TestAisFleet::minimumPayloads()
{
    QFETCH(uint32_t, pgn);
    QFETCH(QByteArray, payload);
    QFETCH(int, minimum);
    QVERIFY(payload.size() >= minimum);

    AISFleet shortFleet;
    // One byte short of the minimum: the fleet creates no vessel at all.
    feed(shortFleet, pgn, payload.left(minimum - 1));
    QVERIFY(shortFleet.vessels.empty());

    // The vessel's own decoders check the length as well.
    const std::vector<unsigned char> shortRecord = aisRecord(pgn, payload.left(minimum - 1));
    // Calling the decoders directly skips the fleet's own length check. The vessel must then keep
    // its constructed state: no positions, class A, and empty name and callsign.
    AISVessel direct(Mmsi, 0);
    switch (pgn) {
    case PgnAisClassAPosition: direct.AIS_Class_A_Position_Report_129038(shortRecord.data(), 1, 0); break;
    case PgnAisClassBPosition: direct.AIS_Class_B_Position_Report_129039(shortRecord.data(), 1, 0); break;
    case PgnAisClassBExtendedPosition:
        direct.AIS_Class_B_Extended_Position_Report_129040(shortRecord.data(), 1, 0);
        break;
    case PgnAisClassAStatic: direct.AIS_Class_A_Static_and_Voyage_Related_Data_129794(shortRecord.data()); break;
    case PgnAisClassBStaticA: direct.AIS_Class_B_static_Part_A_129809(shortRecord.data()); break;
    case PgnAisClassBStaticB: direct.AIS_Class_B_static_Part_B_129810(shortRecord.data()); break;
    }
    QVERIFY(direct.positions.empty());
    QVERIFY(direct.classA);
    QCOMPARE(direct.name[0], '\0');
    QCOMPARE(direct.callsign[0], '\0');

    // Exactly the minimum, and the longest payload a record can carry.
    for (const QByteArray &p : {payload.left(minimum), payload.leftJustified(255, char(0xFF))}) {
        AISFleet fleet;
        feed(fleet, pgn, p);
        QCOMPARE(fleet.vessels.size(), size_t(1));
        const AISVessel &v = *fleet.vessels.front();
        QCOMPARE(v.mmsi, Mmsi);
        const bool position = pgn == PgnAisClassAPosition || pgn == PgnAisClassBPosition
                              || pgn == PgnAisClassBExtendedPosition;
        QCOMPARE(v.positions.size(), size_t(position ? 1 : 0));
        // Only 129810 carries the callsign checked here. The static messages and 129040 carry the
        // name, and 129038/129039 carry neither.
        if (pgn == PgnAisClassBStaticB)
            QCOMPARE(QByteArray(v.callsign), QByteArray("PD1234"));
        else if (!position || pgn == PgnAisClassBExtendedPosition)
            QCOMPARE(QByteArray(v.name), QByteArray("SEA DOG"));
    }
}

// None of these create a vessel: an AtoN report (129041) padded to 60 bytes with the position
// layout, a 129025 position, and a minute-gap service record.
void TestAisFleet::otherRecordsIgnored()
{
    AISFleet fleet;
    // An AtoN report carries an MMSI and a position at the same offsets.
    feed(fleet, 129041, DatBuilder::aisClassAPosition129038(Mmsi, 50, 5).leftJustified(60, '@'));
    const QByteArray single = DatBuilder().record(0, 129025, DatBuilder::position129025(50, 5)).bytes();
    fleet.AddData(reinterpret_cast<const unsigned char *>(single.constData()), 0, 0);
    const QByteArray service = DatBuilder().minuteGap(0, 2, 1).bytes();
    fleet.AddData(reinterpret_cast<const unsigned char *>(service.constData()), 0, 0);
    QVERIFY(fleet.vessels.empty());
}

// `vessel` says whether a vessel is created and `position` whether a position is stored. For
// 129038/129039, any coordinate that is not available, beyond ±90/±180 or the most negative int
// drops the whole report. Exactly 90 and -180 are kept. 129040 always creates the vessel because
// of its static data.
void TestAisFleet::positionAvailability_data()
{
    QTest::addColumn<uint32_t>("pgn");
    QTest::addColumn<int32_t>("rawLat");
    QTest::addColumn<int32_t>("rawLon");
    QTest::addColumn<bool>("vessel");
    QTest::addColumn<bool>("position");

    const int32_t na = AisCoordinateNotAvailable;
    const int32_t lat50 = 500000000, lon5 = 50000000;
    for (uint32_t pgn : {PgnAisClassAPosition, PgnAisClassBPosition}) {
        const QByteArray n = QByteArray::number(pgn) + ' ';
        QTest::newRow(n + "latitude not available") << pgn << na << lon5 << false << false;
        QTest::newRow(n + "longitude not available") << pgn << lat50 << na << false << false;
        QTest::newRow(n + "latitude 91") << pgn << 910000000 << lon5 << false << false;
        QTest::newRow(n + "longitude 181") << pgn << lat50 << 1810000000 << false << false;
        // -900000001 counts is -90.0000001 degrees, just past the pole.
        QTest::newRow(n + "latitude -90.0000001") << pgn << -900000001 << lon5 << false << false;
        QTest::newRow(n + "longitude most negative") << pgn << lat50 << int32_t(0x80000000) << false << false;
        QTest::newRow(n + "latitude 90") << pgn << 900000000 << lon5 << true << true;
        QTest::newRow(n + "longitude -180") << pgn << lat50 << -1800000000 << true << true;
        // 0, 0 together creates the vessel but stores no position, while a latitude of 0 alone
        // (next row) is a real position.
        QTest::newRow(n + "at 0, 0: vessel without position") << pgn << 0 << 0 << true << false;
        QTest::newRow(n + "only latitude 0") << pgn << 0 << lon5 << true << true;
    }
    QTest::newRow("129040 latitude not available") << PgnAisClassBExtendedPosition << na << lon5 << true << false;
    QTest::newRow("129040 longitude 181") << PgnAisClassBExtendedPosition << lat50 << 1810000000 << true << false;
    QTest::newRow("129040 position") << PgnAisClassBExtendedPosition << lat50 << lon5 << true << true;
}

void TestAisFleet::positionAvailability()
{
    QFETCH(uint32_t, pgn);
    QFETCH(int32_t, rawLat);
    QFETCH(int32_t, rawLon);
    QFETCH(bool, vessel);
    QFETCH(bool, position);

    AISFleet fleet;
    feed(fleet, pgn, rawPosition(pgn, rawLat, rawLon));
    QCOMPARE(fleet.vessels.size(), size_t(vessel ? 1 : 0));
    if (!vessel)
        return;
    const AISVessel &v = *fleet.vessels.front();
    QCOMPARE(v.positions.size(), size_t(position ? 1 : 0));
    if (position) {
        // Stored degrees are raw / 1e7: 500000000 becomes 50.0.
        QCOMPARE(v.positions[0].lat, rawLat / 1e7);
        QCOMPARE(v.positions[0].lon, rawLon / 1e7);
    }
    if (pgn == PgnAisClassBExtendedPosition) {
        // Static data is taken whether or not the report had a position.
        QCOMPARE(QByteArray(v.name), QByteArray("SEA DOG"));
        QCOMPARE(int(v.shipType), 37);
    }
}

void TestAisFleet::offGlobeReportDoesNotBlockTrack()
{
    // A first report at 91 N 181 E would otherwise fail every real position
    // after it by the jump test.
    AISFleet fleet;
    // Per the availability table, this 129040 report creates the vessel without a position, so it
    // is never the reference for the jump test. The two real reports at 101 and 102 s, about 111 m
    // apart, are both kept.
    feed(fleet, PgnAisClassBExtendedPosition, rawPosition(PgnAisClassBExtendedPosition, 910000000, 1810000000), 100);
    feed(fleet, PgnAisClassBPosition, DatBuilder::aisClassBPosition129039(Mmsi, 52.5, 5.4), 101);
    feed(fleet, PgnAisClassBPosition, DatBuilder::aisClassBPosition129039(Mmsi, 52.501, 5.4), 102);
    QCOMPARE(timesOf(*fleet.vessels.front()), (QVector<qint64>{101, 102}));
}

void TestAisFleet::positionFields()
{
    AISFleet fleet;
    QByteArray a = DatBuilder::aisClassAPosition129038(Mmsi, 52.5302517, -5.4385183, 1.2345, 5.5, 7, 3);
    // The first byte holds the repeat indicator in its top two bits and the message id in the low
    // six: 0x40 | 3 = 67 means repeat 1 and id 3. The stored messageId is 3, so the repeat bits
    // are masked off.
    a[0] = char(0x40 | 3);                           // repeat indicator 1
    feed(fleet, PgnAisClassAPosition, a, 1460220069, 82);
    const AISVessel &v = *fleet.vessels.front();
    QCOMPARE(v.positions.size(), size_t(1));
    const AISPosition &p = v.positions[0];
    QCOMPARE(int(p.messageId), 3);
    // Coordinates are raw counts over 1e7, COG is counts over 10000 (1.2345 becomes 12345), and
    // SOG is counts over 100 (5.5 becomes 550).
    QCOMPARE(p.lat, 525302517 / 1e7);
    QCOMPARE(p.lon, -54385183 / 1e7);
    QCOMPARE(p.cog, 12345 / 10000.0f);
    QCOMPARE(p.sog, 550 / 100.0f);
    QCOMPARE(int(p.navStatus), 7);
    QCOMPARE(p.time, qint64(1460220069));
    // The milliseconds passed to AddData (82) end up in the position.
    QCOMPARE(int(p.ms), 82);
    QVERIFY(v.classA);

    feed(fleet, PgnAisClassBPosition, DatBuilder::aisClassBPosition129039(Mmsi + 1, 52.6, 5.5, 0.5, 2), 1460220070,
         999);
    const AISVessel &b = *vesselOf(fleet, Mmsi + 1);
    // Class B reports get fixed message ids, 18 for 129039 and 19 for 129040, plus
    // AisNavStatusClassB as nav status, and they mark the vessel as class B.
    QCOMPARE(int(b.positions[0].messageId), 18);
    QCOMPARE(int(b.positions[0].navStatus), int(AisNavStatusClassB));
    QCOMPARE(int(b.positions[0].ms), 999);
    QVERIFY(!b.classA);

    feed(fleet, PgnAisClassBExtendedPosition,
         DatBuilder::aisClassBExtended129040(Mmsi + 2, 52.6, 5.5, 37, 12, 4, "SEA DOG"));
    const AISVessel &e = *vesselOf(fleet, Mmsi + 2);
    QCOMPARE(int(e.positions[0].messageId), 19);
    QCOMPARE(int(e.positions[0].navStatus), int(AisNavStatusClassB));
}

void TestAisFleet::jumpTest_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<bool>("kept");

    QTest::newRow("0.15 degrees north, no distance test") << 50.0 << 5.0 << 50.15 << 5.0 << true;
    QTest::newRow("0.5 degrees north, 56 km") << 50.0 << 5.0 << 50.5 << 5.0 << true;
    QTest::newRow("1.5 degrees north, 167 km") << 50.0 << 5.0 << 51.5 << 5.0 << false;
    QTest::newRow("0.9 degrees south, 100.07 km") << 50.0 << 5.0 << 49.1 << 5.0 << false;
    QTest::newRow("0.89 degrees south, 98.96 km") << 50.0 << 5.0 << 49.11 << 5.0 << true;
    QTest::newRow("1.5 degrees east at 85 north, 14.5 km") << 85.0 << 5.0 << 85.0 << 6.5 << true;
    QTest::newRow("across the date line, 11 km") << 0.0 << 179.95 << 0.0 << -179.95 << true;
    QTest::newRow("across the date line, 167 km") << 0.0 << 179.25 << 0.0 << -179.25 << false;
}

void TestAisFleet::jumpTest()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(bool, kept);

    AISFleet fleet;
    feed(fleet, PgnAisClassAPosition, classA(lat1, lon1), 100);
    feed(fleet, PgnAisClassAPosition, classA(lat2, lon2), 101);
    const AISVessel &v = *fleet.vessels.front();
    QCOMPARE(v.positions.size(), size_t(kept ? 2 : 1));
    // The last stored latitude is the second report's when kept, otherwise the first's.
    QCOMPARE(v.positions.back().lat, kept ? lat2 : lat1);
}

void TestAisFleet::jumpComparesWithLastKept()
{
    AISFleet fleet;
    feed(fleet, PgnAisClassAPosition, classA(50.0, 5.0), 100);
    feed(fleet, PgnAisClassAPosition, classA(52.0, 5.0), 101);   // jump: dropped
    feed(fleet, PgnAisClassAPosition, classA(52.5, 5.0), 102);   // 278 km from the kept one
    feed(fleet, PgnAisClassAPosition, classA(50.5, 5.0), 103);   // 56 km from it
    // 52.5 is measured against 50.0, the last kept position (278 km, dropped), not against the
    // dropped 52.0 (56 km). So 50.5, 56 km from 50.0, is kept.
    QCOMPARE(timesOf(*fleet.vessels.front()), (QVector<qint64>{100, 103}));
}

void TestAisFleet::thinning_data()
{
    QTest::addColumn<qlonglong>("intervalMs");
    QTest::addColumn<QVector<qint64>>("times");
    QTest::addColumn<QVector<qint64>>("kept");

    // Trace at 30 s: 100 is kept (first) and 105 is kept (the second is never thinned). 110 is
    // only 5 s after 105 and dropped, while 140 is 35 s after it and kept. 120 is earlier than the
    // last kept time and kept. 125 is 5 s after 120 and dropped, and 150 is exactly 30 s after 120
    // and kept.
    const QVector<qint64> sequence{100, 105, 110, 140, 120, 125, 150};
    QTest::newRow("30 s: second never thinned, out of order stays")
        << 30000LL << sequence << QVector<qint64>{100, 105, 140, 120, 150};
    QTest::newRow("15 s keeps every position") << 15000LL << sequence << sequence;
    QTest::newRow("same second twice, then a third")
        << 30000LL << QVector<qint64>{100, 100, 100, 129, 130} << QVector<qint64>{100, 100, 130};
}

void TestAisFleet::thinning()
{
    QFETCH(qlonglong, intervalMs);
    QFETCH(QVector<qint64>, times);
    QFETCH(QVector<qint64>, kept);

    AISFleet fleet;
    fleet.SetPointsInterval(intervalMs);
    double lat = 50;
    for (qint64 t : times) {
        // Each report moves 0.001 degree (about 111 m) north, far under the jump limit, so only
        // thinning decides.
        lat += 0.001;
        feed(fleet, PgnAisClassAPosition, classA(lat, 5), t, 500);
    }
    QCOMPARE(timesOf(*fleet.vessels.front()), kept);
}

void TestAisFleet::classAStaticData()
{
    AISFleet fleet;
    feed(fleet, PgnAisClassAStatic,
         DatBuilder::aisClassAStatic129794(Mmsi, 9123456, "PD1234", "COMRADE", 79, 86, 9.5, 2.3, "AMSTERDAM"));
    const AISVessel &v = *fleet.vessels.front();
    // Lengths are in tenths: 86 m comes as 860, 9.5 m as 95 and 2.3 m as 23. A static message
    // alone stores no position.
    QCOMPARE(v.imo, 9123456u);
    QCOMPARE(QByteArray(v.callsign), QByteArray("PD1234"));
    QCOMPARE(QByteArray(v.name), QByteArray("COMRADE"));
    QCOMPARE(int(v.shipType), 79);
    QCOMPARE(v.length, 860 / 10.0f);
    QCOMPARE(v.beam, 95 / 10.0f);
    QCOMPARE(v.draught, 23 / 10.0f);
    QCOMPARE(QByteArray(v.destination), QByteArray("AMSTERDAM"));
    QVERIFY(v.classA);
    QVERIFY(v.positions.empty());
}

void TestAisFleet::classBStaticFillsOnlyWhatIsMissing()
{
    AISFleet fleet;
    feed(fleet, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(Mmsi, "VLIEGER"));
    AISVessel &v = *fleet.vessels.front();
    QVERIFY(!v.classA);
    QCOMPARE(QByteArray(v.name), QByteArray("VLIEGER"));
    // A class B name is set only while the name is empty, so "OTHER" is ignored. The same holds
    // below for part B's type, callsign, length and beam.
    feed(fleet, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(Mmsi, "OTHER"));
    QCOMPARE(QByteArray(v.name), QByteArray("VLIEGER"));

    feed(fleet, PgnAisClassBStaticB, DatBuilder::aisClassBStaticB129810(Mmsi, 36, "PG2453", 12, 4));
    QCOMPARE(int(v.shipType), 36);
    QCOMPARE(QByteArray(v.callsign), QByteArray("PG2453"));
    QCOMPARE(v.length, 12.0f);
    QCOMPARE(v.beam, 4.0f);
    feed(fleet, PgnAisClassBStaticB, DatBuilder::aisClassBStaticB129810(Mmsi, 37, "XX9999", 20, 6));
    QCOMPARE(int(v.shipType), 36);
    QCOMPARE(QByteArray(v.callsign), QByteArray("PG2453"));
    QCOMPARE(v.length, 12.0f);
    QCOMPARE(v.beam, 4.0f);
    QCOMPARE(fleet.vessels.size(), size_t(1));
}

void TestAisFleet::classAStaticOverwritesClassBStatic()
{
    // Class A data first: class B static data adds only what is missing.
    AISFleet first;
    // Class A static data comes first with an empty name and destination. Part B keeps its
    // callsign, type and length, while part A fills the still-empty name. Any class B static
    // message turns the vessel to class B.
    feed(first, PgnAisClassAStatic,
         DatBuilder::aisClassAStatic129794(Mmsi, 0, "PD1234", "", 70, 86, 9.5, 2, ""));
    feed(first, PgnAisClassBStaticB, DatBuilder::aisClassBStaticB129810(Mmsi, 37, "XX9999", 12, 4));
    feed(first, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(Mmsi, "FILLED"));
    const AISVessel &a = *first.vessels.front();
    QVERIFY(!a.classA);
    QCOMPARE(QByteArray(a.callsign), QByteArray("PD1234"));
    QCOMPARE(int(a.shipType), 70);
    QCOMPARE(a.length, 86.0f);
    QCOMPARE(QByteArray(a.name), QByteArray("FILLED"));

    // Class B data first: class A static data overwrites it, and the class stays B.
    AISFleet later;
    feed(later, PgnAisClassBStaticB, DatBuilder::aisClassBStaticB129810(Mmsi, 37, "XX9999", 12, 4));
    feed(later, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(Mmsi, "OLD NAME"));
    // Class A static data overwrites the earlier class B values field by field, but never turns
    // the vessel back to class A.
    feed(later, PgnAisClassAStatic,
         DatBuilder::aisClassAStatic129794(Mmsi, 0, "PD1234", "NEW NAME", 70, 86, 9.5, 2, "IJMUIDEN"));
    const AISVessel &b = *later.vessels.front();
    QVERIFY(!b.classA);
    QCOMPARE(QByteArray(b.callsign), QByteArray("PD1234"));
    QCOMPARE(QByteArray(b.name), QByteArray("NEW NAME"));
    QCOMPARE(int(b.shipType), 70);
    QCOMPARE(b.length, 86.0f);
    QCOMPARE(b.beam, 9.5f);
    QCOMPARE(QByteArray(b.destination), QByteArray("IJMUIDEN"));

    // A text field that starts with 0x00 or 0xFF leaves the earlier text.
    QByteArray blank = DatBuilder::aisClassAStatic129794(Mmsi, 0, "", "", 70, 86, 9.5, 2, "");
    // A callsign that starts with 0xFF and a name that starts with 0x00 leave the stored text
    // unchanged. The destination built from "" is all '@', which clears it.
    blank[AisClassAStatic::CallsignOffset] = char(0xFF);
    blank[AisClassAStatic::NameOffset] = '\0';
    feed(later, PgnAisClassAStatic, blank);
    QCOMPARE(QByteArray(b.callsign), QByteArray("PD1234"));
    QCOMPARE(QByteArray(b.name), QByteArray("NEW NAME"));
    // ... while a field of '@' only is an empty text and clears it.
    QCOMPARE(QByteArray(b.destination), QByteArray());
}

void TestAisFleet::extendedReportFillsOnlyWhatIsMissing()
{
    AISFleet fleet;
    feed(fleet, PgnAisClassBExtendedPosition, DatBuilder::aisClassBExtended129040(Mmsi, 50, 5, 37, 12.3, 4.1, "SEA DOG"));
    AISVessel &v = *fleet.vessels.front();
    QVERIFY(!v.classA);
    QCOMPARE(int(v.shipType), 37);
    QCOMPARE(v.length, 123 / 10.0f);
    QCOMPARE(v.beam, 41 / 10.0f);
    QCOMPARE(QByteArray(v.name), QByteArray("SEA DOG"));
    feed(fleet, PgnAisClassBExtendedPosition, DatBuilder::aisClassBExtended129040(Mmsi, 50.01, 5, 36, 20, 6, "OTHER"));
    QCOMPARE(int(v.shipType), 37);
    QCOMPARE(v.length, 123 / 10.0f);
    QCOMPARE(v.beam, 41 / 10.0f);
    QCOMPARE(QByteArray(v.name), QByteArray("SEA DOG"));
    QCOMPARE(v.positions.size(), size_t(2));
}

void TestAisFleet::classOnlyGoesToB()
{
    AISFleet fleet;
    feed(fleet, PgnAisClassAPosition, classA(50, 5));
    QVERIFY(fleet.vessels.front()->classA);
    feed(fleet, PgnAisClassBPosition, DatBuilder::aisClassBPosition129039(Mmsi, 50.001, 5));
    QVERIFY(!fleet.vessels.front()->classA);
    feed(fleet, PgnAisClassAPosition, classA(50.002, 5));
    feed(fleet, PgnAisClassAStatic, DatBuilder::aisClassAStatic129794(Mmsi, 1, "A", "B", 70, 1, 1, 1, "C"));
    QVERIFY(!fleet.vessels.front()->classA);
}

void TestAisFleet::notAvailableNumbersLeaveFields()
{
    // Receivers send all ones for numbers they do not know: a draught of
    // 6553.5 m or an IMO number 4294967295 must not reach the output.
    AISFleet fleet;
    // All-ones values mean unknown: IMO 0xFFFFFFFF is stored as 0, type 255 as
    // AisShipTypeNotReceived, and 0xFFFF dimensions as 0. Otherwise they would appear as
    // 4294967295 and 6553.5 m.
    QByteArray unknown = DatBuilder::aisClassAStatic129794(Mmsi, 0xFFFFFFFF, "PG9182", "GAASTERLAND", 255, 0, 0, 0, "");
    DatBuilder::set16(unknown, AisClassAStatic::LengthOffset, 0xFFFF);
    DatBuilder::set16(unknown, AisClassAStatic::BeamOffset, 0xFFFF);
    DatBuilder::set16(unknown, AisClassAStatic::DraughtOffset, 0xFFFF);
    feed(fleet, PgnAisClassAStatic, unknown);
    AISVessel &v = *fleet.vessels.front();
    QCOMPARE(v.imo, 0u);
    QCOMPARE(int(v.shipType), int(AisShipTypeNotReceived));
    QCOMPARE(v.length, 0.0f);
    QCOMPARE(v.beam, 0.0f);
    QCOMPARE(v.draught, 0.0f);
    QCOMPARE(QByteArray(v.name), QByteArray("GAASTERLAND"));

    // Class B data fills them; class A data without them keeps them.
    QByteArray partB = DatBuilder::aisClassBStaticB129810(Mmsi, 33, "", 110, 11.4);
    // Part B fills type 33, length 110 and beam 11.4 because they still count as missing.
    // Resending the unknown class A message leaves them. The draught stays 0 because part B
    // carries none.
    feed(fleet, PgnAisClassBStaticB, partB);
    feed(fleet, PgnAisClassAStatic, unknown);
    QCOMPARE(v.imo, 0u);
    QCOMPARE(int(v.shipType), 33);
    QCOMPARE(v.length, 110.0f);
    QCOMPARE(v.beam, 114 / 10.0f);
    QCOMPARE(v.draught, 0.0f);
    // Known values still overwrite.
    feed(fleet, PgnAisClassAStatic,
         DatBuilder::aisClassAStatic129794(Mmsi, 9000001, "PG9182", "GAASTERLAND", 70, 100, 11, 3, ""));
    QCOMPARE(v.imo, 9000001u);
    QCOMPARE(int(v.shipType), 70);
    QCOMPARE(v.length, 100.0f);
    QCOMPARE(v.beam, 11.0f);
    QCOMPARE(v.draught, 3.0f);

    AISFleet b;
    // A fresh fleet: all-ones length and beam in part B leave 0. An extended report with all-ones
    // length also leaves 0, so the later report with 12.5 m can still fill it.
    DatBuilder::set16(partB, AisClassBStaticB::LengthOffset, 0xFFFF);
    DatBuilder::set16(partB, AisClassBStaticB::BeamOffset, 0xFFFF);
    feed(b, PgnAisClassBStaticB, partB);
    QCOMPARE(b.vessels.front()->length, 0.0f);
    QCOMPARE(b.vessels.front()->beam, 0.0f);
    QByteArray extended = DatBuilder::aisClassBExtended129040(Mmsi, 50, 5, 37, 0, 0, "");
    DatBuilder::set16(extended, AisExtendedPosition::LengthOffset, 0xFFFF);
    feed(b, PgnAisClassBExtendedPosition, extended);
    QCOMPARE(b.vessels.front()->length, 0.0f);
    feed(b, PgnAisClassBExtendedPosition, DatBuilder::aisClassBExtended129040(Mmsi, 50, 5, 37, 12.5, 4, ""));
    QCOMPARE(b.vessels.front()->length, 12.5f);
    QCOMPARE(b.vessels.front()->beam, 4.0f);
}

void TestAisFleet::copyChars_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The rows define copyChars. It copies at most maxLen bytes and stops at 0x00 or 0xFF; when
    // either is the first byte, the destination is left as it was. Inner '@' becomes a space, and
    // trailing '@' and spaces are cut, so '@' alone gives an empty text. High bytes and '%' are
    // copied unchanged.
    QTest::newRow("letters then '@'") << QByteArray("ABC@@@@@@@") << 10 << QByteArray("OLD") << QByteArray("ABC");
    QTest::newRow("only '@'") << QByteArray("@@@@@@@") << 7 << QByteArray("OLD") << QByteArray();
    QTest::newRow("inner '@' is a space") << QByteArray("SEA@DOG@@@") << 10 << QByteArray() << QByteArray("SEA DOG");
    QTest::newRow("trailing spaces") << QByteArray("AB   ") << 5 << QByteArray() << QByteArray("AB");
    QTest::newRow("first byte 0x00 keeps") << QByteArray("\0ABC", 4) << 4 << QByteArray("OLD") << QByteArray("OLD");
    QTest::newRow("first byte 0xFF keeps") << QByteArray("\xff" "ABC") << 4 << QByteArray("OLD") << QByteArray("OLD");
    QTest::newRow("stops at 0x00") << QByteArray("AB\0CD", 5) << 5 << QByteArray("LONGER") << QByteArray("AB");
    QTest::newRow("stops at 0xFF") << QByteArray("AB\xff" "CD") << 5 << QByteArray() << QByteArray("AB");
    QTest::newRow("cut at the field length")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXY") << 20 << QByteArray() << QByteArray("ABCDEFGHIJKLMNOPQRST");
    QTest::newRow("high bytes as they come")
        << QByteArray("\x80\xe9%s%n") << 6 << QByteArray() << QByteArray("\x80\xe9%s%n");
}

void TestAisFleet::copyChars()
{
    QFETCH(QByteArray, source);
    QFETCH(int, maxLen);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    // Exactly maxLen source bytes and maxLen + 1 destination bytes.
    const std::vector<unsigned char> src(source.begin(), source.begin() + maxLen);
    std::vector<char> dst(size_t(maxLen) + 1, '\0');
    std::copy(before.begin(), before.end(), dst.begin());
    AISVessel::copyChars(dst.data(), src.data(), uchar(maxLen));
    QCOMPARE(QByteArray(dst.data()), after);
}

void TestAisFleet::textFieldsStoredAsTheyCome()
{
    AISFleet fleet;
    // Format specifiers and the Latin-1 byte 0xE9 are stored unchanged; GetPrintableName decodes
    // them as Latin-1.
    const QByteArray name("%s%n%x\xe9");
    feed(fleet, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(Mmsi, name));
    const AISVessel &v = *fleet.vessels.front();
    QCOMPARE(QByteArray(v.name), name);
    QCOMPARE(v.GetPrintableName(), QString::fromLatin1(name));
}

void TestAisFleet::printableName_data()
{
    QTest::addColumn<uint32_t>("mmsi");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("printable");
    // Without a name, the printable name is "MMSI " plus the number padded to nine digits. A
    // ten-digit number is printed whole.
    QTest::newRow("seven digits padded") << 1234567u << QByteArray() << "MMSI 001234567";
    QTest::newRow("nine digits") << 244740922u << QByteArray() << "MMSI 244740922";
    QTest::newRow("zero") << 0u << QByteArray() << "MMSI 000000000";
    QTest::newRow("ten digits") << 4294967295u << QByteArray() << "MMSI 4294967295";
    QTest::newRow("name") << 244740922u << QByteArray("GAASTERLAND") << "GAASTERLAND";
}

void TestAisFleet::printableName()
{
    QFETCH(uint32_t, mmsi);
    QFETCH(QByteArray, name);
    QFETCH(QString, printable);
    AISVessel v(mmsi, 0);
    // qstrncpy stops at sizeof v.name including the terminator; an empty QByteArray leaves the
    // name empty, which selects the MMSI form.
    qstrncpy(v.name, name.constData(), sizeof v.name);
    QCOMPARE(v.GetPrintableName(), printable);
}

void TestAisFleet::sortByName()
{
    AISFleet fleet;
    feed(fleet, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(1, "ZULU"));
    feed(fleet, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(2, "alpha"));
    feed(fleet, PgnAisClassAPosition, DatBuilder::aisClassAPosition129038(244000001, 50, 5));
    feed(fleet, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(3, "Bravo"));
    feed(fleet, PgnAisClassAPosition, DatBuilder::aisClassAPosition129038(2000, 50, 5));
    feed(fleet, PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(4, "MMSI 1"));
    fleet.SortVesselsByName();
    QStringList names;
    for (const auto &v : fleet.vessels)
        names << v->GetPrintableName();
    // Sorting compares printable names byte by byte, so capitals come before lower case ("ZULU"
    // before "alpha"). "MMSI 000002000" comes before the name "MMSI 1" because '0' < '1'. Vessels
    // without a name sort by their padded MMSI text.
    QCOMPARE(names, (QStringList{"Bravo", "MMSI 000002000", "MMSI 1", "MMSI 244000001", "ZULU", "alpha"}));

    AISVessel upper(1, 0), lower(2, 0);
    qstrcpy(upper.name, "Z");
    qstrcpy(lower.name, "a");
    QVERIFY(vesselNameLessThan(&upper, &lower));
    QVERIFY(!vesselNameLessThan(&lower, &upper));
    // The ordering is strict: a vessel is never less than itself.
    QVERIFY(!vesselNameLessThan(&upper, &upper));
}

void TestAisFleet::findVesselOrderAndIdentity()
{
    AISFleet fleet;
    fleet.SetPointsInterval(30000);
    // findVessel creates a vessel on its first call and later returns the same pointer. The fleet
    // spacing is changed between calls to show that each vessel copies the value it had at
    // creation: 30000 ms gives 30, and 1000 ms gives 0.
    AISVessel *first = fleet.findVessel(111);
    fleet.SetPointsInterval(1000);
    AISVessel *second = fleet.findVessel(222);
    AISVessel *third = fleet.findVessel(333);
    QCOMPARE(fleet.findVessel(111), first);
    QCOMPARE(fleet.findVessel(222), second);
    QCOMPARE(fleet.vessels.size(), size_t(3));
    // Newest first; finding a vessel again does not move it.
    QCOMPARE(fleet.vessels[0].get(), third);
    QCOMPARE(fleet.vessels[1].get(), second);
    QCOMPARE(fleet.vessels[2].get(), first);
    // The spacing is copied when the vessel is made.
    QCOMPARE(first->pointsInterval, 30);
    QCOMPARE(second->pointsInterval, 0);

    // Found through the MMSI after sorting too.
    first->name[0] = 'A';
    fleet.SortVesselsByName();
    QCOMPARE(fleet.vessels[0].get(), first);
    QCOMPARE(fleet.findVessel(333), third);
    QCOMPARE(fleet.vessels.size(), size_t(3));
}

void TestAisFleet::vesselTypeString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // Types without a name, here 21 and 100 to 254, print as "Unknown (n)". 0 is "unavailable" and
    // 255 is "<not received>".
    QTest::newRow("0") << 0 << "unavailable";
    QTest::newRow("20") << 20 << "Wing In Ground";
    QTest::newRow("21") << 21 << "Unknown (21)";
    QTest::newRow("37") << 37 << "Pleasure";
    QTest::newRow("57") << 57 << "Spare #2";
    QTest::newRow("59") << 59 << "RR Resolution No.18";
    QTest::newRow("99") << 99 << "Other (no additional information)";
    QTest::newRow("100") << 100 << "Unknown (100)";
    QTest::newRow("254") << 254 << "Unknown (254)";
    QTest::newRow("255") << 255 << "<not received>";
}

void TestAisFleet::vesselTypeString()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(AISFleet::GetVesselTypeString(uchar(type)), text);
}

void TestAisFleet::distance_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("km");

    const double halfCircumference = EarthRadiusKm * M_PI;
    // One degree on the equator is EarthRadiusKm · π / 180. Antipodal rows expect half the
    // circumference, EarthRadiusKm · π. The date-line row expects the same as one degree because
    // 179.5 and -179.5 are one degree apart.
    QTest::newRow("one degree on the equator") << 0.0 << 0.0 << 0.0 << 1.0 << EarthRadiusKm * M_PI / 180;
    QTest::newRow("same point") << 52.5 << 5.4 << 52.5 << 5.4 << 0.0;
    QTest::newRow("across the date line") << 0.0 << 179.5 << 0.0 << -179.5 << EarthRadiusKm * M_PI / 180;
    QTest::newRow("pole to pole") << 90.0 << 0.0 << -90.0 << 0.0 << halfCircumference;
    QTest::newRow("antipodal on the equator") << 0.0 << 0.0 << 0.0 << 180.0 << halfCircumference;
    // Rounding lifts the haversine term above 1 for these two.
    QTest::newRow("antipodal at 8 degrees") << 8.0 << 0.0 << -8.0 << 180.0 << halfCircumference;
    QTest::newRow("nearly antipodal at 60 degrees") << 60.0 << 0.0 << -59.999999999 << 180.0 << halfCircumference;
    // Big Ben to the Statue of Liberty.
    QTest::newRow("London to New York") << 51.5007 << -0.1246 << 40.6892 << -74.0445 << 5574.840456848554;
}

void TestAisFleet::distance()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, km);
    // The result must be finite, within 1e-6 km of the expected value, and the same with the two
    // points swapped.
    const double d = CalculationByDistance(lat1, lon1, lat2, lon2);
    QVERIFY2(std::isfinite(d), qPrintable(QString::number(d)));
    QVERIFY2(std::fabs(d - km) < 1e-6, qPrintable(QString::number(d, 'f', 9)));
    QVERIFY(std::fabs(CalculationByDistance(lat2, lon2, lat1, lon1) - km) < 1e-6);
}

void TestAisFleet::radians()
{
    // toRadians multiplies degrees by π / 180, so 180 gives π and -90 gives -π / 2.
    QCOMPARE(toRadians(180), M_PI);
    QCOMPARE(toRadians(-90), -M_PI / 2);
    QCOMPARE(toRadians(0), 0.0);
    // 0 deg 0 to 0 deg 1 east, rounded as a sailor reads it.
    QCOMPARE(qRound(CalculationByDistance(0, 0, 0, 1) * 100), 11119);
}

QTEST_GUILESS_MAIN(TestAisFleet)
#include "tst_aisfleet.moc"
