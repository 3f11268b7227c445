#include "recordformat.h"

#include "bytes.h"


bool doAnypgn = false;

bool isInvalidFATTime(uint32_t fatTime)
{
    using namespace FatTime;
    const uint32_t month = (fatTime >> MonthShift) & MonthMask;
    const uint32_t day = (fatTime >> DayShift) & DayMask;
    const uint32_t hour = (fatTime >> HourShift) & HourMask;
    const uint32_t minute = (fatTime >> MinuteShift) & MinuteMask;
    const uint32_t seconds2 = fatTime & SecondsMask;
    return month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || seconds2 > 29;
}
