#pragma once
// Switches of the raw-data conversions, set by the program entry before any
// conversion exists and only read afterwards (also by the worker thread).

// "/repair" and "/fixdate": damaged inputs are also written as repaired copies.
extern bool doRepair;
// "/fixdate": every input has its end time and duration recomputed and is repaired.
extern bool doForce;
