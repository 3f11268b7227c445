#include "gridalign.h"

qint64 firstPhasePointAtOrAfter(qint64 anchor, qint64 interval, qint64 limit)
{
    // Whole intervals at once: a long pause between recordings costs no
    // more than a short one.
    const qint64 ahead = (anchor - limit) % interval;
    return limit + (ahead < 0 ? ahead + interval : ahead);
}

qint64 firstGridPointAtOrAfter(qint64 grid, qint64 interval, qint64 limit)
{
    return grid >= limit ? grid : firstPhasePointAtOrAfter(grid, interval, limit);
}

GridStart alignGrid(std::optional<qint64> grid, qint64 fileStart, qint64 interval, std::optional<qint64> rangeStart)
{
    const qint64 earliest = fileStart + GridToleranceMs;
    GridStart g;
    if (!grid) {
        // The first window of the first file ends one interval after its
        // start, or, with a range, on the range's phase; it may run a little
        // longer rather than hold less than the tolerance. The windows before
        // the range are read as any others.
        g.grid = rangeStart ? firstPhasePointAtOrAfter(*rangeStart, interval, earliest) : fileStart + interval;
        g.firstWindowMs = g.grid - fileStart;
        return g;
    }
    if (*grid < earliest) {
        g.pendingDue = true;
        g.grid = firstGridPointAtOrAfter(*grid, interval, earliest);
    } else {
        // The file starts before the grid time already reached: the point
        // values gathered so far stay and this file's first window adds to them.
        g.grid = *grid;
    }
    const qint64 toGrid = g.grid - fileStart;
    g.leadIn = toGrid > interval;
    g.firstWindowMs = g.leadIn ? toGrid - interval : toGrid;
    return g;
}
