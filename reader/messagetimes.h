#pragma once
// Where a recording's messages can lie in time, from what its header tells:
// the bounds the date range check decides by before it reads a recording.
//
// Messages are timed by the network's clock: from the start a time message
// gave, on by the recorded steps, and moved on (never back) by the time
// messages of the start's kind. The reader believes a time message only
// within a minute of the recording's span on the recorder's clock, and takes
// a local offset of at most MaxLocalOffsetMinutes; so far, and no further,
// can a time message move the clock. All times are milliseconds since 1970
// UTC.

#include <cstdint>

// The largest local offset, either way, that a time and date message (129033)
// may add to its time: the time zones of the world, as the end record's.
constexpr int MaxLocalOffsetMinutes = 840;

// Inclusive at both ends.
struct TimeSpanMs {
    int64_t first = 0;
    int64_t last = 0;
    bool meets(int64_t from, int64_t to) const { return from <= last && first <= to; }
};

// Which time messages move the clock once the start is known.
enum class ClockMover {
    None,       // none: GNSS position data, or no start from a time message
    SystemTime, // 126992, believed within the recorder's span
    TimeDate,   // 129033, believed within it before its local offset is added
};

// The recorded time a recording of `durationMin` whole minutes spans at
// most: its last, partial minute, and one more for a recorder that counts
// its minutes another way.
int64_t recordedLengthBound(int64_t durationMin);

// The times a time message may tell and be believed (before a local
// offset): a minute around the recording that ends in the minute
// `endMinuteMs` and lasts `durationMin` whole minutes.
TimeSpanMs believedTimes(int64_t endMinuteMs, int64_t durationMin);

// Every time a message can have, whatever time messages the recording holds.
TimeSpanMs possibleMessageTimes(int64_t endMinuteMs, int64_t durationMin);

// The times the messages have when no time message gives a start: from
// `fallbackStartMs` on.
TimeSpanMs fallbackMessageTimes(int64_t fallbackStartMs, int64_t durationMin);

// The latest time a message can have, once the first message's time and
// what moves the clock are known.
int64_t latestMessageTime(int64_t firstMessageMs, ClockMover mover, int64_t endMinuteMs, int64_t durationMin);
