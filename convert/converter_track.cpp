// GPX and CSV output: one track (or table) over all input files, one point
// per window of one interval on a grid that runs on across files.
//
// Built so far: the writer, fleet and reader of the run, the grid alignment
// of each file, the document frame at the first usable file, and the ending
// (no data, stop, writer failure). The reading of the point windows plugs in
// at the marked places once the reader has them: the windows of a file in
// trackFile, the pending points between files and after the last one, the
// point output (dumpPoint), the AIS tracks and the summary in finishTrack.

#include "converter.h"

#include "aisfleet.h"
#include "gridalign.h"
#include "logreader.h"
#include "optionmask.h"
#include "xmlwriter.h"

struct Converter::TrackRun {
    // Created in this order: constructing the writer creates the output file.
    explicit TrackRun(const Converter &c)
        : writer(c.outputFile, c.writerFormat, c.optionBits & OptWaypoints, c.decimalSep, c.semicolon),
          reader(c.optionBits)
    {
        fleet.SetPointsInterval(c.intervalMs);
    }

    XmlWriter writer;
    AISFleet fleet;
    LogReader reader;
    // Where the current window is expected to end; none until the first
    // usable file. Milliseconds since 1970 UTC.
    std::optional<qint64> grid;
    qint64 points = 0;
    qint64 vessels = 0;
};

void Converter::runTrack()
{
    TrackRun track(*this);
    const bool finished = readFiles(&track.reader, [this, &track](LogReader &reader, const QString &path) {
        return trackFile(track, reader, path);
    });
    if (finished)
        finishTrack(track);
}

bool Converter::trackFile(TrackRun &track, LogReader &reader, const QString &path)
{
    const bool firstFile = !track.grid;
    const qint64 fileStart = reader.GetStartRecordGmtDateTime().toMSecsSinceEpoch();
    const GridStart start = alignGrid(track.grid, fileStart, intervalMs,
                                      hasRange() ? std::optional<qint64>(rangeStartMs) : std::nullopt);
    if (start.pendingDue) {
        // POINT WINDOWS: the previous file's pending point at the grid time
        // *track.grid (before it moves on) when pendingPointDue(pointAccMs,
        // PendingBetweenFilesMs), the point has a position (CSV: data) and
        // inRange(*track.grid); a failure is not reported. Then ResetVars.
    }
    track.grid = start.grid;

    if (firstFile) {
        reader.initGmtStartTime(DefaultStartTime);
        if (!track.writer.Begin(reader.startTime, reader.startMs) || !track.writer.BeginTrack(tr("My Vessel Track"))
            || !track.writer.BeginSegment(path)) {
            writerFailed(track.writer);
            return false;
        }
    }
    if (optionBits & OptAisTracks)
        reader.aisFleet = &track.fleet;

    // POINT WINDOWS: ProcessFirstData(start.firstWindowMs), then per window
    // fileProgress(reader); unless it was the lead-in, the point (written
    // when its position time and *track.grid are in range, through
    // writerFailed on failure) and the grid step; ResetVars; the stop poll;
    // ProcessNextData(intervalMs).
    return true;
}

void Converter::finishTrack(TrackRun &track)
{
    // POINT WINDOWS: the last pending point (pendingPointDue(pointAccMs,
    // PendingAfterLastFileMs), with the same tests as between files).
    track.writer.EndSegment();
    track.writer.EndTrack();
    if (!stopRequested() && !track.writer.WaypointsFinished()) {
        writerFailed(track.writer);
        return;
    }
    // POINT WINDOWS: the AIS tracks when OptAisTracks is set and no stop was requested.

    if (track.points == 0 && track.fleet.vessels.empty() && !stopRequested())
        reportNoData();
    if (stopRequested()) {
        track.writer.DeleteFile();
        return;
    }
    // POINT WINDOWS: End (a failure through writerFailed) and the summary in resultText.
}

void Converter::writerFailed(XmlWriter &writer)
{
    emit ShowMessage(tr("Error writing to output file:\r\n\r\n") + outputFile);
    writer.DeleteFile();
}
