#pragma once
// Where the grid of point windows meets a recording file. The grid runs on
// across files in steps of one interval, so that points keep their phase
// from the first usable file to the last; each file is read from its start
// in windows that end on grid points. All times are milliseconds since 1970
// UTC and all lengths milliseconds, in 64 bits: an interval may be thousands
// of hours.
//
// A date range does not change which windows are read, only their phase: the
// windows of a ranged run are those of the run without it, moved by less
// than one interval so that the range's start is a grid point. Which of
// their points lie in the range is for the points' own times to tell.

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
    // The first window is a lead-in: the file starts before the grid time a
    // file before reached, and what it holds up to one interval before that
    // time is read and dropped (no point, the grid unchanged); windows of
    // one interval follow, the first ending at `grid`.
    bool leadIn = false;
    // The grid lay before the file: the previous file's partial window is due
    // as a pending point at the grid time before alignment, and the point
    // values are cleared before this file is read.
    bool pendingDue = false;
};

// The first grid point at or after `limit`: `grid` itself when it is not
// before `limit`, else `grid` moved on by whole intervals.
qint64 firstGridPointAtOrAfter(qint64 grid, qint64 interval, qint64 limit);

// The first time at or after `limit` that lies whole intervals, either way,
// from `anchor`.
qint64 firstPhasePointAtOrAfter(qint64 anchor, qint64 interval, qint64 limit);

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
