#pragma once
// The measured quantities of a point, listed once. A row names a value array
// of LogReader with its validity flag and collector, says whether HasData
// counts it, and how the track writer takes it (the operation and the unit
// choice it needs). Rows stand in the order a point is written.
//
// Read by: the reader's reset, snapshot, completion and HasData
// (visitValueArrays, visitCollectors), the conversion's point writing
// (forEachPointQuantity), and the tests' probes and fill helpers. A new
// quantity is one row here.
//
// The write operations are generic: the reader never calls them, so it does
// not need the writer to compile; the conversion calls them with its writer.

#include "logreader.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

// Whether a set validity flag makes HasData true.
enum class HasDataRule : uint8_t {
    Counted,
    NotCounted,       // only ever set together with a counted flag
    FirstTwoCounted,  // instances 0 and 1 only: the third and fourth engine alone make no table row
};

// How the point writing calls a row's operation.
enum class WriteForm : uint8_t {
    Each,       // once per instance whose flag is set, with that instance
    Together,   // once when the first instance's flag (or the row's group flag) is set, with every
                // instance: the first always, the others when their own flag is set, else null
    Always,     // once, whatever the flags: the operation looks at the point itself
    WithOther,  // written by the operation of another row
};

// Which unit choice of the options a write operation takes.
enum class UnitKind : uint8_t {
    None,
    Speed,        // the OptKnots and OptMph bits
    Depth,        // 1: feet
    Temperature,  // 1: Fahrenheit
    Pressure,     // 1: psi
    Volume,       // 1: US gallons
    Distance,     // 1: kilometres
};

// What a row's write operation is given.
struct PointWrite {
    LogReader &reader;
    double *stat;              // Each: the instance; Together: the first instance; Always: null
    double *const *instances;  // Together: every instance of the row, null where not given
    int instance;              // Each: the instance's index in the array
    int index;                 // Each: the instance's index within the row's range
    unsigned unit;             // the choice for the row's unit kind
};

// The type of a LogReader member a member pointer names; void for none.
template <class M> struct MemberOf {
    using type = void;
};
template <class T> struct MemberOf<T LogReader::*> {
    using type = T;
};

// One row. `Stat`, `Valid`, `Collector` and `Group` are member pointers of
// LogReader, or std::nullptr_t where the row has none.
template <class Stat, class Valid, class Collector, class Group, class Write>
struct PointQuantity {
    const char *name;     // the member's name
    Stat stat;            // the value array: one statistics record or an array of them
    Valid valid;          // its validity flag: one for all instances, or one per instance
    Collector collector;  // its Mediane (one per instance), or none
    Group group;          // a flag set whenever any instance is: HasData counts it, and the
                          // snapshot at the position then copies every instance
    HasDataRule hasData;
    WriteForm form;
    UnitKind unit;
    Write write;          // bool(writer, const PointWrite &)
    int first = 0;        // the instances of the array this row covers
    int count = -1;       // -1: to the end

    static constexpr bool hasArray = !std::is_null_pointer_v<Stat>;
    static constexpr bool hasCollector = !std::is_null_pointer_v<Collector>;
    static constexpr bool hasGroup = !std::is_null_pointer_v<Group>;
    // Whether the array holds several statistics records (named "name[i]").
    static constexpr bool indexed = std::rank_v<typename MemberOf<Stat>::type> == 2;
    static constexpr int arrayCount = indexed ? int(std::extent_v<typename MemberOf<Stat>::type>) : hasArray ? 1 : 0;
    constexpr int end() const { return count < 0 ? arrayCount : first + count; }

    bool countsForHasData(int instance) const
    {
        return hasData == HasDataRule::Counted || (hasData == HasDataRule::FirstTwoCounted && instance < 2);
    }
    // The parts of one instance, for a reader or a const reader.
    template <class Reader> auto &statOf(Reader &r, int instance) const
    {
        if constexpr (indexed)
            return (r.*stat)[instance];
        else
            return r.*stat;
    }
    template <class Reader> auto &validOf(Reader &r, int instance) const
    {
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(r.*valid)>>)
            return (r.*valid)[instance];
        else
            return r.*valid;
    }
    template <class Reader> auto &collectorOf(Reader &r, int instance) const
    {
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(r.*collector)>>)
            return (r.*collector)[instance];
        else
            return r.*collector;
    }
};

template <class Stat, class Valid, class Collector, class Group, class Write>
constexpr auto pointQuantity(const char *name, Stat stat, Valid valid, Collector collector, Group group,
                             HasDataRule hasData, WriteForm form, UnitKind unit, Write write, int first = 0,
                             int count = -1)
{
    return PointQuantity<Stat, Valid, Collector, Group, Write>{name, stat, valid, collector, group, hasData, form,
                                                               unit, write, first, count};
}

// The operation of a row that another row's operation writes.
struct WrittenWithOther {
    template <class Writer> bool operator()(Writer &, const PointWrite &) const { return true; }
};

namespace pointrows {
using R = LogReader;
constexpr auto None = nullptr;
constexpr auto C = HasDataRule::Counted;
constexpr auto N = HasDataRule::NotCounted;
constexpr auto Each = WriteForm::Each;
constexpr auto Together = WriteForm::Together;
constexpr auto Other = WriteForm::WithOther;
constexpr auto NoUnit = UnitKind::None;
constexpr auto Speed = UnitKind::Speed;
constexpr auto Temperature = UnitKind::Temperature;
constexpr auto Pressure = UnitKind::Pressure;
constexpr auto Volume = UnitKind::Volume;
constexpr WrittenWithOther Written{};

// name, array, validity flag, collector, group flag, HasData, write form, unit, operation[, instances]
inline constexpr auto Table = std::make_tuple(
    pointQuantity("tws", &R::tws, &R::trueWindValid, &R::twsMedian, None, C, Each, Speed,
                  [](auto &w, const PointWrite &a) {
                      LogReader &r = a.reader;
                      return w.AddPointTrueWind(a.stat, r.twd, r.twaValid ? r.twa : nullptr, a.unit);
                  }),
    pointQuantity("twd", &R::twd, &R::trueWindValid, &R::twdMedian, None, C, Other, NoUnit, Written),
    pointQuantity("twa", &R::twa, &R::twaValid, &R::twaMedian, None, N, Other, NoUnit, Written),
    pointQuantity("aws", &R::aws, &R::apparentWindValid, &R::awsMedian, None, C, Each, Speed,
                  [](auto &w, const PointWrite &a) { return w.AddPointApparentWind(a.stat, a.reader.awa, a.unit); }),
    pointQuantity("awa", &R::awa, &R::apparentWindValid, &R::awaMedian, None, C, Other, NoUnit, Written),
    pointQuantity("stw", &R::stw, &R::stwValid, &R::stwMedian, None, C, Each, Speed,
                  [](auto &w, const PointWrite &a) { return w.AddPointSTW(a.stat, a.unit); }),
    pointQuantity("heading", &R::heading, &R::headingValid, &R::headingMedian, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointHeading(a.stat); }),
    pointQuantity("rot", &R::rot, &R::rotValid, &R::rotMedian, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddROT(a.stat); }),
    pointQuantity("sog", &R::sog, &R::sogValid, &R::sogMedian, None, C, Each, Speed,
                  [](auto &w, const PointWrite &a) { return w.AddPointSOG(a.stat, a.unit); }),
    pointQuantity("cog", &R::cog, &R::cogValid, &R::cogMedian, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointCOG(a.stat); }),
    pointQuantity("depth", &R::depth, &R::depthValid, None, None, C, Each, UnitKind::Depth,
                  [](auto &w, const PointWrite &a) { return w.AddPointDepth(a.stat, a.unit); }),
    pointQuantity("yaw", &R::yaw, &R::yawValid, &R::yawMedian, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointYaw(a.stat); }),
    pointQuantity("roll", &R::roll, &R::rollValid, &R::rollMedian, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointRoll(a.stat); }),
    pointQuantity("pitch", &R::pitch, &R::pitchValid, &R::pitchMedian, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointPitch(a.stat); }),
    // A second rudder alone is not written.
    pointQuantity("rudder", &R::rudder, &R::rudderValid, &R::rudderMedian, None, C, Together, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddRudders(a.instances[0], a.instances[1]); }),
    pointQuantity("trimTabPort", &R::trimTabPort, &R::trimTabPortValid, None, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) {
                      LogReader &r = a.reader;
                      return w.AddTrim(a.stat, r.trimTabStbdValid ? r.trimTabStbd : nullptr);
                  }),
    pointQuantity("trimTabStbd", &R::trimTabStbd, &R::trimTabStbdValid, None, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return a.reader.trimTabPortValid || w.AddTrim(nullptr, a.stat); }),
    pointQuantity("atmPressure", &R::atmPressure, &R::atmPressureValid, None, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointPressure(a.stat); }),
    pointQuantity("airTemp", &R::airTemp, &R::airTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointAirTemp(a.stat, a.unit); }),
    pointQuantity("humidityOutside", &R::humidityOutside, &R::humidityOutsideValid, None, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointHumidityOutside(a.stat); }),
    pointQuantity("waterTemp", &R::waterTemp, &R::waterTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointWaterTemp(a.stat, a.unit); }),
    pointQuantity("humidityInside", &R::humidityInside, &R::humidityInsideValid, None, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointHumidityInside(a.stat); }),
    pointQuantity("insideTemp", &R::insideTemp, &R::insideTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointInisdeTemp(a.stat, a.unit); }),
    pointQuantity("mainCabinTemp", &R::mainCabinTemp, &R::mainCabinTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointMainCabinTemp(a.stat, a.unit); }),
    pointQuantity("fridgeTemp", &R::fridgeTemp, &R::fridgeTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointFridgeTemp(a.stat, a.unit); }),
    pointQuantity("freezerTemp", &R::freezerTemp, &R::freezerTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointFreezerTemp(a.stat, a.unit); }),
    pointQuantity("liveWellTemp", &R::liveWellTemp, &R::liveWellTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointLiveWellTemp(a.stat, a.unit); }),
    pointQuantity("baitWellTemp", &R::baitWellTemp, &R::baitWellTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointBiteWellTemp(a.stat, a.unit); }),
    pointQuantity("engineRoomTemp", &R::engineRoomTemp, &R::engineRoomTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointEngineRoomTemp(a.stat, a.unit); }),
    pointQuantity("heatingTemp", &R::heatingTemp, &R::heatingTempValid, None, None, C, Each, Temperature,
                  [](auto &w, const PointWrite &a) { return w.AddPointHeatingTemp(a.stat, a.unit); }),
    // The log's two values as they were at the point, not the arrays.
    pointQuantity("logTotal", &R::logTotal, &R::logValid, None, None, C, Each, UnitKind::Distance,
                  [](auto &w, const PointWrite &a) {
                      return w.AddPointLogTrip(a.stat[StatAtPoint], a.reader.logTrip[StatAtPoint], a.unit);
                  }),
    pointQuantity("logTrip", &R::logTrip, &R::logValid, None, None, C, Other, NoUnit, Written),
    // Engines (and transmissions): written when the first one reported.
    pointQuantity("engineRpm", &R::engineRpm, &R::engineRpmValid, &R::engineRpmMedian, None,
                  HasDataRule::FirstTwoCounted, Together, NoUnit,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointEngine(e[0], e[1], e[2], e[3]);
                  }),
    pointQuantity("engineHours", &R::engineHours, &R::engineHoursValid, None, None, HasDataRule::FirstTwoCounted,
                  Together, NoUnit,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointEngineHours(e[0], e[1], e[2], e[3]);
                  }),
    pointQuantity("fuelRate", &R::fuelRate, &R::fuelRateValid, &R::fuelRateMedian, None, C, Together, Volume,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointFuelRate(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("engineLoad", &R::engineLoad, &R::engineLoadValid, None, None, C, Together, NoUnit,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointEngLoad(e[0], e[1], e[2], e[3]);
                  }),
    pointQuantity("boostPressure", &R::boostPressure, &R::boostPressureValid, None, None, C, Together, Pressure,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointBoost(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("engineTemp", &R::engineTemp, &R::engineTempValid, None, None, C, Together, Temperature,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointCoolTemperature(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("coolantPressure", &R::coolantPressure, &R::coolantPressureValid, None, None, C, Together, Pressure,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointCoolPressure(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("oilTemp", &R::oilTemp, &R::oilTempValid, None, None, C, Together, Temperature,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointOilTemperature(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("oilPressure", &R::oilPressure, &R::oilPressureValid, None, None, C, Together, Pressure,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointOilPressure(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("exhaustTemp", &R::exhaustTemp, &R::exhaustTempValid, None, None, C, Together, Temperature,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointExhaust(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("gearOilTemp", &R::gearOilTemp, &R::gearOilTempValid, None, None, C, Together, Temperature,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointTransTemperature(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("gearOilPressure", &R::gearOilPressure, &R::gearOilPressureValid, None, None, C, Together, Pressure,
                  [](auto &w, const PointWrite &a) {
                      const auto e = a.instances;
                      return w.AddPointTransPressure(e[0], e[1], e[2], e[3], a.unit);
                  }),
    pointQuantity("battery1", &R::battery1, &R::battery1Valid, &R::battery1Median, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointVoltage(a.stat); }),
    pointQuantity("battery2", &R::battery2, &R::battery2Valid, &R::battery2Median, None, C, Each, NoUnit,
                  [](auto &w, const PointWrite &a) { return w.AddPointVoltage2(a.stat); }),
    // The tanks in TankIndex order, two of each kind.
    pointQuantity("tankLevel", &R::tankLevel, &R::tankLevelValid, None, None, C, Each, Volume,
                  [](auto &w, const PointWrite &a) {
                      return w.AddPointFuelTank(a.index, a.stat, a.reader.tankCapacity[a.instance], a.unit);
                  },
                  TankFuel1, 2),
    pointQuantity("tankLevel", &R::tankLevel, &R::tankLevelValid, None, None, C, Each, Volume,
                  [](auto &w, const PointWrite &a) {
                      return w.AddPointFreshTank(a.index, a.stat, a.reader.tankCapacity[a.instance], a.unit);
                  },
                  TankWater1, 2),
    pointQuantity("tankLevel", &R::tankLevel, &R::tankLevelValid, None, None, C, Each, Volume,
                  [](auto &w, const PointWrite &a) {
                      return w.AddPointBlackTank(a.index, a.stat, a.reader.tankCapacity[a.instance], a.unit);
                  },
                  TankBlackWater1, 2),
    pointQuantity("audio", None, None, None, None, N, WriteForm::Always, NoUnit,
                  [](auto &w, const PointWrite &a) {
                      LogReader &r = a.reader;
                      return r.audioCount == 0 || w.AddAudio(r.audioCount, r.audioFile, r.audioInfo);
                  }),
    pointQuantity("loadCell", &R::loadCell, &R::loadCellValid, None, &R::hasLoadCells, N, Together, NoUnit,
                  [](auto &w, const PointWrite &a) {
                      return w.AddDiverseYachts(a.reader.loadCellValid, a.reader.loadCell[0]);
                  }));
} // namespace pointrows

// Calls f(row) for every row in order.
template <class F> void forEachPointQuantity(F &&f)
{
    std::apply([&f](const auto &...row) { (f(row), ...); }, pointrows::Table);
}

// Calls f(row) for every row in order while it returns true; whether all did.
template <class F> bool everyPointQuantity(F &&f)
{
    return std::apply([&f](const auto &...row) { return (f(row) && ...); }, pointrows::Table);
}

// Every statistics record of the point with its validity flag:
// visit(row, instance, valid, stat). `Reader` is LogReader or const LogReader.
template <class Reader, class Visit> void visitValueArrays(Reader &r, Visit &&visit)
{
    forEachPointQuantity([&](const auto &q) {
        if constexpr (std::decay_t<decltype(q)>::hasArray) {
            for (int i = q.first; i < q.end(); ++i)
                visit(q, i, q.validOf(r, i), q.statOf(r, i));
        }
    });
}

// Every statistics record with a collector: visit(valid, stat, collector).
template <class Reader, class Visit> void visitCollectors(Reader &r, Visit &&visit)
{
    forEachPointQuantity([&](const auto &q) {
        if constexpr (std::decay_t<decltype(q)>::hasCollector) {
            for (int i = q.first; i < q.end(); ++i)
                visit(q.validOf(r, i), q.statOf(r, i), q.collectorOf(r, i));
        }
    });
}

// Every group flag: visit(flag).
template <class Reader, class Visit> void visitGroupFlags(Reader &r, Visit &&visit)
{
    forEachPointQuantity([&](const auto &q) {
        if constexpr (std::decay_t<decltype(q)>::hasGroup)
            visit(r.*q.group);
    });
}
