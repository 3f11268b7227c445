#pragma once
// The three NMEA 2000 time messages as stored in records, and millisecond
// arithmetic on (seconds, milliseconds) times.

#include <cstdint>

constexpr uint32_t PgnSystemTime = 126992;   // single frame
constexpr uint32_t PgnGnssPosition = 129029; // fast packet
constexpr uint32_t PgnTimeDate = 129033;     // single frame

// Dates count days since 1970-01-01; times of day count 0.0001 s.
constexpr uint16_t DateNotAvailable = 0xFFFF;
constexpr uint32_t TimeOfDayNotAvailable = 0xFFFFFFFF;
constexpr uint32_t TimeUnitsPerMs = 10;
// 126992 and 129029 carry the date (u16) directly followed by the time of day (u32).
constexpr int DateBytes = 2;
constexpr int DateTimeBytes = 6;
constexpr int64_t MsPerSecond = 1000;
constexpr int64_t MsPerMinute = 60000;
constexpr int64_t SecondsPerDay = 86400;
constexpr int64_t MsPerDay = SecondsPerDay * MsPerSecond;

namespace SystemTime {
constexpr int DateOffset = 8;   // record bytes
constexpr int TimeOffset = 10;
} // namespace SystemTime

namespace GnssPosition {
constexpr int DateOffset = 9;
constexpr int TimeOffset = 11;
// Payload bytes the date and time need (sequence id, date, time).
constexpr int TimePayloadLength = 7;
} // namespace GnssPosition

namespace TimeDate {
constexpr int DateOffset = 6;
constexpr int TimeOffset = 8;
constexpr int LocalOffsetOffset = 12;        // signed minutes
constexpr int16_t LocalOffsetNotAvailable = 0x7FFF;
constexpr int CompareOffset = 6;             // bytes compared to spot a repeated message
constexpr int CompareLength = 8;
} // namespace TimeDate

// A time as whole seconds since 1970 and milliseconds 0 to 999.
struct SecondsMs {
    int64_t seconds = 0;
    int ms = 0;

    // This time moved on by `step` milliseconds, either way: the seconds are
    // floored, so the milliseconds stay within 0 to 999 also when the step
    // goes back (a negative minute gap puts a record before the running time).
    SecondsMs plusMs(int64_t step) const
    {
        // The common step within a second, as the floored sum gives it.
        if (step >= 0 && step < MsPerSecond && ms >= 0 && ms < MsPerSecond) {
            const int sum = ms + int(step);
            return sum < MsPerSecond ? SecondsMs{seconds, sum} : SecondsMs{seconds + 1, sum - int(MsPerSecond)};
        }
        const int64_t total = seconds * MsPerSecond + ms + step;
        int64_t s = total / MsPerSecond;
        if (total % MsPerSecond < 0)
            --s;
        return SecondsMs{s, int(total - s * MsPerSecond)};
    }
    int64_t totalMs() const { return seconds * MsPerSecond + ms; }
    bool isLaterThan(const SecondsMs &other) const
    {
        return seconds > other.seconds || (seconds == other.seconds && ms > other.ms);
    }
};
