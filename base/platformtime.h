#pragma once
// The C library's calendar conversions, thread-safe on every platform.

#include <cstdint>
#include <ctime>

// Breaks seconds since 1970 down as UTC or as the computer's local time;
// false when the C library cannot.
bool utcBrokenDown(int64_t seconds, std::tm *out);
bool localBrokenDown(int64_t seconds, std::tm *out);

// Seconds since 1970 of a broken-down local time (mktime; daylight saving
// left to the library); false when the library cannot convert it.
bool localToSeconds(std::tm local, int64_t *seconds);
