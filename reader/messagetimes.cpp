#include "messagetimes.h"

#include "timemessages.h"

#include <algorithm>

namespace {
constexpr int64_t MaxLocalOffsetMs = int64_t(MaxLocalOffsetMinutes) * MsPerMinute;
} // namespace

int64_t recordedLengthBound(int64_t durationMin)
{
    return (durationMin + 2) * MsPerMinute;
}

TimeSpanMs believedTimes(int64_t endMinuteMs, int64_t durationMin)
{
    return {endMinuteMs - durationMin * MsPerMinute - MsPerMinute, endMinuteMs + MsPerMinute};
}

TimeSpanMs possibleMessageTimes(int64_t endMinuteMs, int64_t durationMin)
{
    // The earliest start a time message can give: the earliest time it may
    // tell, less its offset, less the time recorded before it; the latest
    // message: the latest time, plus its offset, plus all the time recorded.
    const TimeSpanMs told = believedTimes(endMinuteMs, durationMin);
    const int64_t length = recordedLengthBound(durationMin);
    return {told.first - MaxLocalOffsetMs - length, told.last + MaxLocalOffsetMs + length};
}

TimeSpanMs fallbackMessageTimes(int64_t fallbackStartMs, int64_t durationMin)
{
    return {fallbackStartMs, fallbackStartMs + recordedLengthBound(durationMin)};
}

int64_t latestMessageTime(int64_t firstMessageMs, ClockMover mover, int64_t endMinuteMs, int64_t durationMin)
{
    // The clock reaches at most the latest time a time message may tell, or
    // stays at the first message, and runs on from there by what is recorded.
    int64_t reach = firstMessageMs;
    const int64_t told = believedTimes(endMinuteMs, durationMin).last;
    if (mover == ClockMover::SystemTime)
        reach = std::max(reach, told);
    else if (mover == ClockMover::TimeDate)
        reach = std::max(reach, told + MaxLocalOffsetMs);
    return reach + recordedLengthBound(durationMin);
}
