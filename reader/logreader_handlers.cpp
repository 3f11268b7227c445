// LogReader: the NMEA 2000 message handlers. Once per record of a window the
// dispatch table chooses a handler by PGN and the data mask; the handler reads
// its fields in place from the record and feeds the point's value arrays.
// This runs for every record of a recording, so nothing here allocates.

#include "logreader.h"

#include "aisfleet.h"
#include "n2kfields.h"
#include "n2kpayload.h"
#include "optionmask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace N2kUnits;
namespace NA = N2kNotAvailable;

namespace {

// Rows that run whatever the data mask holds.
constexpr uint64_t Always = 0;

// The fixed bytes of the named load cell.
struct FixedBytes {
    // Where the bytes start, counted from the start of the payload (m.data), not from the start of
    // the record.
    int offset;
    // Room for up to six bytes; only the first `count` of them are compared, so the rest of a
    // shorter row's bytes are zero and are never looked at.
    unsigned char bytes[6];
    // How many bytes of `bytes` have to match at `offset`.
    int count;
};
// onDiverseYachts126720 drops the message unless every row matches, so adding a row narrows what
// is accepted. The rows' offsets plus counts must stay inside MinPayload, the size that is checked
// before the comparison.
constexpr FixedBytes NamedLoadFixed[] = {
    {0, {0xE5, 0x98, 0x9C, 0x17}, 4}, // manufacturer code 229, industry group 4, ...
    {4, {0x02, 0x02, 0x05, 0x01}, 4},
    {9, {0x0E, 0x03, 0x04}, 3},
    {16, {0x11, 0x00, 0x19, 0x03, 0x27, 0x0A}, 6},
};
// The load cell value arrives in tonnes and is scaled by this before the NaN and infinity test, so
// the stored value is in kilograms.
constexpr float KilogramsPerTonne = 1000;

// Trailing bytes of these three kinds are cut from the name before it is compared with dy_names,
// so a name padded with zero bytes, spaces or 0xFF bytes still matches.
bool isNamePadding(unsigned char c)
{
    return c == 0x00 || c == 0x20 || c == 0xFF;
}

} // namespace

// --- dispatch -------------------------------------------------------------------------

struct LogReader::HandlerRow {
    // Key of the lookup. The first and last rows of the table below set the bounds of the index,
    // so they must hold the lowest and the highest PGN. If two rows have the same PGN, the later
    // one overwrites the earlier in the index and is the only one reached.
    uint32_t pgn;
    uint64_t mask;        // decoded when the data mask has one of these bits; Always: always
    // When this is nonzero, dispatchMessage drops records of any other size. For example, the log
    // row is decoded only from a FourteenBytePayloadRecord.
    int recordSize;       // 0, or the only record size decoded
    // Called through this->* with the payload view that payloadOf builds from the record.
    void (LogReader::*handler)(const N2kPayload &);
};

// Returns the row for a PGN, or nullptr when no row has it. This is one bounds test and one array
// read, because the index is built at compile time.
inline const LogReader::HandlerRow *LogReader::handlerRow(uint32_t pgn)
{
    // Ascending by PGN.
    static constexpr HandlerRow rows[] = {
        {DiverseYachts65293::Pgn, OptLoadCells, 0, &LogReader::onDiverseYachts65293},
        {DiverseYachts126720::Pgn, OptLoadCells, 0, &LogReader::onDiverseYachts126720},
        {Rudder127245::Pgn, OptRudderAttitude, 0, &LogReader::onRudder127245},
        {VesselHeading127250::Pgn, OptWind | OptSpeedDirection, 0, &LogReader::onVesselHeading127250},
        {Rot127251::Pgn, OptSpeedDirection, 0, &LogReader::onRot127251},
        {Attitude127257::Pgn, OptRudderAttitude, 0, &LogReader::onAttitude127257},
        {Engine127488::Pgn, OptEngine | OptAdvancedEngine, 0, &LogReader::onEngine127488},
        {Engine127489::Pgn, OptEngine | OptAdvancedEngine, 0, &LogReader::onEngine127489},
        {Transmission127493::Pgn, OptAdvancedEngine, 0, &LogReader::onTransmission127493},
        {Fluid127505::Pgn, OptTanks, 0, &LogReader::onFluid127505},
        {BatteryStatus127508::Pgn, OptBattery, 0, &LogReader::onBatteryStatus127508},
        {Speed128259::Pgn, OptSpeedDirection, 0, &LogReader::onSpeed128259},
        {Depth128267::Pgn, OptDepth, 0, &LogReader::onDepth128267},
        {Log128275::Pgn, OptLog, FourteenBytePayloadRecord, &LogReader::onLog128275},
        {Position129025::Pgn, Always, 0, &LogReader::onPositionMessage},
        {COGSOG129026::Pgn, OptSpeedDirection, 0, &LogReader::onCOGSOG129026},
        {PgnAisClassAPosition, Always, 0, &LogReader::onAisMessage},
        {PgnAisClassBPosition, Always, 0, &LogReader::onAisMessage},
        {PgnAisClassBExtendedPosition, Always, 0, &LogReader::onAisMessage},
        {PgnAisClassAStatic, Always, 0, &LogReader::onAisMessage},
        {PgnAisClassBStaticA, Always, 0, &LogReader::onAisMessage},
        {PgnAisClassBStaticB, Always, 0, &LogReader::onAisMessage},
        {Wind130306::Pgn, OptWind, 0, &LogReader::onWind130306},
        {Environmental130310::Pgn, OptEnvironment, 0, &LogReader::onEnvironmental130310},
        {Environmental130311::Pgn, OptEnvironment, 0, &LogReader::onEnvironmental130311},
        {Temperature130312::Pgn, OptEnvironment, 0, &LogReader::onTemperature130312},
        {Humidity130313::Pgn, OptEnvironment, 0, &LogReader::onHumidity130313},
        {Pressure130314::Pgn, OptEnvironment, 0, &LogReader::onPressure130314},
        {Temperature130316::Pgn, OptEnvironment | OptAdvancedEngine, 0, &LogReader::onTemperature130316},
        {TrimTab130576::Pgn, OptRudderAttitude, 0, &LogReader::onTrimTab130576},
        {DirectionData130577::Pgn, OptWind | OptSpeedDirection, FourteenBytePayloadRecord, &LogReader::onDirectionData130577},
        {Raymarine130846::Pgn, OptBattery, 0, &LogReader::onRaymarine130846},
    };
    // Every record asks: a table of row numbers over the rows' PGN range,
    // made by the compiler.
    constexpr uint32_t first = rows[0].pgn;
    // The index covers every PGN from first to last inclusive, one byte each, gaps included.
    constexpr uint32_t last = rows[std::size(rows) - 1].pgn;
    using RowIndex = std::array<int8_t, last - first + 1>;
    // A constexpr lambda, so the table is built by the compiler and no work is done on the first
    // call.
    static constexpr RowIndex index = [] {
        RowIndex table{};
        // Every slot starts as -1, so PGNs inside the range that have no row are rejected.
        for (int8_t &row : table)
            row = -1;
        // A row's slot holds its position in `rows`.
        for (size_t i = 0; i < std::size(rows); ++i)
            table[rows[i].pgn - first] = int8_t(i);
        return table;
    }();
    // Checking the range first keeps pgn - first from wrapping and indexing outside the table. A
    // PGN below the first row, above the last, or in a gap gives nullptr.
    if (pgn < first || pgn > last || index[pgn - first] < 0)
        return nullptr;
    return &rows[index[pgn - first]];
}

// Works the PGN out of the record's id. The size test comes first because recordId reads the
// header.
void LogReader::dispatchMessage(const unsigned char *record, int size)
{
    if (size < RecordHeaderSize)
        return;
    dispatchMessage(record, size, getPGN(recordId(record)));
}

// For callers that already have the PGN. The size test is repeated because callers may come here
// directly.
void LogReader::dispatchMessage(const unsigned char *record, int size, uint32_t pgn)
{
    if (size < RecordHeaderSize)
        return;
    const HandlerRow *row = handlerRow(pgn);
    // An Always row passes whatever the mask holds. Any other row needs at least one of its bits;
    // for example, the vessel heading row runs when OptWind or OptSpeedDirection is set.
    if (!row || (row->mask != Always && (dataMask & row->mask) == 0))
        return;
    if (row->recordSize != 0 && size != row->recordSize)
        return;
    (this->*row->handler)(payloadOf(record, size, pgn));
}

// The position handler gets the raw record and pointAccMs rather than the payload view, so the
// payload length is checked here first.
void LogReader::onPositionMessage(const N2kPayload &m)
{
    if (m.size >= Position129025::PayloadSize)
        onPosition129025(pointAccMs, m.record);
}

// Runs only when a fleet is attached. The payload size must equal the length byte of the fast
// packet, so a record that was cut short or padded is not handed to AddData.
void LogReader::onAisMessage(const N2kPayload &m)
{
    // The fleet reads the whole payload the record announces.
    if (!aisFleet || m.recordSize < FastPacketHeaderSize || m.size != m.record[FastPacketLengthOffset])
        return;
    // The time stamp is the running time of the point plus the milliseconds accumulated within it.
    const SecondsMs at = runningTime().plusMs(pointAccMs);
    // The milliseconds part is narrowed to unsigned short before it goes to the fleet.
    aisFleet->AddData(m.record, at.seconds, static_cast<unsigned short>(at.ms));
}

// --- shared operations -----------------------------------------------------------------

void LogReader::setSTW(unsigned short raw)
{
    // NA::U16 marks a field that is not available; nothing is recorded for it. A value that is
    // available is scaled by CentiPerUnit and goes both to the point's array and to the median
    // collector.
    if (raw == NA::U16)
        return;
    setArrayValue(&stwValid, stw, raw / CentiPerUnit);
    stwMedian.Append(raw / CentiPerUnit);
}

// Same pattern as setSTW: a raw value that is not available is skipped, and any other value is
// scaled and fed to both the array and the median.
void LogReader::setSOG(unsigned short raw)
{
    if (raw == NA::U16)
        return;
    setArrayValue(&sogValid, sog, raw / CentiPerUnit);
    sogMedian.Append(raw / CentiPerUnit);
}

// The heading goes through angleDegrees once for the array and once for the median, so both get
// the same value.
void LogReader::setHeading(unsigned short raw)
{
    if (raw == NA::U16)
        return;
    setArrayValue(&headingValid, heading, angleDegrees(raw));
    headingMedian.Append(angleDegrees(raw));
}

// The reference is a bit field inside a byte, found by shifting and masking. Only COG with a true
// reference is kept; any other reference, or a byte that cannot be read, drops the course.
void LogReader::setCOG(const N2kPayload &m, int referenceOffset, int referenceShift, int cogOffset)
{
    uint8_t reference;
    uint16_t raw;
    if (!m.u8(referenceOffset, reference)
        || ((reference >> referenceShift) & N2kDirection::ReferenceMask) != N2kDirection::True)
        return;
    if (!m.u16(cogOffset, raw) || raw == NA::U16)
        return;
    setArrayValue(&cogValid, cog, angleDegrees(raw));
    cogMedian.Append(angleDegrees(raw));
}

// --- speed, course, heading, attitude, rudder, trim ---------------------------------------

void LogReader::onSpeed128259(const N2kPayload &m)
{
    using namespace Speed128259;
    uint16_t raw;
    if (m.u16(StwOffset, raw))
        setSTW(raw);
    if (m.u16(SogOffset, raw))
        setSOG(raw);
}

// The SOG is still recorded when the COG is rejected, because setCOG only returns from itself.
void LogReader::onCOGSOG129026(const N2kPayload &m)
{
    using namespace COGSOG129026;
    setCOG(m, ReferenceOffset, ReferenceShift, CogOffset);
    uint16_t raw;
    if (m.u16(SogOffset, raw))
        setSOG(raw);
}

// Four fields are read one by one, so a field that is missing or not available does not stop the
// others being recorded.
void LogReader::onDirectionData130577(const N2kPayload &m)
{
    using namespace DirectionData130577;
    setCOG(m, ReferenceOffset, ReferenceShift, CogOffset);
    uint16_t raw;
    if (m.u16(SogOffset, raw))
        setSOG(raw);
    if (m.u16(HeadingOffset, raw))
        setHeading(raw);
    if (m.u16(StwOffset, raw))
        setSTW(raw);
}

// Keeps the heading as sent when it is true-referenced, has a null reference, or carries no usable
// deviation. Otherwise it adds the deviation to the heading before storing it.
void LogReader::onVesselHeading127250(const N2kPayload &m)
{
    using namespace VesselHeading127250;
    uint8_t referenceByte;
    uint16_t raw;
    if (!m.u8(ReferenceOffset, referenceByte) || !m.u16(HeadingOffset, raw))
        return;
    const uint8_t reference = referenceByte & N2kDirection::ReferenceMask;
    // If the deviation cannot be read it stays NA::I16, so the test on the next line treats it as
    // absent.
    int16_t deviation = NA::I16;
    m.i16(DeviationOffset, deviation);
    const bool hasDeviation = (uint16_t(deviation) & NA::I16Bits) != NA::I16Bits;
    if (reference == N2kDirection::True || reference == ReferenceNull || !hasDeviation) {
        setHeading(raw);
        return;
    }
    // Reached only for a reference that is neither true nor null with a deviation present. An
    // error reference, or a heading that is not available, drops the message.
    if (reference == ReferenceError || raw == NA::U16)
        return;
    // The deviation is converted with the same angle scale as the heading, then added to it; the
    // sum is not wrapped into a circle here.
    const double degrees = angleDegrees(raw) + angleDegrees(deviation);
    setArrayValue(&headingValid, heading, degrees);
    headingMedian.Append(degrees);
}

// A rate of turn that is NA::I32 or cannot be read is dropped. Any other value goes through
// rateDegreesPerMinute into both the array and the median.
void LogReader::onRot127251(const N2kPayload &m)
{
    int32_t raw;
    if (!m.i32(Rot127251::RateOffset, raw) || raw == NA::I32)
        return;
    setArrayValue(&rotValid, rot, rateDegreesPerMinute(raw));
    rotMedian.Append(rateDegreesPerMinute(raw));
}

void LogReader::onAttitude127257(const N2kPayload &m)
{
    // References to the flag, the array and the collector let one loop serve yaw, pitch and roll.
    struct Axis {
        int offset;
        bool &valid;
        double *stat;
        Mediane &collector;
    };
    using namespace Attitude127257;
    const Axis axes[] = {{YawOffset, yawValid, yaw, yawMedian}, {PitchOffset, pitchValid, pitch, pitchMedian},
                         {RollOffset, rollValid, roll, rollMedian}};
    for (const Axis &axis : axes) {
        int16_t raw;
        // An axis that is missing or NA::I16 is skipped without affecting the other two.
        if (!m.i16(axis.offset, raw) || raw == NA::I16)
            continue;
        setArrayValue(&axis.valid, axis.stat, angleDegrees(raw));
        axis.collector.Append(angleDegrees(raw));
    }
}

// Instance InstanceFirst goes to slot 0 and InstanceSecond to slot 1. An unknown instance also
// goes to slot 0, but only until the first instance has been seen. Any other instance is dropped.
void LogReader::onRudder127245(const N2kPayload &m)
{
    using namespace Rudder127245;
    uint8_t instance;
    int16_t raw;
    if (!m.i16(PositionOffset, raw) || raw == NA::I16 || !m.u8(InstanceOffset, instance))
        return;
    int index;
    if (instance == InstanceFirst) {
        // Once set, this flag stops unknown-instance rudders from writing slot 0; nothing in this
        // file clears it.
        rudder0Seen = true;
        index = 0;
    } else if (instance == InstanceUnknown && !rudder0Seen) {
        index = 0;
    } else if (instance == InstanceSecond) {
        index = 1;
    } else {
        return;
    }
    setArrayValue(&rudderValid[index], rudder[index], angleDegrees(raw));
    rudderMedian[index].Append(angleDegrees(raw));
}

void LogReader::onTrimTab130576(const N2kPayload &m)
{
    using namespace TrimTab130576;
    // The whole message is dropped unless the reserved field reads as all ones (NA::U32).
    uint32_t reserved;
    if (!m.u32(ReservedOffset, reserved) || reserved != NA::U32)
        return;
    int8_t tab;
    // Each tab is checked against NA::TrimTab on its own and stored without any scaling.
    if (m.i8(PortOffset, tab) && tab != NA::TrimTab)
        setArrayValue(&trimTabPortValid, trimTabPort, tab);
    if (m.i8(StarboardOffset, tab) && tab != NA::TrimTab)
        setArrayValue(&trimTabStbdValid, trimTabStbd, tab);
}

// --- depth, log, tanks, batteries --------------------------------------------------------

void LogReader::onDepth128267(const N2kPayload &m)
{
    using namespace Depth128267;
    // Depth is the centi-scaled depth plus the milli-scaled transducer offset. An offset that
    // cannot be read, or is not available, counts as zero, so the depth is still recorded.
    uint32_t raw;
    if (!m.u32(DepthOffset, raw) || raw == NA::U32)
        return;
    int16_t offset;
    if (!m.i16(TransducerOffset, offset) || offset == NA::I16)
        offset = 0;
    setArrayValue(&depthValid, depth, raw / CentiPerUnit + offset / MilliPerUnit);
}

void LogReader::onLog128275(const N2kPayload &m)
{
    // Both counters must be present and available; a message with only one of them records
    // nothing.
    uint32_t total, trip;
    if (!m.u32(Log128275::TotalOffset, total) || !m.u32(Log128275::TripOffset, trip) || total == NA::U32 || trip == NA::U32)
        return;
    const double totalMiles = total / MetresPerNauticalMile;
    const double tripMiles = trip / MetresPerNauticalMile;
    // One flag for the pair: the first message of the point starts both.
    if (!logValid) {
        // The first log message of a point starts both arrays; later ones only widen their min and
        // max.
        initArrayValues(logTotal, totalMiles);
        initArrayValues(logTrip, tripMiles);
        logValid = true;
        return;
    }
    valueMinMax(logTotal, totalMiles);
    valueMinMax(logTrip, tripMiles);
}

void LogReader::onFluid127505(const N2kPayload &m)
{
    using namespace Fluid127505;
    // The kind byte packs the instance in its low bits (InstanceMask) and the fluid type above
    // FluidShift.
    uint8_t kind;
    int16_t level;
    if (!m.u8(KindOffset, kind) || !m.i16(LevelOffset, level) || (uint16_t(level) & NA::I16Bits) == NA::I16Bits)
        return;
    const int instance = kind & InstanceMask;
    const int fluid = kind >> FluidShift;
    // Instances at or above Instances are dropped, so first + instance stays inside the tanks of
    // its own fluid, as long as each fluid's tanks are numbered one after another from its first.
    if (instance >= Instances)
        return;
    int first;
    switch (fluid) {
    case FluidFuel:
        first = TankFuel1;
        break;
    case FluidFreshWater:
        first = TankWater1;
        break;
    case FluidBlackWater:
        first = TankBlackWater1;
        break;
    // Fluids other than fuel, fresh water and black water are not recorded.
    default:
        return;
    }
    const int tank = first + instance;
    // The level is divided by PercentPer0004 to get percent.
    setArrayValue(&tankLevelValid[tank], tankLevel[tank], level / PercentPer0004);
    // The capacity counts 0.1 L; the writers want whole litres.
    int32_t capacity;
    int litres = -1;
    // Rounds half up to whole litres. With DeciLitresPerLitre as ten, 1234 gives (1234 + 5) / 10 =
    // 123, and 4 gives 0.
    if (m.i32(CapacityOffset, capacity) && capacity >= 1)
        litres = int((int64_t(capacity) + DeciLitresPerLitre / 2) / DeciLitresPerLitre);
    // A capacity that is missing, not positive, or rounds to zero litres is stored as -1. Each
    // message overwrites the last value; this is not a min or max.
    tankCapacity[tank] = litres >= 1 ? litres : -1;
}

void LogReader::onBatteryStatus127508(const N2kPayload &m)
{
    using namespace BatteryStatus127508;
    uint8_t instance;
    uint16_t raw;
    if (!m.u8(InstanceOffset, instance) || !m.u16(VoltageOffset, raw) || raw == NA::U16)
        return;
    const double volts = raw / CentiPerUnit;
    // Battery 2 has no competing source and is always set plus medianed.
    if (instance == InstanceBattery2) {
        setArrayValue(&battery2Valid, battery2, volts);
        battery2Median.Append(volts);
        return;
    }
    if (instance != InstanceBattery1)
        return;
    // The battery message wins over the proprietary one for the rest of the point.
    if (battery1Valid && voltSource == NoVoltSource) {
        valueMinMax(battery1, volts);
    } else {
        initArrayValues(battery1, volts);
        battery1Valid = true;
        voltSource = NoVoltSource;
    }
    // The median is fed in both cases, so it can hold proprietary values taken before the switch.
    battery1Median.Append(volts);
}

void LogReader::onRaymarine130846(const N2kPayload &m)
{
    using namespace Raymarine130846;
    uint8_t subType;
    uint16_t raw;
    // Taken only while voltSource names the source that sent this message. Once the battery status
    // message has set NoVoltSource, the proprietary value is ignored for the rest of the point.
    if (voltSource == NoVoltSource || voltSource != m.source)
        return;
    // Only the voltage subtype is read; the other subtypes of this PGN are dropped.
    if (!m.u8(SubTypeOffset, subType) || (subType & SubTypeMask) != SubTypeVoltage || !m.u16(VoltageOffset, raw)
        || raw == NA::U16)
        return;
    setArrayValue(&battery1Valid, battery1, raw / CentiPerUnit);
    battery1Median.Append(raw / CentiPerUnit);
}

// --- engines ------------------------------------------------------------------------------

void LogReader::onEngine127488(const N2kPayload &m)
{
    using namespace Engine127488;
    uint8_t instance;
    // Instances at or above EngineCount would index past the per-engine arrays, so they are
    // dropped.
    if (!m.u8(InstanceOffset, instance) || instance >= EngineCount)
        return;
    uint16_t raw;
    // The row is reached with either engine bit set, so each field checks its own bit again here.
    if ((dataMask & OptEngine) && m.u16(SpeedOffset, raw) && raw != NA::U16) {
        // raw * QuarterRpm turns the quarter-rpm count into rpm.
        setArrayValue(&engineRpmValid[instance], engineRpm[instance], raw * QuarterRpm);
        engineRpmMedian[instance].Append(raw * QuarterRpm);
    }
    if ((dataMask & OptAdvancedEngine) && m.u16(BoostOffset, raw) && raw != NA::U16)
        setArrayValue(&boostPressureValid[instance], boostPressure[instance], raw / DeciPerUnit);
}

void LogReader::onEngine127489(const N2kPayload &m)
{
    using namespace Engine127489;
    uint8_t instance;
    if (!m.u8(InstanceOffset, instance) || instance >= EngineCount)
        return;
    const int e = instance;
    uint32_t seconds;
    if ((dataMask & OptEngine) && m.u32(HoursOffset, seconds) && seconds != NA::U32) {
        // The time of the first valid hours value in the point is taken before setArrayValue sets
        // the flag, so it records when the point's hours started.
        if (!engineHoursValid[e])
            engineHoursTime[e] = runningTime().plusMs(pointAccMs).seconds;
        // The counter is in seconds and is stored in whole minutes, rounded down by floor.
        setArrayValue(&engineHoursValid[e], engineHours[e], std::floor(seconds / SecondsPerMinute));
    }
    if (!(dataMask & OptAdvancedEngine))
        return;
    int16_t rate;
    // Negative fuel rates are dropped along with NA::I16.
    if (m.i16(FuelRateOffset, rate) && rate != NA::I16 && rate >= 0) {
        setArrayValue(&fuelRateValid[e], fuelRate[e], rate / DeciPerUnit);
        fuelRateMedian[e].Append(rate / DeciPerUnit);
    }
    uint16_t raw;
    if (m.u16(OilPressureOffset, raw) && raw != NA::U16)
        setArrayValue(&oilPressureValid[e], oilPressure[e], raw / DeciPerUnit);
    if (m.u16(OilTempOffset, raw) && raw != NA::U16)
        setArrayValue(&oilTempValid[e], oilTemp[e], celsiusFromDeciKelvin(raw));
    if (m.u16(EngineTempOffset, raw) && raw != NA::U16)
        setArrayValue(&engineTempValid[e], engineTemp[e], celsiusFromCentiKelvin(raw));
    if (m.u16(CoolantPressureOffset, raw) && raw != NA::U16)
        setArrayValue(&coolantPressureValid[e], coolantPressure[e], raw / DeciPerUnit);
    uint8_t load;
    // Loads above NA::EngineLoadMax count as not available.
    if (m.u8(LoadOffset, load) && load <= NA::EngineLoadMax)
        setArrayValue(&engineLoadValid[e], engineLoad[e], load);
}

// Needs only the instance bound; the row runs only when OptAdvancedEngine is set, so nothing is
// checked again here.
void LogReader::onTransmission127493(const N2kPayload &m)
{
    using namespace Transmission127493;
    uint8_t instance;
    if (!m.u8(InstanceOffset, instance) || instance >= EngineCount)
        return;
    uint16_t raw;
    if (m.u16(OilTempOffset, raw) && raw != NA::U16)
        setArrayValue(&gearOilTempValid[instance], gearOilTemp[instance], celsiusFromDeciKelvin(raw));
    if (m.u16(OilPressureOffset, raw) && raw != NA::U16)
        setArrayValue(&gearOilPressureValid[instance], gearOilPressure[instance], raw / DeciPerUnit);
}

// --- environment -------------------------------------------------------------------------

void LogReader::setSourceTemperature(unsigned source, unsigned lastSource, double celsius)
{
    struct Target {
        // Member pointers let one static table serve any LogReader.
        bool LogReader::*valid;
        double (LogReader::*stat)[StatSlotsPlain];
    };
    // Index = temperature source; sources 9 to 12 have no array.
    static constexpr Target targets[] = {
        {&LogReader::waterTempValid, &LogReader::waterTemp},
        {&LogReader::airTempValid, &LogReader::airTemp},
        {&LogReader::insideTempValid, &LogReader::insideTemp},
        {&LogReader::engineRoomTempValid, &LogReader::engineRoomTemp},
        {&LogReader::mainCabinTempValid, &LogReader::mainCabinTemp},
        {&LogReader::liveWellTempValid, &LogReader::liveWellTemp},
        {&LogReader::baitWellTempValid, &LogReader::baitWellTemp},
        {&LogReader::fridgeTempValid, &LogReader::fridgeTemp},
        {&LogReader::heatingTempValid, &LogReader::heatingTemp},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {&LogReader::freezerTempValid, &LogReader::freezerTemp},
    };
    // Ties the table's length to the source enum, so adding a source without a row fails to
    // compile.
    static_assert(std::size(targets) == TemperatureSource::Last + 1, "one row per source");
    // lastSource lets a caller accept fewer sources (130311 passes LastEnvironment). The size test
    // keeps any source byte from indexing past the table, and the null rows for sources 9 to 12
    // drop those sources.
    if (source > lastSource || source >= std::size(targets) || !targets[source].valid)
        return;
    setArrayValue(&(this->*targets[source].valid), this->*targets[source].stat, celsius);
}

void LogReader::setPressureFromEnvironment(double hPa)
{
    // The pressure message wins: once it fed the point, these are ignored.
    if (!atmPressureValid) {
        // pressureFromEnv marks the point's pressure as coming from the environment messages,
        // which onPressure130314 later uses to replace it.
        pressureFromEnv = true;
        setArrayValue(&atmPressureValid, atmPressure, hPa);
    } else if (pressureFromEnv) {
        valueMinMax(atmPressure, hPa);
    }
}

void LogReader::setHumidityFromEnvironment(unsigned source, double percent)
{
    // Each of the two humidity sources has its own from-environment flag, valid flag and array.
    // Any other source is dropped.
    bool *fromEnv;
    bool *valid;
    double *stat;
    if (source == HumiditySource::Inside) {
        fromEnv = &humidityInsideFromEnv;
        valid = &humidityInsideValid;
        stat = humidityInside;
    } else if (source == HumiditySource::Outside) {
        fromEnv = &humidityOutsideFromEnv;
        valid = &humidityOutsideValid;
        stat = humidityOutside;
    } else {
        return;
    }
    // The humidity message wins, but what came before it stays in the point.
    if (!*fromEnv && *valid)
        return;
    *fromEnv = true;
    // Either the first value of the point or a further environment value; setArrayValue handles
    // starting the array and widening it.
    setArrayValue(valid, stat, percent);
}

void LogReader::onTemperature130312(const N2kPayload &m)
{
    using namespace Temperature130312;
    uint8_t instance, source;
    uint16_t raw;
    // Only instance 0 is used. A raw value above NA::TemperatureMax counts as not available.
    if (!m.u8(InstanceOffset, instance) || instance != 0 || !m.u8(SourceOffset, source)
        || !m.u16(TemperatureOffset, raw) || raw > NA::TemperatureMax)
        return;
    // Every source up to TemperatureSource::Last is accepted from this message.
    setSourceTemperature(source, TemperatureSource::Last, celsiusFromCentiKelvin(raw));
}

void LogReader::onTemperature130316(const N2kPayload &m)
{
    using namespace Temperature130316;
    uint8_t instance, source;
    uint32_t raw;
    // The temperature is a 24-bit field in milli-kelvin.
    if (!m.u8(InstanceOffset, instance) || !m.u8(SourceOffset, source) || !m.u24(TemperatureOffset, raw)
        || raw > NA::U24Max)
        return;
    const double celsius = celsiusFromMilliKelvin(raw);
    // The row runs for either mask bit. Exhaust gas with an engine instance goes to the per-engine
    // array under OptAdvancedEngine; any other source with instance 0 goes to the environment
    // arrays under OptEnvironment.
    if (instance < EngineCount && source == TemperatureSource::ExhaustGas && (dataMask & OptAdvancedEngine))
        setArrayValue(&exhaustTempValid[instance], exhaustTemp[instance], celsius);
    else if (source <= TemperatureSource::Last && instance == 0 && (dataMask & OptEnvironment))
        setSourceTemperature(source, TemperatureSource::Last, celsius);
}

void LogReader::onEnvironmental130310(const N2kPayload &m)
{
    using namespace Environmental130310;
    uint16_t raw;
    // Water and air temperature are written straight to their arrays, not through
    // setSourceTemperature.
    if (m.u16(WaterTempOffset, raw) && raw <= NA::TemperatureMax)
        setArrayValue(&waterTempValid, waterTemp, celsiusFromCentiKelvin(raw));
    if (m.u16(AirTempOffset, raw) && raw <= NA::TemperatureMax)
        setArrayValue(&airTempValid, airTemp, celsiusFromCentiKelvin(raw));
    // The pressure goes in unscaled, as it is passed to setPressureFromEnvironment.
    if (m.u16(PressureOffset, raw) && raw != NA::U16)
        setPressureFromEnvironment(raw);
}

void LogReader::onEnvironmental130311(const N2kPayload &m)
{
    using namespace Environmental130311;
    // One byte packs the humidity source above HumiditySourceShift and the temperature source in
    // TemperatureSourceMask.
    uint8_t sources;
    if (!m.u8(SourcesOffset, sources))
        return;
    int16_t humidity;
    // The humidity is divided by PercentPer0004, as in the humidity message.
    if (m.i16(HumidityOffset, humidity) && humidity != NA::I16)
        setHumidityFromEnvironment(sources >> HumiditySourceShift, humidity / PercentPer0004);
    uint16_t raw;
    if (m.u16(TemperatureOffset, raw) && raw <= NA::TemperatureMax)
        setSourceTemperature(sources & TemperatureSourceMask, TemperatureSource::LastEnvironment,
                             celsiusFromCentiKelvin(raw));
    if (m.u16(PressureOffset, raw) && raw <= NA::TemperatureMax)
        setPressureFromEnvironment(raw);
}

// Clearing the from-environment flag gives this message ownership, so setHumidityFromEnvironment
// ignores later environment values for that source.
void LogReader::onHumidity130313(const N2kPayload &m)
{
    using namespace Humidity130313;
    uint8_t instance, source;
    int16_t raw;
    if (!m.u8(InstanceOffset, instance) || instance != 0 || !m.u8(SourceOffset, source)
        || !m.i16(HumidityOffset, raw) || raw == NA::I16)
        return;
    if (source == HumiditySource::Inside) {
        humidityInsideFromEnv = false;
        setArrayValue(&humidityInsideValid, humidityInside, raw / PercentPer0004);
    } else if (source == HumiditySource::Outside) {
        humidityOutsideFromEnv = false;
        setArrayValue(&humidityOutsideValid, humidityOutside, raw / PercentPer0004);
    }
}

void LogReader::onPressure130314(const N2kPayload &m)
{
    using namespace Pressure130314;
    uint8_t instance, source;
    uint32_t raw;
    // Only instance 0 with source 0 is used. A raw value with all NA::U32Bits set counts as not
    // available.
    if (!m.u8(InstanceOffset, instance) || instance != 0 || !m.u8(SourceOffset, source) || source != 0
        || !m.u32(PressureOffset, raw) || (raw & NA::U32Bits) == NA::U32Bits)
        return;
    const double hPa = raw / MilliPerUnit;
    // Its first value in the point drops what the environment messages gave.
    if (!atmPressureValid || pressureFromEnv) {
        initArrayValues(atmPressure, hPa);
        atmPressureValid = true;
        pressureFromEnv = false;
    } else {
        valueMinMax(atmPressure, hPa);
    }
}

// --- load cells ----------------------------------------------------------------------------

void LogReader::onDiverseYachts65293(const N2kPayload &m)
{
    using namespace DiverseYachts65293;
    uint16_t maker;
    uint8_t cell, fixed;
    uint32_t grams;
    // The maker code, the cell range and the fixed byte must all match; the cell test keeps the
    // index inside the per-cell arrays.
    if (!m.u16(MakerOffset, maker) || maker != Maker || !m.u8(CellOffset, cell) || cell >= LoadCellCount
        || !m.u8(FixedOffset, fixed) || fixed != Fixed || !m.u32(LoadOffset, grams) || grams == NA::U32)
        return;
    // Grams divided by MilliPerUnit.
    setArrayValue(&loadCellValid[cell], loadCell[cell], grams / MilliPerUnit);
    // Set by any accepted load cell value; nothing in this file clears it.
    hasLoadCells = true;
}

void LogReader::onDiverseYachts126720(const N2kPayload &m)
{
    using namespace DiverseYachts126720;
    // The size test comes first, so the fixed-byte comparisons and the value read at ValueOffset
    // stay inside the payload.
    if (m.size < MinPayload)
        return;
    for (const FixedBytes &f : NamedLoadFixed)
        if (std::memcmp(m.data + f.offset, f.bytes, size_t(f.count)) != 0)
            return;
    // The little-endian word is copied into a float with memcpy, which takes its IEEE single bits
    // without a pointer cast.
    const uint32_t bits = plix::le32(m.data + ValueOffset);
    float tonnes;
    static_assert(sizeof tonnes == sizeof bits, "an IEEE single");
    std::memcpy(&tonnes, &bits, sizeof tonnes);
    const float kilograms = tonnes * KilogramsPerTonne;
    // NaN or infinite values, and overflow from the scaling, are dropped.
    if (!std::isfinite(kilograms))
        return;

    // The name field may end with the payload (a 31-byte payload holds 9 of its bytes).
    char name[NameLength + 1] = {};
    // Copies only as many name bytes as the payload holds; the zero-filled array supplies the
    // terminator.
    int length = std::min(NameLength, m.size - NameOffset);
    std::memcpy(name, m.data + NameOffset, size_t(length));
    // The padding is cut from the end, but one byte is always kept, so a name made only of padding
    // is compared as one byte.
    while (length > 1 && isNamePadding(static_cast<unsigned char>(name[length - 1])))
        --length;
    name[length] = '\0';
    // The first cell whose name matches takes the value; a name that matches no cell drops the
    // message.
    for (int cell = 0; cell < LoadCellCount; ++cell) {
        if (std::strcmp(name, dy_names[cell]) == 0) {
            setArrayValue(&loadCellValid[cell], loadCell[cell], double(kilograms));
            hasLoadCells = true;
            return;
        }
    }
}
