/*
 * Checks the PGN name lookup against a full copy of the expected table. Each named PGN must give
 * its exact text. Chosen unnamed values, and every PGN below 0x20000 that has no row, must give
 * "Unknown". The exported pgnNames array must hold the same rows in the same order, with
 * PgnNameCount matching. The expected rows feed the data-driven named test and also a std::map
 * that everyOtherPgnIsUnknown uses as an independent reference. Results are wrapped in QByteArray,
 * so every check compares text.
 */
#include "pgnnames.h"

#include <QtTest>

#include <map>

namespace {

// One expected row: a PGN and the text pgnName must return for it. Rows are kept in the same order
// as pgnNames so tableHoldsExactlyTheNamedRows can compare them index by index.
struct ExpectedName {
    uint32_t pgn;
    const char *name;
};

// Every named PGN with its exact text, in ascending order.
const ExpectedName expectedNames[] = {
    {59392u, "ISO Acknowledgment"},
    {59904u, "ISO Request"},
    {60160u, "ISO Transport Protocol, Data Transfer"},
    {60416u, "ISO Transport Protocol, Connection Management"},
    {60928u, "ISO Address Claim"},
    {61184u, "Addressable Single-Frame Proprietary"},
    {61443u, "J1939 Electronic Engine Controller 2"},
    {61444u, "J1939 Electronic Engine Controller 1"},
    {61445u, "J1939 Electronic Transmission Controller 2"},
    {65203u, "J1939 Fuel Information (Liquid)"},
    {65226u, "J1939 Active Diagnostic Trouble Codes"},
    {65240u, "ISO Commanded Address"},
    {65241u, "J1939 Auxiliary Input/Output Status 1"},
    {65247u, "J1939 Electronic Engine Controller 3"},
    {65253u, "J1939 Engine Hours, Revolutions"},
    {65256u, "J1939 Vehicle Direction/Speed"},
    {65257u, "J1939 Fuel Consumption (Liquid)"},
    {65262u, "J1939 Engine Temperature 1"},
    {65263u, "J1939 Engine Fluid Level"},
    {65266u, "J1939 Fuel Economy (Liquid)"},
    {65270u, "J1939 Inlet / Exhaust Conditions 1"},
    {65271u, "J1939 Vehicle Electrical Power 1"},
    {65272u, "J1939 Transmission Fluids"},
    {65276u, "J1939 Dash Display"},
    {65280u, "Non-Addressable Single-Frame Proprietary"},
    {126208u, "NMEA - Request/Command/Acknowledge group function"},
    {126464u, "PGN List - Transmit/Received PGN's group function"},
    {126720u, "Addressable Multi-Frame Proprietary"},
    {126983u, "Alert"},
    {126984u, "Alert Response"},
    {126985u, "Alert Text"},
    {126986u, "Alert Configuration"},
    {126987u, "Alert Threshold"},
    {126988u, "Alert Value"},
    {126992u, "System Time"},
    {126993u, "Heartbeat"},
    {126996u, "Product Information"},
    {126998u, "Configuration Information"},
    {127233u, "Man Overboard Notification"},
    {127237u, "Heading/Track Control"},
    {127245u, "Rudder"},
    {127250u, "Vessel Heading"},
    {127251u, "Rate of Turn"},
    {127257u, "Attitude"},
    {127258u, "Magnetic Variation"},
    {127488u, "Engine Parameters, Rapid Update"},
    {127489u, "Engine Parameters, Dynamic"},
    {127493u, "Transmission Parameters, Dynamic"},
    {127496u, "Trip Parameters, Vessel"},
    {127497u, "Trip Parameters, Engine"},
    {127498u, "Engine Parameters, Static"},
    {127500u, "Load Controller Connection State/Control"},
    {127501u, "Binary Status Report"},
    {127502u, "Switch Bank Control"},
    {127503u, "AC Input Status"},
    {127504u, "AC Output Status"},
    {127505u, "Fluid Level"},
    {127506u, "DC Detailed Status"},
    {127507u, "Charger Status"},
    {127508u, "Battery Status"},
    {127509u, "Inverter Status"},
    {127510u, "Charger Configuration Status"},
    {127511u, "Inverter Configuration Status"},
    {127512u, "AGS Configuration Status"},
    {127513u, "Battery Configuration Status"},
    {127514u, "AGS Status"},
    {127744u, "AC Power/Current Phase A"},
    {127745u, "AC Power/Current Phase B"},
    {127746u, "AC Power/Current Phase C"},
    {127747u, "AC Voltage/Frequency Phase A"},
    {127748u, "AC Voltage/Frequency Phase B"},
    {127749u, "AC Voltage/Frequency Phase C"},
    {127750u, "Converter (Inverter/Charger) Status"},
    {127751u, "DC Voltage/Current"},
    {128259u, "Speed, Water Referenced"},
    {128267u, "Water Depth"},
    {128275u, "Distance Log"},
    {128520u, "Tracked Target Data"},
    {129025u, "Position, Rapid Update"},
    {129026u, "COG & SOG, Rapid Update"},
    {129027u, "Position Delta, High Precision Rapid Update"},
    {129028u, "Altitude Delta, High Precision Rapid Update"},
    {129029u, "GNSS Position Data"},
    {129033u, "Time & Date"},
    {129038u, "AIS Class A Position Report"},
    {129039u, "AIS Class B Position Report"},
    {129040u, "AIS Class B Extended Position Report"},
    {129041u, "AIS Aids to Navigation (AtoN) Report"},
    {129044u, "Datum"},
    {129045u, "User Datum Settings"},
    {129283u, "Cross Track Error"},
    {129284u, "Navigation Data"},
    {129285u, "Navigation - Route/WP information"},
    {129291u, "Set & Drift, Rapid Update"},
    {129301u, "Time to/from Mark"},
    {129302u, "Bearing and Distance between two Marks"},
    {129538u, "GNSS Control Status"},
    {129539u, "GNSS DOPs"},
    {129540u, "GNSS Sats in View"},
    {129541u, "GPS Almanac Data"},
    {129542u, "GNSS Pseudorange Noise Statistics"},
    {129545u, "GNSS RAIM Output"},
    {129546u, "GNSS RAIM Settings"},
    {129547u, "GNSS Pseudorange Error Statistics"},
    {129549u, "DGNSS Corrections"},
    {129550u, "GNSS Differential Correction Receiver Interface"},
    {129551u, "GNSS Differential Correction Receiver Signal"},
    {129556u, "GLONASS Almanac Data"},
    {129792u, "AIS DGNSS Broadcast Binary Message"},
    {129793u, "AIS UTC and Date Report"},
    {129794u, "AIS Class A Static and Voyage Related Data"},
    {129795u, "AIS Addressed Binary Message"},
    {129796u, "AIS Acknowledge"},
    {129797u, "AIS Binary Broadcast Message"},
    {129798u, "AIS SAR Aircraft Position Report"},
    {129799u, "Radio Frequency/Mode/Power"},
    {129800u, "AIS UTC/Date Inquiry"},
    {129801u, "AIS Addressed Safety Related Message"},
    {129802u, "AIS Safety Related Broadcast Message"},
    {129803u, "AIS Interrogation"},
    {129804u, "AIS Assignment Mode Command"},
    {129805u, "AIS Data Link Management Message"},
    {129806u, "AIS Channel Management"},
    {129807u, "AIS Group Assignment"},
    {129808u, "DSC Call Information"},
    {129809u, "AIS Class B CS Static Data Report, Part A"},
    {129810u, "AIS Class B CS Static Data Report, Part B"},
    {130052u, "Loran-C TD Data"},
    {130053u, "Loran-C Range Data"},
    {130054u, "Loran-C Signal Data"},
    {130060u, "Label"},
    {130061u, "Channel Source Configuration"},
    {130064u, "Route and WP Service - Database List"},
    {130065u, "Route and WP Service - Route List"},
    {130066u, "Route and WP Service - Route/WP-List Attributes"},
    {130067u, "Route and WP Service - Route - WP Name & Position"},
    {130068u, "Route and WP Service - Route - WP Name"},
    {130069u, "Route and WP Service - XTE Limit & Navigation Method"},
    {130070u, "Route and WP Service - WP Comment"},
    {130071u, "Route and WP Service - Route Comment"},
    {130072u, "Route and WP Service - Database Comment"},
    {130073u, "Route and WP Service - Radius of Turn"},
    {130074u, "Route and WP Service - WP List - WP Name & Position"},
    {130306u, "Wind Data"},
    {130310u, "Environmental Parameters"},
    {130311u, "Environmental Parameters"},
    {130312u, "Temperature"},
    {130313u, "Humidity"},
    {130314u, "Actual Pressure"},
    {130315u, "Set Pressure"},
    {130316u, "Temperature, Extended Range"},
    {130320u, "Tide Station Data"},
    {130321u, "Salinity Station Data"},
    {130322u, "Current Station Data"},
    {130323u, "Meteorological Station Data"},
    {130324u, "Moored Buoy Station Data"},
    {130560u, "Payload Mass"},
    {130567u, "Watermaker Input Setting and Status"},
    {130576u, "Small Craft Status"},
    {130577u, "Direction Data"},
    {130578u, "Vessel Speed Components"},
    {130816u, "Non-Addressable Multi-Frame Proprietary"},
};

// The text every PGN without a row must produce. Checks compare by content, so any pointer to
// these characters passes the QByteArray comparisons.
const char Unknown[] = "Unknown";

} // namespace

class TestPgnNames : public QObject
{
    Q_OBJECT
private slots:
    void named_data();
    void named();
    void unknown_data();
    void unknown();
    void tableHoldsExactlyTheNamedRows();
    void everyOtherPgnIsUnknown();
};

// Builds one row per expected entry, tagged with the PGN in decimal so a failure names it; for
// example, row "129025" expects "Position, Rapid Update".
void TestPgnNames::named_data()
{
    QTest::addColumn<uint>("pgn");
    QTest::addColumn<QByteArray>("name");
    for (const ExpectedName &e : expectedNames)
        QTest::addRow("%u", unsigned(e.pgn)) << uint(e.pgn) << QByteArray(e.name);
}

void TestPgnNames::named()
{
    QFETCH(uint, pgn);
    // QTEST compares the looked-up text with the row's name column; wrapping the pointer in
    // QByteArray makes this a text comparison.
    QTEST(QByteArray(pgnName(pgn)), "name");
}

// Probes the table's edges: 59391 and 59393 sit either side of the first row 59392, and 65279 is
// just below 65280. 100000 falls in the gap between 65280 and 126208, and 130817 is one past the
// last row 130816. The last two have bits set far above any data page.
void TestPgnNames::unknown_data()
{
    QTest::addColumn<uint>("pgn");
    QTest::newRow("zero") << 0u;
    QTest::newRow("below first row") << 59391u;
    QTest::newRow("above first row") << 59393u;
    QTest::newRow("gap between single-frame rows") << 65279u;
    QTest::newRow("proprietary gap") << 100000u;
    QTest::newRow("above last row") << 130817u;
    QTest::newRow("service record id") << 0xFFFFFFFFu;
    QTest::newRow("top bit set") << 0x8000F0F0u;
}

void TestPgnNames::unknown()
{
    QFETCH(uint, pgn);
    QCOMPARE(QByteArray(pgnName(pgn)), QByteArray(Unknown));
    // The result must also match PgnUnknownName, the exported constant callers can compare
    // against.
    QCOMPARE(pgnName(pgn), PgnUnknownName);
}

void TestPgnNames::tableHoldsExactlyTheNamedRows()
{
    // A count mismatch fails before the loop, so the index-by-index walk never reads past either
    // table.
    QCOMPARE(int(std::size(expectedNames)), PgnNameCount);
    for (int i = 0; i < PgnNameCount; ++i) {
        // Order is checked, not just lookups: a swapped pair of rows fails here even if each PGN
        // still found its name. Duplicate names are allowed, as 130310 and 130311 share one.
        QCOMPARE(uint(pgnNames[i].pgn), uint(expectedNames[i].pgn));
        QCOMPARE(QByteArray(pgnNames[i].name), QByteArray(expectedNames[i].name));
    }
}

// Bisection must give the same answers as walking the table: check every PGN
// of the data pages, named or not.
void TestPgnNames::everyOtherPgnIsUnknown()
{
    // Reference answers built from the expected rows; std::map::find gives them independently of
    // how pgnName searches its table.
    std::map<uint32_t, QByteArray> named;
    for (const ExpectedName &e : expectedNames)
        named.emplace(e.pgn, QByteArray(e.name));
    // 0x20000 is 131072, covering PGN values 0 through 131071 on both data pages, so every row
    // from 59392 to 130816 and every gap between them is checked.
    constexpr uint32_t AllDataPages = 0x20000;
    for (uint32_t pgn = 0; pgn < AllDataPages; ++pgn) {
        const auto it = named.find(pgn);
        const QByteArray expected = it == named.end() ? QByteArray(Unknown) : it->second;
        // QFAIL leaves the function at the first mismatch, reporting the PGN and the text actually
        // returned, so one bad lookup does not produce thousands of failures.
        if (QByteArray(pgnName(pgn)) != expected)
            QFAIL(qPrintable(QStringLiteral("PGN %1 gives \"%2\"").arg(pgn).arg(QString::fromLatin1(pgnName(pgn)))));
    }
}

QTEST_GUILESS_MAIN(TestPgnNames)
#include "tst_pgnnames.moc"
