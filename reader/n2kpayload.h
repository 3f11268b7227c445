#pragma once
// The payload of an NMEA 2000 data record as the message handlers read it,
// the not-available codes of its fields and the unit conversions. Every field
// read checks the payload length first: a field beyond the payload is not
// available.

#include "bytes.h"
#include "recordformat.h"

#include <cstdint>

struct N2kPayload {
    const unsigned char *record = nullptr; // the whole record
    const unsigned char *data = nullptr;   // payload byte 0
    int size = 0;                          // payload bytes present in the record
    int recordSize = 0;
    uint32_t pgn = 0;
    uint8_t source = 0;                    // bits 0-7 of the identifier

    bool has(int offset, int bytes) const { return offset >= 0 && offset + bytes <= size; }

    bool u8(int offset, uint8_t &v) const
    {
        if (!has(offset, 1))
            return false;
        v = data[offset];
        return true;
    }
    bool i8(int offset, int8_t &v) const
    {
        uint8_t u;
        if (!u8(offset, u))
            return false;
        v = int8_t(u);
        return true;
    }
    bool u16(int offset, uint16_t &v) const
    {
        if (!has(offset, 2))
            return false;
        v = plix::le16(data + offset);
        return true;
    }
    bool i16(int offset, int16_t &v) const
    {
        uint16_t u;
        if (!u16(offset, u))
            return false;
        v = int16_t(u);
        return true;
    }
    bool u24(int offset, uint32_t &v) const
    {
        if (!has(offset, 3))
            return false;
        v = uint32_t(data[offset]) | (uint32_t(data[offset + 1]) << 8) | (uint32_t(data[offset + 2]) << 16);
        return true;
    }
    bool u32(int offset, uint32_t &v) const
    {
        if (!has(offset, 4))
            return false;
        v = plix::le32(data + offset);
        return true;
    }
    bool i32(int offset, int32_t &v) const
    {
        uint32_t u;
        if (!u32(offset, u))
            return false;
        v = int32_t(u);
        return true;
    }
};

// The view of a record of `recordSize` bytes: a fast-packet record's payload is
// its length byte's count of bytes, cut to what the record holds; a single
// frame's payload is the rest of the record.
// `pgn` is that of the record's identifier, which the record holds.
inline N2kPayload payloadOf(const unsigned char *record, int recordSize, uint32_t pgn)
{
    N2kPayload p;
    p.record = record;
    p.recordSize = recordSize;
    p.pgn = pgn;
    p.source = uint8_t(recordId(record));
    if (isFastPGN(p.pgn)) {
        if (recordSize < FastPacketHeaderSize)
            return p;
        const int available = recordSize - FastPacketHeaderSize;
        const int length = record[FastPacketLengthOffset];
        p.data = record + FastPacketHeaderSize;
        p.size = length < available ? length : available;
    } else {
        p.data = record + RecordDataOffset;
        p.size = recordSize - RecordDataOffset;
    }
    return p;
}

inline N2kPayload payloadOf(const unsigned char *record, int recordSize)
{
    if (recordSize < RecordHeaderSize) {
        N2kPayload p;
        p.record = record;
        p.recordSize = recordSize;
        return p;
    }
    return payloadOf(record, recordSize, getPGN(recordId(record)));
}

// Not-available codes.
namespace N2kNotAvailable {
constexpr uint8_t EngineLoadMax = 124;        // above: not available
constexpr int8_t TrimTab = 127;
constexpr uint16_t U16 = 0xFFFF;
constexpr uint16_t TemperatureMax = 0xFFFC;   // above: not available
constexpr int16_t I16 = 0x7FFF;
constexpr uint16_t I16Bits = 0x7FFF;          // (value AND I16Bits) = I16Bits: 0x7FFF and 0xFFFF
constexpr uint32_t U24Max = 0xFFFFFC;         // above: not available
constexpr uint32_t U32 = 0xFFFFFFFF;
constexpr uint32_t U32Bits = 0x7FFFFFFF;      // (value AND U32Bits) = U32Bits
constexpr int32_t I32 = 0x7FFFFFFF;
} // namespace N2kNotAvailable

// Unit conversions of the handlers.
namespace N2kUnits {
constexpr double Pi = 3.141592653589793;
// 0.0001 rad to degrees, in this order so that results match to the last bit.
inline double angleDegrees(double raw) { return raw * 18 / 1000 / Pi; }
// 3.125e-8 rad/s to degrees per minute; 1005309.6491487338 = 320000 pi.
// The product is taken in double: rates beyond 19884107 units overflow an int.
inline double rateDegreesPerMinute(int32_t raw) { return double(raw) * 108 / 1005309.6491487338; }
// Kelvin offsets of the three resolutions (273.1 K, not 273.15 K, for 0.1 K).
inline double celsiusFromDeciKelvin(double raw) { return (raw - 2731) / 10; }
inline double celsiusFromCentiKelvin(double raw) { return (raw - 27315) / 100; }
inline double celsiusFromMilliKelvin(double raw) { return (raw - 273150) / 1000; }
constexpr double CentiPerUnit = 100;          // 0.01 m/s, 0.01 m, 0.01 V
constexpr double DeciPerUnit = 10;            // 0.1 kPa, 0.1 L/h
constexpr double MilliPerUnit = 1000;         // 0.001 m, g to kg, 0.1 Pa to hPa
constexpr double QuarterRpm = 0.25;
constexpr double PercentPer0004 = 250;        // 0.004 % units
constexpr double MetresPerNauticalMile = 1852;
constexpr double SecondsPerMinute = 60;
constexpr int DeciLitresPerLitre = 10;        // tank capacity counts 0.1 L
} // namespace N2kUnits
