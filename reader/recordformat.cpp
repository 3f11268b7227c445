#include "recordformat.h"

#include "bytes.h"


bool doAnypgn = false;

bool isInvalidFATTime(uint32_t fatTime)
{
    return !dosFieldsInRange(fatTime);
}

bool packFatTime(const DosFields &f, uint32_t *fatTime)
{
    // Refused, never wrapped: a wrapped year would date a recording 128 years off.
    if (!dosYearFits(f.year))
        return false;
    *fatTime = packDosDateTime(f);
    return true;
}
