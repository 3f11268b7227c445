#pragma once
// English names of NMEA 2000 parameter group numbers, for the raw-data
// outputs and the device list.

#include <cstdint>

struct PgnNameRow {
    uint32_t pgn;
    const char *name;
};

constexpr int PgnNameCount = 162;

// Sorted by ascending PGN, each PGN once.
extern const PgnNameRow pgnNames[PgnNameCount];

// Name given to every PGN that is not in the table.
extern const char *const PgnUnknownName;

// Name of `pgn`, or PgnUnknownName; the text lives for the whole run.
const char *pgnName(uint32_t pgn);
