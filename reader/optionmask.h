#pragma once
// The option mask: one 64-bit word of data, option and unit bits, composed by
// the wizard, adjusted by the conversion and read by the reader and writers.

#include <cstdint>

enum OptionMask : uint64_t {
    OptEnvironment = 0x1,           // data: water/air temperature, pressure, humidity
    OptAisTracks = 0x2,             // option: one track per AIS target (GPX)
    OptDepth = 0x4,                 // data
    OptWaypoints = 0x8,             // option: a waypoint for every track point (GPX)
    OptWind = 0x10,                 // data
    OptSpeedDirection = 0x20,       // data: speed, heading, course, rate of turn
    OptAdvancedEngine = 0x40,       // data: boost, oil, coolant, fuel rate, load, gear, exhaust
    OptCelsius = 0x80,              // unit: clear means Fahrenheit
    OptLog = 0x100,                 // data: log total and trip
    OptEngine = 0x200,              // data: engine speed and hours
    OptKnots = 0x400,               // unit: wins over OptMph
    OptBattery = 0x800,             // data
    OptFeet = 0x1000,               // unit: clear means metres
    OptNauticalMiles = 0x2000,      // unit: clear means kilometres
    OptNewPageAtMidnight = 0x4000,  // option: log book
    OptRudderAttitude = 0x8000,     // data: rudder, trim tabs, yaw, pitch, roll
    OptTanks = 0x10000,             // data
    OptKpa = 0x20000,               // unit: clear means PSI
    OptLiters = 0x40000,            // unit: clear means US gallons
    OptLoadCells = 0x80000,         // data
    OptMph = 0x100000,              // unit: when OptKnots is clear

    // Default of the "Units" setting; the part of the word the CSV page keeps.
    OptUnitMask = OptCelsius | OptKnots | OptFeet | OptNauticalMiles | OptKpa | OptLiters | OptMph,
    // Data bits of every log book conversion.
    OptLogBookData = OptEnvironment | OptWind | OptSpeedDirection | OptLog | OptEngine | OptBattery | OptTanks,
    // Unit bits a log book takes from the wizard when its template has no units macro.
    OptLogBookUnits = OptCelsius | OptKnots | OptFeet | OptNauticalMiles | OptKpa,
};

// Groups of the word.
constexpr uint64_t OptDataBits = OptEnvironment | OptDepth | OptWind | OptSpeedDirection | OptAdvancedEngine | OptLog
                                 | OptEngine | OptBattery | OptRudderAttitude | OptTanks | OptLoadCells;
constexpr uint64_t OptOptionBits = OptAisTracks | OptWaypoints | OptNewPageAtMidnight;
constexpr uint64_t OptAllBits = OptDataBits | OptOptionBits | OptUnitMask;

// The part of the word that the GPX page keeps from the output page.
constexpr uint64_t OptGpxPageKeep = OptUnitMask | OptNewPageAtMidnight;
// Cleared by a log book template's units macro before it sets its own bits.
constexpr uint64_t OptUnitsMacroClear = OptUnitMask & ~uint64_t(OptLiters);
// The speed bits handed to the writer's speed and wind operations.
constexpr uint64_t OptSpeedUnitBits = OptKnots | OptMph;

// What the settings hold when nothing is stored.
constexpr uint64_t DefaultUnits = OptUnitMask;
constexpr uint64_t DefaultGpxOptions = 0;
constexpr uint64_t DefaultCsvOptions = 0;
constexpr uint64_t DefaultBookOptions = 0;

static_assert(OptDataBits == 0x98B75, "data bits");
static_assert(OptUnitMask == 0x163480, "unit bits");
static_assert(OptLogBookData == 0x10B31, "log book data bits");
static_assert(OptLogBookUnits == 0x23480, "log book unit bits");
static_assert(OptGpxPageKeep == 0x167480, "GPX page keeps units and the midnight option");
static_assert(OptUnitsMacroClear == 0x123480, "units macro clears all units but litres");
static_assert(OptSpeedUnitBits == 0x100400, "speed bits");
static_assert(OptAllBits == 0x1FFFFF, "bits 0 to 20 are all in use");
static_assert((OptDataBits & OptOptionBits) == 0 && (OptDataBits & OptUnitMask) == 0
                  && (OptOptionBits & OptUnitMask) == 0,
              "the three groups do not overlap");
static_assert((OptLogBookData & ~OptDataBits) == 0 && (OptLogBookUnits & ~uint64_t(OptUnitMask)) == 0,
              "log book masks stay in their groups");
