#pragma once
// FAT date-times (the 32-bit form, date in the high half) as calendar fields
// and as seconds since 1970. Pure arithmetic: no time zone is involved.

#include <cstdint>

struct FatFields {
    int year = 0;   // full year, 1980 to 2107
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0; // the stored field doubled
};

FatFields fatFields(uint32_t fatTime);

// Packs calendar fields; false when the year cannot be stored (outside
// 1980 to 2107). Seconds are halved, rounding down.
bool packFatTime(const FatFields &f, uint32_t *fatTime);

// Days from 1970-01-01 to a proleptic Gregorian date (month 1 to 12).
int64_t daysFromCivil(int year, int month, int day);

// True when every field is in range and the date exists (no 31 February).
bool isCalendarFatTime(uint32_t fatTime);

// Seconds since 1970 of a FAT date-time read as UTC; false when it is no
// calendar date-time.
bool fatToUnixSeconds(uint32_t fatTime, int64_t *seconds);
