#pragma once
// MS-DOS date-times: the 32-bit form of the FAT file system, date in the high
// half and time in the low, as recorder end records and archive entries both
// store them. Calendar fields in and out; pure arithmetic, no time zone.

#include <cstdint>

namespace DosTime {
constexpr int DateShift = 16; // the date is the high half
constexpr int YearShift = 25, MonthShift = 21, DayShift = 16, HourShift = 11, MinuteShift = 5;
constexpr uint32_t YearMask = 0x7F, MonthMask = 0x0F, DayMask = 0x1F, HourMask = 0x1F, MinuteMask = 0x3F,
                   SecondsMask = 0x1F;
constexpr int BaseYear = 1980;
constexpr int LastYear = BaseYear + int(YearMask); // 2107
} // namespace DosTime

struct DosFields {
    int year = 0;   // full year
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0; // the stored field doubled
};

DosFields dosFields(uint32_t dateTime);

// The layout. Seconds are halved, rounding down; each half is the 16-bit sum
// of its shifted fields, which are expected in range. The year counts from
// 1980 in 7 bits, so one outside 1980 to 2107 wraps modulo 128 years: callers
// decide with dosYearFits whether they store it so or refuse it.
uint32_t packDosDateTime(const DosFields &f);

// Whether the year field holds `year` as it is.
bool dosYearFits(int year);

// The two 16-bit halves, as archive entries keep them.
inline uint16_t dosDateHalf(uint32_t dateTime) { return uint16_t(dateTime >> DosTime::DateShift); }
inline uint16_t dosTimeHalf(uint32_t dateTime) { return uint16_t(dateTime); }
inline uint32_t dosDateTime(uint16_t date, uint16_t time) { return (uint32_t(date) << DosTime::DateShift) | time; }

// True when the month, day (1 to 31), hour, minute and seconds fields lie in
// their ranges; the year is not tested.
bool dosFieldsInRange(uint32_t dateTime);

// Days from 1970-01-01 to a proleptic Gregorian date (month 1 to 12).
int64_t daysFromCivil(int year, int month, int day);

// True when every field is in range and the date exists (no 31 February).
bool isCalendarDosDateTime(uint32_t dateTime);

// Seconds since 1970 of a DOS date-time read as UTC; false when it is no
// calendar date-time.
bool dosToUnixSeconds(uint32_t dateTime, int64_t *seconds);
