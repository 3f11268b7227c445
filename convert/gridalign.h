#pragma once
// Where the grid of point windows meets a recording file. The grid runs on
// across files in steps of one interval, so that points keep their phase
// from the first usable file to the last; each file is read from its start
// in windows that end on grid points. All times are milliseconds since 1970
// UTC and all lengths milliseconds, in 64 bits: an interval may be thousands
// of hours.

#include <QtGlobal>

#include <optional>

// A grid point counts for a file only when it lies this far after the file's start.
constexpr qint64 GridToleranceMs = 500;
// The partial window left at the end of a file becomes a point when it holds
// more than this much data: between files, and after the last file.
constexpr qint64 PendingBetweenFilesMs = 500;
constexpr qint64 PendingAfterLastFileMs = 60000;

struct GridStart {
    qint64 grid = 0;           // where the file's first point window ends
    qint64 firstWindowMs = 0;  // length of the first window read from the file
    // The first window is a lead-in: its values are dropped and no point is
    // written for it; windows of one interval follow, the first ending at
    // `grid`. It is read up to one interval before `grid` on the messages'
    // own clock, which lies `firstWindowMs` on while it keeps the recorder's pace.
    bool leadIn = false;
    // The grid lay before the file: the previous file's partial window is due
    // as a pending point at the grid time before alignment, and the point
    // values are cleared before this file is read.
    bool pendingDue = false;
};

// The first grid point at or after `limit`: `grid` itself when it is not
// before `limit`, else `grid` moved on by whole intervals.
qint64 firstGridPointAtOrAfter(qint64 grid, qint64 interval, qint64 limit);

// Aligns the grid to a file starting at `fileStart`. `grid` is the grid time
// reached so far (none before the first usable file); `rangeStart` is the
// start of the date range, none when the range is open. `interval` must be
// positive.
GridStart alignGrid(std::optional<qint64> grid, qint64 fileStart, qint64 interval, std::optional<qint64> rangeStart);

// Whether a partial window of `accumulatedMs` becomes a point (`minimumMs`:
// PendingBetweenFilesMs or PendingAfterLastFileMs).
inline bool pendingPointDue(qint64 accumulatedMs, qint64 minimumMs)
{
    return accumulatedMs > minimumMs;
}
