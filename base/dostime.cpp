/*
 * Converts between the packed 32-bit DOS date-time and its calendar fields, and checks that the
 * fields form a real date. Validation runs dosFieldsInRange first, then daysInMonth inside
 * isCalendarDosDateTime, so dosToUnixSeconds converts only an existing date, through
 * daysFromCivil.
 */
#include "dostime.h"

namespace {
constexpr int64_t SecondsPerDay = 86400;

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}
} // namespace

DosFields dosFields(uint32_t dt)
{
    using namespace DosTime;
    DosFields f;
    f.year = BaseYear + int((dt >> YearShift) & YearMask);
    f.month = int((dt >> MonthShift) & MonthMask);
    f.day = int((dt >> DayShift) & DayMask);
    f.hour = int((dt >> HourShift) & HourMask);
    f.minute = int((dt >> MinuteShift) & MinuteMask);
    // The field counts two-second units, so a stored 29 becomes 58.
    f.second = int(dt & SecondsMask) * 2;
    return f;
}

uint32_t packDosDateTime(const DosFields &f)
{
    using namespace DosTime;
    // Unsigned arithmetic wraps a year before 1980 the same way as one after 2107.
    const uint16_t date = uint16_t(((uint32_t(f.year) - uint32_t(BaseYear)) << (YearShift - DateShift))
                                   + (uint32_t(f.month) << (MonthShift - DateShift)) + uint32_t(f.day));
    const uint16_t time = uint16_t((uint32_t(f.hour) << HourShift) + (uint32_t(f.minute) << MinuteShift)
                                   + uint32_t(f.second / 2));
    return dosDateTime(date, time);
}

bool dosYearFits(int year)
{
    return year >= DosTime::BaseYear && year <= DosTime::LastYear;
}

bool dosFieldsInRange(uint32_t dt)
{
    const DosFields f = dosFields(dt);
    // 58 is the largest even value; a stored 30 or 31 gives 60 or 62 and is refused.
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 && f.hour <= 23 && f.minute <= 59
           && f.second <= 58;
}

int64_t daysFromCivil(int year, int month, int day)
{
    // Counts from 1 March so that the leap day ends the year.
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    // Floors the division for negative years, so that each era is a whole 400-year cycle of 146097
    // days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // March maps to 0 and February to 11; (153 * m + 2) / 5 gives the days before each month, e.g.
    // (153 * 1 + 2) / 5 = 31 for April.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The offset makes 1970-01-01 day 0: y = 1969, era 4, dayOfEra 135080, and 4 * 146097 + 135080
    // = 719468.
    return era * 146097 + dayOfEra - 719468;
}

bool isCalendarDosDateTime(uint32_t dt)
{
    if (!dosFieldsInRange(dt))
        return false;
    const DosFields f = dosFields(dt);
    return f.day <= daysInMonth(f.year, f.month);
}

bool dosToUnixSeconds(uint32_t dt, int64_t *seconds)
{
    if (!isCalendarDosDateTime(dt))
        return false;
    const DosFields f = dosFields(dt);
    *seconds = daysFromCivil(f.year, f.month, f.day) * SecondsPerDay + f.hour * 3600 + f.minute * 60 + f.second;
    return true;
}
