/*
 * Converts packed 32-bit FAT date-times to calendar fields and back, and to seconds since 1970,
 * with no time zone involved. fatFields unpacks each field by shift and mask, and packFatTime
 * reverses it. isCalendarFatTime adds a month-length check on top of isInvalidFATTime.
 * fatToUnixSeconds builds on that check, adding the time of day to the day count from
 * daysFromCivil.
 */
#include "fattime.h"

#include "recordformat.h"
#include "timemessages.h"

namespace {
// The last year the year field can hold: the base year plus the field's all-ones value.
constexpr int LastFatYear = FatTime::BaseYear + int(FatTime::YearMask);

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must be 1 to 12, since the table is indexed by month - 1.
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}
} // namespace

FatFields fatFields(uint32_t fat)
{
    using namespace FatTime;
    FatFields f;
    f.year = BaseYear + int((fat >> YearShift) & YearMask);
    f.month = int((fat >> MonthShift) & MonthMask);
    f.day = int((fat >> DayShift) & DayMask);
    f.hour = int((fat >> HourShift) & HourMask);
    f.minute = int((fat >> MinuteShift) & MinuteMask);
    // The field counts two-second steps, so a stored 29 gives second 58.
    f.second = int(fat & SecondsMask) * 2;
    return f;
}

bool packFatTime(const FatFields &f, uint32_t *fatTime)
{
    using namespace FatTime;
    // Only the year is range-checked; the other fields are masked into their bits rather than
    // refused.
    if (f.year < BaseYear || f.year > LastFatYear)
        return false;
    *fatTime = (uint32_t(f.year - BaseYear) << YearShift) | (uint32_t(f.month & MonthMask) << MonthShift)
               | (uint32_t(f.day & DayMask) << DayShift) | (uint32_t(f.hour & HourMask) << HourShift)
               | (uint32_t(f.minute & MinuteMask) << MinuteShift) | (uint32_t(f.second / 2) & SecondsMask);
    return true;
}

int64_t daysFromCivil(int year, int month, int day)
{
    // Counts from 1 March so that the leap day ends the year.
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    // Floor division for negative years: y = -1 gives (-1 - 399) / 400 = -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // March is index 0 and February index 11: March 1 gives (0 + 2) / 5 + 0 = 0, and February 1
    // gives (1683 + 2) / 5 + 0 = 337.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Shifts the count so that 1970-01-01 gives 0: y = 1969, era 4, dayOfEra 135080, and 4 *
    // 146097 + 135080 = 719468.
    return era * 146097 + dayOfEra - 719468;
}

bool isCalendarFatTime(uint32_t fat)
{
    if (isInvalidFATTime(fat))
        return false;
    const FatFields f = fatFields(fat);
    // Leap years follow the Gregorian rule, so 29 February passes in 2000 but not in 2100.
    return f.day <= daysInMonth(f.year, f.month);
}

bool fatToUnixSeconds(uint32_t fat, int64_t *seconds)
{
    if (!isCalendarFatTime(fat))
        return false;
    const FatFields f = fatFields(fat);
    *seconds = daysFromCivil(f.year, f.month, f.day) * SecondsPerDay + f.hour * 3600 + f.minute * 60 + f.second;
    return true;
}
