#pragma once
// Diverse Yachts load-cell amplifiers: the cell names, whose index is the
// cell number used by the recorder's messages and by the value arrays.

constexpr int LoadCellCount = 50;

// Built at start, read-only afterwards; shared by every thread.
extern const char *const dy_names[LoadCellCount];
