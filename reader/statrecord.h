#pragma once
// Statistics record of one measured quantity in one point: an array of
// doubles indexed by these slots. Arrays without a median collector have the
// first four slots only; each array has a validity flag beside it.

enum StatSlot {
    StatMin = 0,      // smallest sample (for a wind angle: start of its arc)
    StatMax = 1,      // largest sample (for a wind angle: end of its arc)
    StatLast = 2,     // latest sample; never read by the writers
    StatAtPoint = 3,  // value when the point's position arrived
    StatAverage = 4,  // only arrays with a median collector
    StatMedian = 5,   // only arrays with a median collector
};

constexpr int StatSlotsPlain = 4;
constexpr int StatSlotsMedian = 6;
