// GPX and CSV output: one track (or table) over all input files, one point
// per window of one interval on a grid that runs on across files; for GPX
// then one track per AIS target.

#include "converter.h"

#include "aisfleet.h"
#include "gridalign.h"
#include "logreader.h"
#include "optionmask.h"
#include "pointquantities.h"
#include "replacingfile.h"
#include "xmlwriter.h"

#include <array>

struct Converter::TrackRun {
    // Created in this order: the writer takes the output opened at the start.
    // Destroyed the other way round, so the reader lets go of the fleet first.
    TrackRun(const Converter &c, std::unique_ptr<ReplacingFile> output)
        : writer(std::move(output), c.writerFormat, c.optionBits & OptWaypoints, c.decimalSep, c.semicolon),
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
    // The time of the latest point, in the range or not: none goes back
    // before it.
    std::optional<qint64> lastPointMs;
    // The time the current window had read when the record limit cut it,
    // as pointAccMs counts it: an unfinished rest is as long as the window
    // it is the rest of.
    qint64 cutMs = 0;
    qint64 points = 0;
    qint64 vessels = 0;
};

void Converter::runTrack()
{
    TrackRun track(*this, std::move(outputs.output()));
    const bool finished = readFiles(&track.reader, [this, &track](LogReader &reader, const QString &path) {
        return trackFile(track, reader, path);
    });
    if (finished)
        finishTrack(track);
}

bool Converter::tableOutput() const
{
    return writerFormat == FormatCsv;
}

bool Converter::pointWanted(const LogReader &reader) const
{
    // A table row needs no position: any value makes one.
    return reader.lat != 0 || reader.lon != 0 || (tableOutput() && reader.HasData());
}

bool Converter::trackFile(TrackRun &track, LogReader &reader, const QString &path)
{
    const bool firstFile = !track.grid;
    const qint64 fileStart = reader.GetStartRecordGmtDateTime().toMSecsSinceEpoch();
    const GridStart start = alignGrid(track.grid, fileStart, intervalMs,
                                      hasRange() ? std::optional<qint64>(rangeStartMs) : std::nullopt);
    if (start.pendingDue) {
        // The previous file's unfinished window, at the grid time it was to end at.
        if (!writePendingPoint(track, PendingBetweenFilesMs)) {
            writerFailed(track.writer);
            return false;
        }
        reader.ResetVars();
    }
    track.grid = start.grid;
    track.cutMs = 0;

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

    bool leadIn = start.leadIn;
    qint64 windowMs = start.firstWindowMs;
    for (bool more = reader.ProcessFirstData(windowMs); more; more = reader.ProcessNextData(windowMs)) {
        fileProgress(reader);
        // A window the record limit cut goes on to its end, so that the grid
        // keeps to the data. What it read up to the cut is a point of its
        // own: its samples cannot wait for the rest, as the limit is there to
        // bound them. The grid moves on once, with the window's last part.
        const qint64 cutShortBy = reader.WindowCutShortBy();
        track.cutMs = cutShortBy > 0 ? track.cutMs + reader.pointAccMs : 0;
        // The lead-in only brings the reading up to one interval before the grid time.
        if (!leadIn && !(cutShortBy > 0 ? writePoint(track) : windowPoint(track))) {
            writerFailed(track.writer);
            return false;
        }
        if (cutShortBy > 0) {
            windowMs = cutShortBy;
        } else {
            windowMs = intervalMs;
            leadIn = false;
        }
        reader.ResetVars();
        if (stopRequested())
            break;
    }
    return true;
}

bool Converter::windowPoint(TrackRun &track)
{
    // Every window moves the grid on, as it does without a range: a range
    // picks among the points by their own times and never moves the windows.
    *track.grid += intervalMs;
    return writePoint(track);
}

bool Converter::writePendingPoint(TrackRun &track, qint64 minimumMs)
{
    LogReader &reader = track.reader;
    if (!track.grid || !pendingPointDue(track.cutMs + reader.pointAccMs, minimumMs) || !pointWanted(reader))
        return true;
    reader.CalcValues(reader.pointAccMs);
    return writePoint(track);
}

bool Converter::writePoint(TrackRun &track)
{
    LogReader &reader = track.reader;
    if (!pointWanted(reader))
        return true;
    // A file listed after a later one, or the remainder of a lead-in, would
    // take the track back in time.
    const qint64 time = reader.posTime * MsPerSecond + reader.posMs;
    if (track.lastPointMs && time < *track.lastPointMs)
        return true;
    track.lastPointMs = time;
    // A point is in the range when the time it shows is, to the millisecond.
    if (!inRange(time))
        return true;
    if (!dumpPoint(track.writer, reader))
        return false;
    ++track.points;
    return true;
}

void Converter::finishTrack(TrackRun &track)
{
    XmlWriter &writer = track.writer;
    if (!writePendingPoint(track, PendingAfterLastFileMs)) {
        writerFailed(writer);
        return;
    }
    track.reader.ResetVars();
    // Without a usable file the document was never begun and these close
    // nothing; their failure then only matters once there is data to keep.
    bool written = writer.EndSegment();
    written = writer.EndTrack() && written;
    if (!stopRequested() && !writer.WaypointsFinished()) {
        writerFailed(writer);
        return;
    }
    if (!stopRequested() && (optionBits & OptAisTracks))
        written = writeAisTracks(track) && written;

    if (track.points == 0 && track.fleet.vessels.empty() && !stopRequested())
        reportNoData();
    if (stopRequested()) {
        writer.DeleteFile();
        return;
    }
    // A document that did not reach the disk whole is no result; one
    // stopped before its commit began is none either.
    const auto commit = [this](ReplacingFile &file) { return commitOutput(file) == CommitOutcome::Committed; };
    if (!written || !writer.End(commit)) {
        if (written && stopRequested())
            writer.DeleteFile();
        else
            writerFailed(writer);
        return;
    }
    const qint64 size = outputs.committedBytes();
    if (tableOutput())
        resultText = QString::asprintf("%lld data rows are saved to CSV file. Output file size is %lld bytes.",
                                       track.points, size);
    else
        resultText = QString::asprintf("%lld points are saved to vessel's track, data of %lld vessels with AIS was "
                                       "added. Output file size is %lld bytes.",
                                       track.points, track.vessels, size);
}

QString Converter::aisDescription(const AISVessel &vessel)
{
    QString text = QString::asprintf("MMSI: %09u", vessel.mmsi);
    text += vessel.classA ? QLatin1String(",\r\nAIS Class A") : QLatin1String(",\r\nAIS Class B");
    if (vessel.imo != 0)
        text += QString::asprintf(",\r\nIMO: %u", vessel.imo);
    if (vessel.name[0] != '\0')
        text += QLatin1String(",\r\nName: '") + QString::fromLatin1(vessel.name) + QLatin1Char('\'');
    if (vessel.shipType != AisShipTypeNotReceived)
        text += QLatin1String(",\r\nVessel type: ") + AISFleet::GetVesselTypeString(vessel.shipType);
    if (vessel.length > 0 || vessel.beam > 0)
        text += QString::asprintf(",\r\nLength: %.1fm,\r\nBeam: %.1fm", double(vessel.length), double(vessel.beam));
    if (vessel.draught > 0)
        text += QString::asprintf(",\r\nDraft: %.1fm", double(vessel.draught));
    if (vessel.destination[0] != '\0')
        text += QLatin1String(",\r\nDestination: '") + QString::fromLatin1(vessel.destination) + QLatin1Char('\'');
    text += QLatin1String("\r\n");
    return text;
}

bool Converter::writeAisTracks(TrackRun &track)
{
    XmlWriter &writer = track.writer;
    track.fleet.SortVesselsByName();
    const int vesselCount = int(track.fleet.vessels.size());
    bool written = true;
    for (const std::unique_ptr<AISVessel> &vessel : track.fleet.vessels) {
        written = writer.BeginTrack(vessel->GetPrintableName()) && written;
        written = writer.InsertDescription(aisDescription(*vessel)) && written;
        written = writer.BeginSegment(QString()) && written;
        ++track.vessels;
        for (const AISPosition &p : vessel->positions) {
            if (inRange(p.time * MsPerSecond + p.ms)) {
                written = writer.BeginPoint(p.lat, p.lon) && written;
                written = writer.AddPointTime(p.time, p.ms) && written;
                written = writer.EndPoint() && written;
            }
            if (stopRequested())
                break;
        }
        // A track whose positions could not be read back from its temporary file is no result either.
        written = writer.EndSegment() && !vessel->positions.failed() && written;
        written = writer.EndTrack() && written;
        sendProgress(progress.vesselDone(vesselCount));
        if (stopRequested())
            break;
    }
    return written;
}

namespace {
// One row of the quantity table into the point; false when the writer failed.
template <class Row> bool writeQuantity(XmlWriter &w, LogReader &r, const Row &q, unsigned unit)
{
    switch (q.form) {
    case WriteForm::WithOther:
        return true;
    case WriteForm::Always:
        return q.write(w, PointWrite{r, nullptr, nullptr, 0, 0, unit});
    case WriteForm::Each:
        if constexpr (Row::hasArray) {
            for (int i = q.first; i < q.end(); ++i) {
                if (q.validOf(r, i) && !q.write(w, PointWrite{r, q.statOf(r, i), nullptr, i, i - q.first, unit}))
                    return false;
            }
        }
        return true;
    case WriteForm::Together:
        if constexpr (Row::hasArray) {
            bool present = q.validOf(r, q.first);
            if constexpr (Row::hasGroup)
                present = r.*q.group;
            if (!present)
                return true;
            std::array<double *, Row::arrayCount> instances{};
            for (int i = q.first; i < q.end(); ++i)
                instances[size_t(i - q.first)] = (i == q.first || q.validOf(r, i)) ? q.statOf(r, i) : nullptr;
            return q.write(w, PointWrite{r, instances[0], instances.data(), q.first, 0, unit});
        }
        return true;
    }
    return true;
}
} // namespace

unsigned Converter::unitChoice(UnitKind kind) const
{
    switch (kind) {
    case UnitKind::Speed:
        return unsigned(optionBits & OptSpeedUnitBits);
    case UnitKind::Depth:
        return (optionBits & OptFeet) != 0;
    case UnitKind::Temperature:
        return !(optionBits & OptCelsius);
    case UnitKind::Pressure:
        return !(optionBits & OptKpa);
    case UnitKind::Volume:
        return !(optionBits & OptLiters);
    case UnitKind::Distance:
        return !(optionBits & OptNauticalMiles);
    case UnitKind::None:
        break;
    }
    return 0;
}

bool Converter::dumpPoint(XmlWriter &w, LogReader &r)
{
    // Each call stops the point at the first write that fails.
    if (!w.BeginPoint(r.lat, r.lon) || !w.AddPointTime(r.posTime, r.posMs))
        return false;
    const bool written = everyPointQuantity([&](const auto &q) { return writeQuantity(w, r, q, unitChoice(q.unit)); });
    return written && w.EndPoint();
}

void Converter::writerFailed(XmlWriter &writer)
{
    emit ShowMessage(tr("Error writing to output file:\r\n\r\n") + outputFile);
    writer.DeleteFile();
}
