#pragma once
// Names of the Diverse Yachts load cells. The index of a name is the load-cell
// number carried by the amplifiers' messages and the index of its value array.

constexpr int LoadCellCount = 50;

// Built into the program and never changed, so every thread may read it.
extern const char *const dy_names[LoadCellCount];
