#include "gridalign.h"

qint64 firstGridPointAtOrAfter(qint64 grid, qint64 interval, qint64 limit)
{
    if (grid >= limit)
        return grid;
    // Whole intervals at once: a long pause between recordings costs no
    // more than a short one.
    const qint64 steps = (limit - grid + interval - 1) / interval;
    return grid + steps * interval;
}

GridStart alignGrid(std::optional<qint64> grid, qint64 fileStart, qint64 interval, std::optional<qint64> rangeStart)
{
    const qint64 earliest = fileStart + GridToleranceMs;
    GridStart g;
    bool leadInAllowed = true;
    if (!grid) {
        if (!rangeStart) {
            g.grid = fileStart + interval;
            leadInAllowed = false;
        } else if (*rangeStart < earliest) {
            // The range begins with the recording: keep its phase, and let the
            // first window run a little longer rather than drop data.
            g.grid = firstGridPointAtOrAfter(*rangeStart + interval, interval, earliest);
            leadInAllowed = false;
        } else {
            g.grid = *rangeStart;
        }
    } else if (*grid < earliest) {
        g.pendingDue = true;
        g.grid = firstGridPointAtOrAfter(*grid, interval, earliest);
    } else {
        // The file starts before the grid time already reached: the point
        // values gathered so far stay and this file's first window adds to them.
        g.grid = *grid;
    }

    const qint64 toGrid = g.grid - fileStart;
    if (leadInAllowed && toGrid > interval) {
        g.leadIn = true;
        g.firstWindowMs = toGrid - interval;
    } else {
        g.firstWindowMs = toGrid;
    }
    return g;
}
