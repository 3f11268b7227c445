// GPX and CSV output: one track (or table) over all input files, one point
// per window of one interval on a grid that runs on across files; for GPX
// then one track per AIS target.

#include "converter.h"

#include "aisfleet.h"
#include "gridalign.h"
#include "logreader.h"
#include "optionmask.h"
#include "xmlwriter.h"

#include <QFileInfo>

#include <array>

struct Converter::TrackRun {
    // Created in this order: constructing the writer creates the output file.
    // Destroyed the other way round, so the reader lets go of the fleet first.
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
    for (bool more = reader.ProcessFirstData(start.firstWindowMs); more; more = reader.ProcessNextData(intervalMs)) {
        fileProgress(reader);
        // The lead-in only brings the reading up to one interval before the grid time.
        if (!leadIn && !windowPoint(track)) {
            writerFailed(track.writer);
            return false;
        }
        leadIn = false;
        reader.ResetVars();
        if (stopRequested())
            break;
    }
    return true;
}

bool Converter::windowPoint(TrackRun &track)
{
    LogReader &reader = track.reader;
    if (pointWanted(reader)) {
        // A point outside the range holds the grid, so that the grid time
        // cannot run ahead of the data while the recording is out of range.
        if (!inRange(reader.posTime * MsPerSecond))
            return true;
        if (inRange(*track.grid)) {
            if (dumpPoint(track.writer, reader))
                return false;
            ++track.points;
        }
    }
    *track.grid += intervalMs;
    return true;
}

bool Converter::writePendingPoint(TrackRun &track, qint64 minimumMs)
{
    LogReader &reader = track.reader;
    if (!track.grid || !pendingPointDue(reader.pointAccMs, minimumMs) || !pointWanted(reader) || !inRange(*track.grid))
        return true;
    reader.CalcValues(reader.pointAccMs);
    // Like every other point: its own time must lie in the range too.
    if (!inRange(reader.posTime * MsPerSecond))
        return true;
    if (dumpPoint(track.writer, reader))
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
    // A document that did not reach the disk whole is no result.
    if (!written || !writer.End()) {
        writerFailed(writer);
        return;
    }
    const qint64 size = QFileInfo(outputFile).size();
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
            if (inRange(p.time * MsPerSecond)) {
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
// The four engines (or transmissions) of one engine row: the first is always
// given, the others when they were reported.
template <int Slots>
std::array<double *, EngineCount> engines(const bool (&valid)[EngineCount], double (&stat)[EngineCount][Slots])
{
    std::array<double *, EngineCount> e{};
    for (int i = 0; i < EngineCount; ++i)
        e[i] = (i == 0 || valid[i]) ? stat[i] : nullptr;
    return e;
}

double *orNull(bool valid, double *stat)
{
    return valid ? stat : nullptr;
}
} // namespace

bool Converter::dumpPoint(XmlWriter &w, LogReader &r)
{
    const unsigned speedUnits = unsigned(optionBits & OptSpeedUnitBits);
    const bool feet = optionBits & OptFeet;
    const bool fahrenheit = !(optionBits & OptCelsius);
    const bool psi = !(optionBits & OptKpa);
    const bool gallons = !(optionBits & OptLiters);
    const bool km = !(optionBits & OptNauticalMiles);

    // Each call stops the point at the first write that fails.
    if (!w.BeginPoint(r.lat, r.lon) || !w.AddPointTime(r.posTime, r.posMs))
        return true;
    if (r.trueWindValid && !w.AddPointTrueWind(r.tws, r.twd, orNull(r.twaValid, r.twa), speedUnits))
        return true;
    if (r.apparentWindValid && !w.AddPointApparentWind(r.aws, r.awa, speedUnits))
        return true;
    if (r.stwValid && !w.AddPointSTW(r.stw, speedUnits))
        return true;
    if (r.headingValid && !w.AddPointHeading(r.heading))
        return true;
    if (r.rotValid && !w.AddROT(r.rot))
        return true;
    if (r.sogValid && !w.AddPointSOG(r.sog, speedUnits))
        return true;
    if (r.cogValid && !w.AddPointCOG(r.cog))
        return true;
    if (r.depthValid && !w.AddPointDepth(r.depth, feet))
        return true;
    if (r.yawValid && !w.AddPointYaw(r.yaw))
        return true;
    if (r.rollValid && !w.AddPointRoll(r.roll))
        return true;
    if (r.pitchValid && !w.AddPointPitch(r.pitch))
        return true;
    // A second rudder alone is not shown.
    if (r.rudderValid[0] && !w.AddRudders(r.rudder[0], orNull(r.rudderValid[1], r.rudder[1])))
        return true;
    if (r.trimTabPortValid) {
        if (!w.AddTrim(r.trimTabPort, orNull(r.trimTabStbdValid, r.trimTabStbd)))
            return true;
    } else if (r.trimTabStbdValid && !w.AddTrim(nullptr, r.trimTabStbd)) {
        return true;
    }
    if (r.atmPressureValid && !w.AddPointPressure(r.atmPressure))
        return true;
    if (r.airTempValid && !w.AddPointAirTemp(r.airTemp, fahrenheit))
        return true;
    if (r.humidityOutsideValid && !w.AddPointHumidityOutside(r.humidityOutside))
        return true;
    if (r.waterTempValid && !w.AddPointWaterTemp(r.waterTemp, fahrenheit))
        return true;
    if (r.humidityInsideValid && !w.AddPointHumidityInside(r.humidityInside))
        return true;
    if (r.insideTempValid && !w.AddPointInisdeTemp(r.insideTemp, fahrenheit))
        return true;
    if (r.mainCabinTempValid && !w.AddPointMainCabinTemp(r.mainCabinTemp, fahrenheit))
        return true;
    if (r.fridgeTempValid && !w.AddPointFridgeTemp(r.fridgeTemp, fahrenheit))
        return true;
    if (r.freezerTempValid && !w.AddPointFreezerTemp(r.freezerTemp, fahrenheit))
        return true;
    if (r.liveWellTempValid && !w.AddPointLiveWellTemp(r.liveWellTemp, fahrenheit))
        return true;
    if (r.baitWellTempValid && !w.AddPointBiteWellTemp(r.baitWellTemp, fahrenheit))
        return true;
    if (r.engineRoomTempValid && !w.AddPointEngineRoomTemp(r.engineRoomTemp, fahrenheit))
        return true;
    if (r.heatingTempValid && !w.AddPointHeatingTemp(r.heatingTemp, fahrenheit))
        return true;
    if (r.logValid && !w.AddPointLogTrip(r.logTotal[StatAtPoint], r.logTrip[StatAtPoint], km))
        return true;

    // Engine rows: written when the first engine (or transmission) reported.
    using Engines = std::array<double *, EngineCount>;
    auto row = [](const bool(&valid)[EngineCount], auto &stat, auto &&add) {
        return !valid[0] || add(engines(valid, stat));
    };
    if (!row(r.engineRpmValid, r.engineRpm, [&](const Engines &e) { return w.AddPointEngine(e[0], e[1], e[2], e[3]); })
        || !row(r.engineHoursValid, r.engineHours,
                [&](const Engines &e) { return w.AddPointEngineHours(e[0], e[1], e[2], e[3]); })
        || !row(r.fuelRateValid, r.fuelRate,
                [&](const Engines &e) { return w.AddPointFuelRate(e[0], e[1], e[2], e[3], gallons); })
        || !row(r.engineLoadValid, r.engineLoad,
                [&](const Engines &e) { return w.AddPointEngLoad(e[0], e[1], e[2], e[3]); })
        || !row(r.boostPressureValid, r.boostPressure,
                [&](const Engines &e) { return w.AddPointBoost(e[0], e[1], e[2], e[3], psi); })
        || !row(r.engineTempValid, r.engineTemp,
                [&](const Engines &e) { return w.AddPointCoolTemperature(e[0], e[1], e[2], e[3], fahrenheit); })
        || !row(r.coolantPressureValid, r.coolantPressure,
                [&](const Engines &e) { return w.AddPointCoolPressure(e[0], e[1], e[2], e[3], psi); })
        || !row(r.oilTempValid, r.oilTemp,
                [&](const Engines &e) { return w.AddPointOilTemperature(e[0], e[1], e[2], e[3], fahrenheit); })
        || !row(r.oilPressureValid, r.oilPressure,
                [&](const Engines &e) { return w.AddPointOilPressure(e[0], e[1], e[2], e[3], psi); })
        || !row(r.exhaustTempValid, r.exhaustTemp,
                [&](const Engines &e) { return w.AddPointExhaust(e[0], e[1], e[2], e[3], fahrenheit); })
        || !row(r.gearOilTempValid, r.gearOilTemp,
                [&](const Engines &e) { return w.AddPointTransTemperature(e[0], e[1], e[2], e[3], fahrenheit); })
        || !row(r.gearOilPressureValid, r.gearOilPressure,
                [&](const Engines &e) { return w.AddPointTransPressure(e[0], e[1], e[2], e[3], psi); }))
        return true;

    if (r.battery1Valid && !w.AddPointVoltage(r.battery1))
        return true;
    if (r.battery2Valid && !w.AddPointVoltage2(r.battery2))
        return true;
    using TankOp = bool (XmlWriter::*)(int, double *, int, bool);
    static const struct {
        TankIndex tank;
        int index;
        TankOp add;
    } Tanks[] = {
        {TankFuel1, 0, &XmlWriter::AddPointFuelTank},         {TankFuel2, 1, &XmlWriter::AddPointFuelTank},
        {TankWater1, 0, &XmlWriter::AddPointFreshTank},       {TankWater2, 1, &XmlWriter::AddPointFreshTank},
        {TankBlackWater1, 0, &XmlWriter::AddPointBlackTank}, {TankBlackWater2, 1, &XmlWriter::AddPointBlackTank},
    };
    for (const auto &t : Tanks) {
        if (r.tankLevelValid[t.tank] && !(w.*t.add)(t.index, r.tankLevel[t.tank], r.tankCapacity[t.tank], gallons))
            return true;
    }
    if (r.audioCount != 0 && !w.AddAudio(r.audioCount, r.audioFile, r.audioInfo))
        return true;
    if (r.hasLoadCells && !w.AddDiverseYachts(r.loadCellValid, r.loadCell[0]))
        return true;
    return !w.EndPoint();
}

void Converter::writerFailed(XmlWriter &writer)
{
    emit ShowMessage(tr("Error writing to output file:\r\n\r\n") + outputFile);
    writer.DeleteFile();
}
