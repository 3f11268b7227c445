#pragma once
// Where the message handlers find their NMEA 2000 fields: one namespace per
// PGN, named after its handler, with the PGN, the payload offsets of the
// fields it decodes (payload byte k is record byte 6 + k of a single frame,
// record byte 8 + k of a fast packet) and the field values it tests.

#include "recordformat.h"

#include <cstdint>

// Direction references of the course and heading fields.
namespace N2kDirection {
constexpr uint8_t ReferenceMask = 0x03;
constexpr uint8_t True = 0;
} // namespace N2kDirection

// Two messages are decoded only from records of one size: a 14-byte payload.
constexpr int FourteenBytePayloadRecord = FastPacketHeaderSize + 14;

namespace Position129025 {
constexpr uint32_t Pgn = 129025;
constexpr int PayloadSize = 8;
// Record offsets: the position is read from the record itself.
constexpr int LatitudeOffset = RecordDataOffset;     // int32, 1e-7 degree
constexpr int LongitudeOffset = RecordDataOffset + 4;
constexpr uint32_t LatitudeNotAvailableMask = 0xFFFFFFF0; // 0x7FFFFFF0 to 0x7FFFFFFF
constexpr uint32_t LatitudeNotAvailable = 0x7FFFFFF0;
constexpr int32_t LongitudeNotAvailable = 0x7FFFFFFF;
constexpr double Resolution = 1e-7;
} // namespace Position129025

namespace Speed128259 {
constexpr uint32_t Pgn = 128259;
constexpr int StwOffset = 1;                     // u16, 0.01 m/s
constexpr int SogOffset = 3;                     // u16, 0.01 m/s
} // namespace Speed128259

namespace COGSOG129026 {
constexpr uint32_t Pgn = 129026;
constexpr int ReferenceOffset = 1;               // bits 0-1
constexpr int ReferenceShift = 0;
constexpr int CogOffset = 2;                     // u16, 0.0001 rad
constexpr int SogOffset = 4;                     // u16, 0.01 m/s
} // namespace COGSOG129026

namespace DirectionData130577 {
constexpr uint32_t Pgn = 130577;
constexpr int ReferenceOffset = 0;               // bits 4-5
constexpr int ReferenceShift = 4;
constexpr int CogOffset = 2;
constexpr int SogOffset = 4;
constexpr int HeadingOffset = 6;
constexpr int StwOffset = 8;
} // namespace DirectionData130577

namespace VesselHeading127250 {
constexpr uint32_t Pgn = 127250;
constexpr int HeadingOffset = 1;                 // u16, 0.0001 rad
constexpr int DeviationOffset = 3;               // int16, 0.0001 rad
constexpr int ReferenceOffset = 7;               // bits 0-1
constexpr uint8_t ReferenceMagnetic = 1;
constexpr uint8_t ReferenceError = 2;
constexpr uint8_t ReferenceNull = 3;
} // namespace VesselHeading127250

namespace Rot127251 {
constexpr uint32_t Pgn = 127251;
constexpr int RateOffset = 1;                    // int32, 3.125e-8 rad/s
} // namespace Rot127251

namespace Attitude127257 {
constexpr uint32_t Pgn = 127257;
constexpr int YawOffset = 1;                     // int16, 0.0001 rad each
constexpr int PitchOffset = 3;
constexpr int RollOffset = 5;
} // namespace Attitude127257

namespace Rudder127245 {
constexpr uint32_t Pgn = 127245;
constexpr int InstanceOffset = 0;
constexpr int PositionOffset = 4;                // int16, 0.0001 rad
constexpr uint8_t InstanceFirst = 0;
constexpr uint8_t InstanceSecond = 1;
constexpr uint8_t InstanceUnknown = 255;
} // namespace Rudder127245

namespace TrimTab130576 {
constexpr uint32_t Pgn = 130576;
constexpr int PortOffset = 0;                    // int8, percent
constexpr int StarboardOffset = 1;
constexpr int ReservedOffset = 2;                // u32, all bits set
} // namespace TrimTab130576

namespace Depth128267 {
constexpr uint32_t Pgn = 128267;
constexpr int DepthOffset = 1;                   // u32, 0.01 m
constexpr int TransducerOffset = 5;              // int16, 0.001 m
} // namespace Depth128267

namespace Log128275 {
constexpr uint32_t Pgn = 128275;
constexpr int TotalOffset = 6;                   // u32, m
constexpr int TripOffset = 10;                   // u32, m
} // namespace Log128275

namespace Fluid127505 {
constexpr uint32_t Pgn = 127505;
constexpr int KindOffset = 0;                    // bits 0-3 instance, bits 4-7 fluid type
constexpr uint8_t InstanceMask = 0x0F;
constexpr int FluidShift = 4;
constexpr int LevelOffset = 1;                   // int16, 0.004 %
constexpr int CapacityOffset = 3;                // int32, 0.1 L
constexpr uint8_t FluidFuel = 0;
constexpr uint8_t FluidFreshWater = 1;
constexpr uint8_t FluidBlackWater = 5;
constexpr int Instances = 2;                     // of each fluid
} // namespace Fluid127505

namespace BatteryStatus127508 {
constexpr uint32_t Pgn = 127508;
constexpr int InstanceOffset = 0;
constexpr int VoltageOffset = 1;                 // u16, 0.01 V
constexpr uint8_t InstanceBattery1 = 0;
constexpr uint8_t InstanceBattery2 = 1;
} // namespace BatteryStatus127508

namespace Raymarine130846 {
constexpr uint32_t Pgn = 130846;
constexpr int SubTypeOffset = 0;                 // bits 0-3
constexpr uint8_t SubTypeMask = 0x0F;
constexpr uint8_t SubTypeVoltage = 1;
constexpr int VoltageOffset = 5;                 // u16, 0.01 V
} // namespace Raymarine130846

namespace Engine127488 {
constexpr uint32_t Pgn = 127488;
constexpr int InstanceOffset = 0;
constexpr int SpeedOffset = 1;                   // u16, 0.25 rpm
constexpr int BoostOffset = 3;                   // u16, 0.1 kPa
} // namespace Engine127488

namespace Engine127489 {
constexpr uint32_t Pgn = 127489;
constexpr int InstanceOffset = 0;
constexpr int OilPressureOffset = 1;             // u16, 0.1 kPa
constexpr int OilTempOffset = 3;                 // u16, 0.1 K
constexpr int EngineTempOffset = 5;              // u16, 0.01 K
constexpr int FuelRateOffset = 9;                // int16, 0.1 L/h
constexpr int HoursOffset = 11;                  // u32, s
constexpr int CoolantPressureOffset = 15;        // u16, 0.1 kPa
constexpr int LoadOffset = 24;                   // u8, percent
} // namespace Engine127489

namespace Transmission127493 {
constexpr uint32_t Pgn = 127493;
constexpr int InstanceOffset = 0;
constexpr int OilPressureOffset = 2;             // u16, 0.1 kPa
constexpr int OilTempOffset = 4;                 // u16, 0.1 K
} // namespace Transmission127493

// Temperature sources of 130312 and 130316 (130311 uses the first five).
namespace TemperatureSource {
constexpr unsigned Last = 13;
constexpr unsigned LastEnvironment = 4;
constexpr uint8_t ExhaustGas = 14;
} // namespace TemperatureSource

// Humidity sources of 130311 and 130313.
namespace HumiditySource {
constexpr unsigned Inside = 0;
constexpr unsigned Outside = 1;
} // namespace HumiditySource

namespace Temperature130312 {
constexpr uint32_t Pgn = 130312;
constexpr int InstanceOffset = 1;
constexpr int SourceOffset = 2;
constexpr int TemperatureOffset = 3;             // u16, 0.01 K
} // namespace Temperature130312

namespace Temperature130316 {
constexpr uint32_t Pgn = 130316;
constexpr int InstanceOffset = 1;
constexpr int SourceOffset = 2;
constexpr int TemperatureOffset = 3;             // u24, 0.001 K
} // namespace Temperature130316

namespace Environmental130310 {
constexpr uint32_t Pgn = 130310;
constexpr int WaterTempOffset = 1;               // u16, 0.01 K
constexpr int AirTempOffset = 3;                 // u16, 0.01 K
constexpr int PressureOffset = 5;                // u16, hPa
} // namespace Environmental130310

namespace Environmental130311 {
constexpr uint32_t Pgn = 130311;
constexpr int SourcesOffset = 1;                 // bits 0-5 temperature, bits 6-7 humidity source
constexpr uint8_t TemperatureSourceMask = 0x3F;
constexpr int HumiditySourceShift = 6;
constexpr int TemperatureOffset = 2;             // u16, 0.01 K
constexpr int HumidityOffset = 4;                // int16, 0.004 %
constexpr int PressureOffset = 6;                // u16, hPa
} // namespace Environmental130311

namespace Humidity130313 {
constexpr uint32_t Pgn = 130313;
constexpr int InstanceOffset = 1;
constexpr int SourceOffset = 2;
constexpr int HumidityOffset = 3;                // int16, 0.004 %
} // namespace Humidity130313

namespace Pressure130314 {
constexpr uint32_t Pgn = 130314;
constexpr int InstanceOffset = 1;
constexpr int SourceOffset = 2;
constexpr int PressureOffset = 3;                // u32, 0.1 Pa
} // namespace Pressure130314

// Load-cell amplifier, single frame: manufacturer 641 with industry group 4.
namespace DiverseYachts65293 {
constexpr uint32_t Pgn = 65293;
constexpr int MakerOffset = 0;                   // u16
constexpr uint16_t Maker = 0x9A81;
constexpr int CellOffset = 2;
constexpr int FixedOffset = 3;
constexpr uint8_t Fixed = 0xFF;
constexpr int LoadOffset = 4;                    // u32, g
} // namespace DiverseYachts65293

// Named load cell, fast packet: fixed bytes at fixed places, then the load and the name.
namespace DiverseYachts126720 {
constexpr uint32_t Pgn = 126720;
constexpr int MinPayload = 31;
constexpr int ValueOffset = 12;                  // IEEE single, tonnes
constexpr int NameOffset = 22;
constexpr int NameLength = 10;
} // namespace DiverseYachts126720

namespace Wind130306 {
constexpr uint32_t Pgn = 130306;
constexpr int SpeedOffset = 1;                   // u16, 0.01 m/s
constexpr int AngleOffset = 3;                   // u16, 0.0001 rad
constexpr int ReferenceOffset = 5;               // bits 0-2
constexpr uint8_t ReferenceMask = 0x07;
constexpr uint8_t TrueNorth = 0;
constexpr uint8_t Apparent = 2;
} // namespace Wind130306
