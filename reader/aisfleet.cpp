/*
 * Decodes AIS records into per-vessel tracks and particulars. AddData reads the PGN from the
 * record id, finds it in Messages, checks the payload length against that message's minimum, and
 * calls the fleet handler through a member pointer. The fleet handler finds or creates the vessel
 * by MMSI and passes the record on. Position messages add a point after rejecting unavailable or
 * zero coordinates, jumps over MaxJumpKm, and points closer in time than the thinning interval.
 * Static messages set the name, callsign, type and sizes, and class B messages only fill gaps.
 * Each vessel copies the interval when it is created, so SetPointsInterval reaches only vessels
 * created after it.
 */
#include "aisfleet.h"

#include "bytes.h"
#include "geo.h"
#include "recordformat.h"
#include "timemessages.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Positions further apart than this in latitude or longitude get the
// distance test; those further than the jump distance are dropped.
constexpr double JumpCheckDegrees = 0.2;
constexpr double MaxJumpKm = 100.0;

// Output interval (ms) to point spacing (s).
constexpr long long KeepEveryPositionUpToMs = 15000;
constexpr long long SameSpacingUpToMs = 60000;
constexpr long long MediumSpacingUpToMs = 300000;
constexpr int MediumSpacingSeconds = 120;
constexpr int WideSpacingSeconds = 300;

constexpr unsigned char AisTextAt = 0x40;         // '@' pads AIS text fields
constexpr unsigned char AisTextEnd = 0x00;
constexpr unsigned char AisTextNotAvailable = 0xFF;

struct ShipType {
    uint8_t code;
    const char *text;
};

constexpr ShipType ShipTypes[] = {
    {0, QT_TRANSLATE_NOOP("QObject", "unavailable")},
    {20, QT_TRANSLATE_NOOP("QObject", "Wing In Ground")},
    {29, QT_TRANSLATE_NOOP("QObject", "Wing In Ground (no other information)")},
    {30, QT_TRANSLATE_NOOP("QObject", "Fishing")},
    {31, QT_TRANSLATE_NOOP("QObject", "Towing")},
    {32, QT_TRANSLATE_NOOP("QObject", "Towing exceeds 200m or wider than 25m")},
    {33, QT_TRANSLATE_NOOP("QObject", "Engaged in dredging or underwater operations")},
    {34, QT_TRANSLATE_NOOP("QObject", "Engaged in diving operations")},
    {35, QT_TRANSLATE_NOOP("QObject", "Engaged in military operations")},
    {36, QT_TRANSLATE_NOOP("QObject", "Sailing")},
    {37, QT_TRANSLATE_NOOP("QObject", "Pleasure")},
    {40, QT_TRANSLATE_NOOP("QObject", "High speed craft")},
    {41, QT_TRANSLATE_NOOP("QObject", "High speed craft carrying dangerous goods")},
    {42, QT_TRANSLATE_NOOP("QObject", "High speed craft hazard cat B")},
    {43, QT_TRANSLATE_NOOP("QObject", "High speed craft hazard cat C")},
    {44, QT_TRANSLATE_NOOP("QObject", "High speed craft hazard cat D")},
    {49, QT_TRANSLATE_NOOP("QObject", "High speed craft (no additional information)")},
    {50, QT_TRANSLATE_NOOP("QObject", "Pilot vessel")},
    {51, QT_TRANSLATE_NOOP("QObject", "SAR")},
    {52, QT_TRANSLATE_NOOP("QObject", "Tug")},
    {53, QT_TRANSLATE_NOOP("QObject", "Port tender")},
    {54, QT_TRANSLATE_NOOP("QObject", "Anti-pollution")},
    {55, QT_TRANSLATE_NOOP("QObject", "Law enforcement")},
    {56, QT_TRANSLATE_NOOP("QObject", "Spare")},
    {57, QT_TRANSLATE_NOOP("QObject", "Spare #2")},
    {58, QT_TRANSLATE_NOOP("QObject", "Medical")},
    {59, QT_TRANSLATE_NOOP("QObject", "RR Resolution No.18")},
    {60, QT_TRANSLATE_NOOP("QObject", "Passenger ship")},
    {69, QT_TRANSLATE_NOOP("QObject", "Passenger ship (no additional information)")},
    {70, QT_TRANSLATE_NOOP("QObject", "Cargo ship")},
    {71, QT_TRANSLATE_NOOP("QObject", "Cargo ship carrying dangerous goods")},
    {72, QT_TRANSLATE_NOOP("QObject", "Cargo ship hazard cat B")},
    {73, QT_TRANSLATE_NOOP("QObject", "Cargo ship hazard cat C")},
    {74, QT_TRANSLATE_NOOP("QObject", "Cargo ship hazard cat D")},
    {79, QT_TRANSLATE_NOOP("QObject", "Cargo ship (no additional information)")},
    {80, QT_TRANSLATE_NOOP("QObject", "Tanker")},
    {81, QT_TRANSLATE_NOOP("QObject", "Tanker carrying dangerous goods")},
    {82, QT_TRANSLATE_NOOP("QObject", "Tanker hazard cat B")},
    {83, QT_TRANSLATE_NOOP("QObject", "Tanker hazard cat C")},
    {84, QT_TRANSLATE_NOOP("QObject", "Tanker hazard cat D")},
    {89, QT_TRANSLATE_NOOP("QObject", "Tanker (no additional information)")},
    {90, QT_TRANSLATE_NOOP("QObject", "Other")},
    {91, QT_TRANSLATE_NOOP("QObject", "Other carrying dangerous goods")},
    {92, QT_TRANSLATE_NOOP("QObject", "Other hazard cat B")},
    {93, QT_TRANSLATE_NOOP("QObject", "Other hazard cat C")},
    {94, QT_TRANSLATE_NOOP("QObject", "Other hazard cat D")},
    {99, QT_TRANSLATE_NOOP("QObject", "Other (no additional information)")},
    {255, QT_TRANSLATE_NOOP("QObject", "<not received>")},
};

const char UnknownShipType[] = QT_TRANSLATE_NOOP("QObject", "Unknown (%i)");

// The payload starts after the fast-packet header, and every field offset is relative to it.
const unsigned char *payloadOf(const unsigned char *record)
{
    return record + FastPacketHeaderSize;
}

// Reads the length byte the record carries. Handlers check it before reading any field at a fixed
// offset.
bool payloadHolds(const unsigned char *record, uint8_t minimum)
{
    return record[FastPacketLengthOffset] >= minimum;
}

uint32_t mmsiOf(const unsigned char *record)
{
    return plix::le32(payloadOf(record) + AisPayload::MmsiOffset);
}

bool recordHasPosition(const unsigned char *record)
{
    const unsigned char *payload = payloadOf(record);
    return aisPositionAvailable(plix::le32s(payload + AisPayload::LongitudeOffset),
                                plix::le32s(payload + AisPayload::LatitudeOffset));
}

// Sizes in 0.1 m; "not available" leaves what was received before.
void takeSize(float &field, const unsigned char *p)
{
    // AisU16NotAvailable leaves the field unchanged; otherwise, for example, raw 1234 becomes
    // 123.4 m.
    const uint16_t raw = plix::le16(p);
    if (raw != AisU16NotAvailable)
        field = float(raw) / AisSizeUnitsPerMetre;
}

void takeShipType(uint8_t &field, uint8_t raw)
{
    // A type marked not received keeps the earlier one.
    if (raw != AisShipTypeNotReceived)
        field = raw;
}

} // namespace

bool aisPositionAvailable(int32_t rawLon, int32_t rawLat)
{
    // The sentinel in either coordinate, or a magnitude beyond MaxLatitudeUnits or
    // MaxLongitudeUnits, means no position. Widening to 64 bits keeps llabs defined for INT32_MIN.
    if (rawLon == AisCoordinateNotAvailable || rawLat == AisCoordinateNotAvailable)
        return false;
    return std::llabs(int64_t(rawLat)) <= MaxLatitudeUnits && std::llabs(int64_t(rawLon)) <= MaxLongitudeUnits;
}


// --- AISVessel ----------------------------------------------------------------

AISVessel::AISVessel(unsigned int mmsi, int pointsInterval) : mmsi(mmsi), pointsInterval(pointsInterval) {}

QString AISVessel::GetPrintableName() const
{
    // An empty name falls back to the MMSI padded to nine digits, so 2275 gives MMSI 000002275.
    if (name[0] != '\0')
        return QString::fromLatin1(name);
    return QString::asprintf("MMSI %09u", mmsi);
}

bool AISVessel::addPosition(const AISPosition &p)
{
    // Exactly 0,0 is dropped as a null fix.
    if (p.lat == 0 && p.lon == 0)
        return false;
    if (!positions.empty()) {
        const AISPosition &last = positions.back();
        // The degree test is a cheap pre-filter. A move of 0.3 degrees in latitude pays for the
        // distance calculation, and a point over 100 km away is rejected.
        if (std::fabs(p.lat - last.lat) > JumpCheckDegrees || std::fabs(p.lon - last.lon) > JumpCheckDegrees) {
            if (CalculationByDistance(last.lat, last.lon, p.lat, p.lon) > MaxJumpKm)
                return false;
        }
        // An out-of-order report stays; the first two positions are never thinned.
        if (positions.size() >= 2 && pointsInterval != 0 && p.time >= last.time
            && p.time - last.time < pointsInterval)
            return false;
    }
    // Reached only after the filters above. For example, with pointsInterval 120 and at least two
    // points kept, a report 90 after the last is dropped, one 130 after is kept, and one with an
    // earlier time is kept.
    positions.push_back(p);
    return true;
}

// Copies up to maxLen AIS characters, stopping at NUL or 0xFF, turning '@' padding into spaces and
// trimming trailing spaces. For example, SEA@WOLF@@ gives SEA WOLF. An empty source writes
// nothing, so earlier text stays; an all-'@' source leaves an empty string. dst needs room for
// maxLen characters plus the terminator.
void AISVessel::copyChars(char *dst, const unsigned char *src, unsigned char maxLen)
{
    unsigned char n = 0;
    while (n < maxLen && src[n] != AisTextEnd && src[n] != AisTextNotAvailable) {
        dst[n] = src[n] == AisTextAt ? ' ' : char(src[n]);
        dst[++n] = '\0';
    }
    while (n > 0 && dst[n - 1] == ' ')
        dst[--n] = '\0';
}

void AISVessel::takePosition(const unsigned char *payload, qint64 time, unsigned short ms, uint8_t navStatus)
{
    const int32_t rawLon = plix::le32s(payload + AisPayload::LongitudeOffset);
    const int32_t rawLat = plix::le32s(payload + AisPayload::LatitudeOffset);
    if (!aisPositionAvailable(rawLon, rawLat))
        return;
    // The message id is the masked first byte of the payload.
    AISPosition p(payload[AisPayload::MessageIdOffset] & AisPayload::MessageIdMask, time, ms);
    p.lon = rawLon / AisCoordinateUnitsPerDegree;
    p.lat = rawLat / AisCoordinateUnitsPerDegree;
    p.cog = float(plix::le16(payload + AisPayload::CogOffset)) / AisCogUnitsPerRadian;
    p.sog = float(plix::le16(payload + AisPayload::SogOffset)) / AisSogUnitsPerMetrePerSecond;
    p.navStatus = navStatus;
    // A rejected point just leaves the track as it was.
    addPosition(p);
}

// Class B reports only fill in what no message has given yet.
void AISVessel::fillTypeAndSize(const unsigned char *payload, int shipTypeOffset, int lengthOffset, int beamOffset)
{
    // Type, length and beam are taken only while unset. Class A static values received earlier are
    // therefore not overwritten by class B.
    if (shipType == AisShipTypeNotReceived)
        shipType = payload[shipTypeOffset];
    if (length == 0)
        takeSize(length, payload + lengthOffset);
    if (beam == 0)
        takeSize(beam, payload + beamOffset);
}

void AISVessel::AIS_Class_A_Position_Report_129038(const unsigned char *record, qint64 time, unsigned short ms)
{
    if (!payloadHolds(record, AisMinimumPayload::ClassAPosition))
        return;
    const unsigned char *payload = payloadOf(record);
    // Class A reports carry their own navigation status; class B reports use AisNavStatusClassB
    // instead.
    takePosition(payload, time, ms, payload[AisPayload::NavStatusOffset]);
}

void AISVessel::AIS_Class_B_Position_Report_129039(const unsigned char *record, qint64 time, unsigned short ms)
{
    if (!payloadHolds(record, AisMinimumPayload::ClassBPosition))
        return;
    takePosition(payloadOf(record), time, ms, AisNavStatusClassB);
    // Every class B message clears classA, and nothing in this file sets it back.
    classA = false;
}

void AISVessel::AIS_Class_B_Extended_Position_Report_129040(const unsigned char *record, qint64 time,
                                                            unsigned short ms)
{
    using namespace AisExtendedPosition;
    if (!payloadHolds(record, AisMinimumPayload::ClassBExtendedPosition))
        return;
    const unsigned char *payload = payloadOf(record);
    takePosition(payload, time, ms, AisNavStatusClassB);
    fillTypeAndSize(payload, ShipTypeOffset, LengthOffset, BeamOffset);
    // Only an unnamed vessel takes its name here.
    if (name[0] == '\0')
        copyChars(name, payload + NameOffset, AisNameChars);
    classA = false;
}

void AISVessel::AIS_Class_A_Static_and_Voyage_Related_Data_129794(const unsigned char *record)
{
    using namespace AisClassAStatic;
    if (!payloadHolds(record, AisMinimumPayload::ClassAStatic))
        return;
    const unsigned char *payload = payloadOf(record);
    const uint32_t rawImo = plix::le32(payload + ImoOffset);
    // The IMO number is kept only when given.
    if (rawImo != AisU32NotAvailable)
        imo = rawImo;
    // Class A static data replaces the earlier values each time it arrives, except fields that
    // come empty or unavailable.
    copyChars(callsign, payload + CallsignOffset, AisCallsignChars);
    copyChars(name, payload + NameOffset, AisNameChars);
    takeShipType(shipType, payload[ShipTypeOffset]);
    takeSize(length, payload + LengthOffset);
    takeSize(beam, payload + BeamOffset);
    takeSize(draught, payload + DraughtOffset);
    copyChars(destination, payload + DestinationOffset, AisDestinationChars);
}

void AISVessel::AIS_Class_B_static_Part_A_129809(const unsigned char *record)
{
    if (!payloadHolds(record, AisMinimumPayload::ClassBStaticA))
        return;
    if (name[0] == '\0')
        copyChars(name, payloadOf(record) + AisClassBStaticA::NameOffset, AisNameChars);
    classA = false;
}

void AISVessel::AIS_Class_B_static_Part_B_129810(const unsigned char *record)
{
    using namespace AisClassBStaticB;
    if (!payloadHolds(record, AisMinimumPayload::ClassBStaticB))
        return;
    const unsigned char *payload = payloadOf(record);
    fillTypeAndSize(payload, ShipTypeOffset, LengthOffset, BeamOffset);
    if (callsign[0] == '\0')
        copyChars(callsign, payload + CallsignOffset, AisCallsignChars);
    classA = false;
}

// --- AISFleet -----------------------------------------------------------------

const AISFleet::Message AISFleet::Messages[] = {
    {PgnAisClassAPosition, AisMinimumPayload::ClassAPosition, &AISFleet::AIS_Class_A_Position_Report_129038},
    {PgnAisClassBPosition, AisMinimumPayload::ClassBPosition, &AISFleet::AIS_Class_B_Position_Report_129039},
    {PgnAisClassBExtendedPosition, AisMinimumPayload::ClassBExtendedPosition,
     &AISFleet::AIS_Class_B_Extended_Position_Report_129040},
    {PgnAisClassAStatic, AisMinimumPayload::ClassAStatic,
     &AISFleet::AIS_Class_A_Static_and_Voyage_Related_Data_129794},
    {PgnAisClassBStaticA, AisMinimumPayload::ClassBStaticA, &AISFleet::AIS_Class_B_static_Part_A_129809},
    {PgnAisClassBStaticB, AisMinimumPayload::ClassBStaticB, &AISFleet::AIS_Class_B_static_Part_B_129810},
};

AISFleet::AISFleet() = default;
AISFleet::~AISFleet() = default;

void AISFleet::SetPointsInterval(long long intervalMs)
{
    // 10000 ms keeps every position, 30000 ms gives 30 s spacing, 120000 ms gives 120 s, and
    // 600000 ms gives 300 s. A boundary value falls in the lower band, so exactly 15000 still
    // keeps every position.
    if (intervalMs <= KeepEveryPositionUpToMs)
        pointsInterval = 0;
    else if (intervalMs <= SameSpacingUpToMs)
        pointsInterval = int(intervalMs / MsPerSecond);
    else if (intervalMs <= MediumSpacingUpToMs)
        pointsInterval = MediumSpacingSeconds;
    else
        pointsInterval = WideSpacingSeconds;
}

void AISFleet::AddData(const unsigned char *record, qint64 time, unsigned short ms)
{
    // An unknown PGN is ignored. A payload too short for its message is dropped before any vessel
    // is created.
    const uint32_t pgn = getPGN(plix::le32(record + RecordIdOffset));
    for (const Message &m : Messages) {
        if (m.pgn == pgn) {
            if (payloadHolds(record, m.minPayload))
                (this->*m.step)(record, time, ms);
            return;
        }
    }
}

AISVessel *AISFleet::findVessel(unsigned int mmsi)
{
    // The map holds raw pointers to vessels owned through unique_ptr. Sorting moves only the
    // owning pointers, not the vessels, so the map stays valid.
    const auto found = byMmsi.find(mmsi);
    if (found != byMmsi.end())
        return found->second;
    // New vessels go to the front, and every vessel's positions share the fleet's spill.
    vessels.push_front(std::make_unique<AISVessel>(mmsi, pointsInterval));
    AISVessel *vessel = vessels.front().get();
    vessel->positions.setSpill(&spill);
    byMmsi.emplace(mmsi, vessel);
    return vessel;
}

void AISFleet::SortVesselsByName()
{
    std::sort(vessels.begin(), vessels.end(),
              [](const std::unique_ptr<AISVessel> &a, const std::unique_ptr<AISVessel> &b) {
                  // Sorted by printable name, so unnamed vessels sort by their MMSI text.
                  return vesselNameLessThan(a.get(), b.get());
              });
}

QString AISFleet::GetVesselTypeString(unsigned char type)
{
    // Looked up by exact code. A code not listed, such as 38, gives Unknown (38).
    const auto found = std::find_if(std::begin(ShipTypes), std::end(ShipTypes),
                                    [type](const ShipType &t) { return t.code == type; });
    if (found != std::end(ShipTypes))
        return QCoreApplication::translate("QObject", found->text);
    // %i is replaced by hand because QString::arg reads only numbered placeholders.
    return QCoreApplication::translate("QObject", UnknownShipType)
        .replace(QLatin1String("%i"), QString::number(type));
}

void AISFleet::AIS_Class_A_Position_Report_129038(const unsigned char *record, qint64 time, unsigned short ms)
{
    // A position report without coordinates creates no vessel, unlike extended and static reports,
    // which create one even then.
    if (recordHasPosition(record))
        findVessel(mmsiOf(record))->AIS_Class_A_Position_Report_129038(record, time, ms);
}

void AISFleet::AIS_Class_B_Position_Report_129039(const unsigned char *record, qint64 time, unsigned short ms)
{
    if (recordHasPosition(record))
        findVessel(mmsiOf(record))->AIS_Class_B_Position_Report_129039(record, time, ms);
}

void AISFleet::AIS_Class_B_Extended_Position_Report_129040(const unsigned char *record, qint64 time,
                                                           unsigned short ms)
{
    findVessel(mmsiOf(record))->AIS_Class_B_Extended_Position_Report_129040(record, time, ms);
}

void AISFleet::AIS_Class_A_Static_and_Voyage_Related_Data_129794(const unsigned char *record, qint64,
                                                                 unsigned short)
{
    findVessel(mmsiOf(record))->AIS_Class_A_Static_and_Voyage_Related_Data_129794(record);
}

void AISFleet::AIS_Class_B_static_Part_A_129809(const unsigned char *record, qint64, unsigned short)
{
    findVessel(mmsiOf(record))->AIS_Class_B_static_Part_A_129809(record);
}

void AISFleet::AIS_Class_B_static_Part_B_129810(const unsigned char *record, qint64, unsigned short)
{
    findVessel(mmsiOf(record))->AIS_Class_B_static_Part_B_129810(record);
}

bool vesselNameLessThan(const AISVessel *a, const AISVessel *b)
{
    // Plain QString comparison, so it is case-sensitive and compares UTF-16 code units.
    return a->GetPrintableName() < b->GetPrintableName();
}
