// LogReader: the statistics of one point. Handlers feed samples into the value
// arrays; wind angles grow as arcs of the compass; at the end of a window the
// point takes its values at the point and the medians and averages of its
// collectors; the conversion thread then resets it for the next window.

#include "logreader.h"

#include "bytes.h"
#include "recordformat.h"
#include "geo.h"
#include "n2kfields.h"

#include <algorithm>
#include <cmath>


// --- the arrays, listed once --------------------------------------------------------

template <class Reader, class Visit> void LogReader::visitValueArrays(Reader &r, Visit &&visit)
{
    // The true wind angle is set only together with true wind: HasData does not ask for it.
    visit(r.depthValid, r.depth, true);
    visit(r.trueWindValid, r.tws, true);
    visit(r.trueWindValid, r.twd, true);
    visit(r.twaValid, r.twa, false);
    visit(r.apparentWindValid, r.aws, true);
    visit(r.apparentWindValid, r.awa, true);
    visit(r.stwValid, r.stw, true);
    visit(r.sogValid, r.sog, true);
    visit(r.cogValid, r.cog, true);
    visit(r.headingValid, r.heading, true);
    visit(r.battery1Valid, r.battery1, true);
    visit(r.battery2Valid, r.battery2, true);
    visit(r.atmPressureValid, r.atmPressure, true);
    visit(r.airTempValid, r.airTemp, true);
    visit(r.waterTempValid, r.waterTemp, true);
    visit(r.insideTempValid, r.insideTemp, true);
    visit(r.fridgeTempValid, r.fridgeTemp, true);
    visit(r.freezerTempValid, r.freezerTemp, true);
    visit(r.liveWellTempValid, r.liveWellTemp, true);
    visit(r.baitWellTempValid, r.baitWellTemp, true);
    visit(r.engineRoomTempValid, r.engineRoomTemp, true);
    visit(r.heatingTempValid, r.heatingTemp, true);
    visit(r.mainCabinTempValid, r.mainCabinTemp, true);
    visit(r.humidityInsideValid, r.humidityInside, true);
    visit(r.humidityOutsideValid, r.humidityOutside, true);
    visit(r.logValid, r.logTotal, true);
    visit(r.logValid, r.logTrip, true);
    for (int t = 0; t < TankCount; ++t)
        visit(r.tankLevelValid[t], r.tankLevel[t], true);
    visit(r.yawValid, r.yaw, true);
    visit(r.pitchValid, r.pitch, true);
    visit(r.rollValid, r.roll, true);
    for (int e = 0; e < EngineCount; ++e) {
        // Engine speed and hours of the third and fourth engine alone make no table row.
        const bool firstTwo = e < 2;
        visit(r.engineRpmValid[e], r.engineRpm[e], firstTwo);
        visit(r.engineHoursValid[e], r.engineHours[e], firstTwo);
        visit(r.fuelRateValid[e], r.fuelRate[e], true);
        visit(r.exhaustTempValid[e], r.exhaustTemp[e], true);
        visit(r.boostPressureValid[e], r.boostPressure[e], true);
        visit(r.oilPressureValid[e], r.oilPressure[e], true);
        visit(r.oilTempValid[e], r.oilTemp[e], true);
        visit(r.engineTempValid[e], r.engineTemp[e], true);
        visit(r.coolantPressureValid[e], r.coolantPressure[e], true);
        visit(r.engineLoadValid[e], r.engineLoad[e], true);
        visit(r.gearOilPressureValid[e], r.gearOilPressure[e], true);
        visit(r.gearOilTempValid[e], r.gearOilTemp[e], true);
    }
    for (int i = 0; i < RudderCount; ++i)
        visit(r.rudderValid[i], r.rudder[i], true);
    visit(r.trimTabPortValid, r.trimTabPort, true);
    visit(r.trimTabStbdValid, r.trimTabStbd, true);
    visit(r.rotValid, r.rot, true);
}

template <class Reader, class Visit> void LogReader::visitCollectors(Reader &r, Visit &&visit)
{
    visit(r.trueWindValid, r.tws, r.twsMedian);
    visit(r.trueWindValid, r.twd, r.twdMedian);
    visit(r.twaValid, r.twa, r.twaMedian);
    visit(r.apparentWindValid, r.aws, r.awsMedian);
    visit(r.apparentWindValid, r.awa, r.awaMedian);
    visit(r.stwValid, r.stw, r.stwMedian);
    visit(r.sogValid, r.sog, r.sogMedian);
    visit(r.cogValid, r.cog, r.cogMedian);
    visit(r.headingValid, r.heading, r.headingMedian);
    visit(r.battery1Valid, r.battery1, r.battery1Median);
    visit(r.battery2Valid, r.battery2, r.battery2Median);
    visit(r.yawValid, r.yaw, r.yawMedian);
    visit(r.pitchValid, r.pitch, r.pitchMedian);
    visit(r.rollValid, r.roll, r.rollMedian);
    for (int e = 0; e < EngineCount; ++e) {
        visit(r.engineRpmValid[e], r.engineRpm[e], r.engineRpmMedian[e]);
        visit(r.fuelRateValid[e], r.fuelRate[e], r.fuelRateMedian[e]);
    }
    for (int i = 0; i < RudderCount; ++i)
        visit(r.rudderValid[i], r.rudder[i], r.rudderMedian[i]);
    visit(r.rotValid, r.rot, r.rotMedian);
}

// --- sample updates ---------------------------------------------------------------

double LogReader::angleDist(double from, double to)
{
    const double d = to - from;
    if (d > HalfCircle)
        return d - FullCircle;
    if (d < -HalfCircle)
        return d + FullCircle;
    return d;
}

void LogReader::windAngleMinMax(double *stat, double v)
{
    stat[StatLast] = v;
    double &start = stat[StatMin];
    double &end = stat[StatMax];
    if (start == end) {
        if (angleDist(start, v) < 0)
            start = v;
        else
            end = v;
        return;
    }
    const bool inside = start < end ? (v >= start && v <= end) : (v >= start || v <= end);
    if (inside)
        return;
    // Grow the arc towards the nearer side; a tie moves its start.
    double back = angleDist(start, v);
    if (back > 0)
        back -= FullCircle;
    double forward = angleDist(end, v);
    if (forward < 0)
        forward += FullCircle;
    if (-back > forward)
        end = v;
    else
        start = v;
}

void LogReader::setMedAvg(double *stat, Mediane *collector)
{
    stat[StatMedian] = collector->GetMediane(stat[StatMin], stat[StatMax]);
    stat[StatAverage] = collector->GetAverage(stat[StatMin], stat[StatMax]);
}

// --- the point ---------------------------------------------------------------------

void LogReader::takeValuesAtPoint()
{
    visitValueArrays(*this, [](bool valid, double *stat, bool) {
        if (valid)
            stat[StatAtPoint] = stat[StatLast];
    });
    if (hasLoadCells)
        for (auto &cell : loadCell)
            cell[StatAtPoint] = cell[StatLast];
}

void LogReader::onPosition129025(int64_t ms, const unsigned char *record)
{
    using namespace Position129025;
    const int32_t latitude = plix::le32s(record + LatitudeOffset);
    const int32_t longitude = plix::le32s(record + LongitudeOffset);
    if ((uint32_t(latitude) & LatitudeNotAvailableMask) == LatitudeNotAvailable || longitude == LongitudeNotAvailable)
        return;
    // Beyond the poles or once round the globe: no place, as for AIS targets.
    if (std::abs(int64_t(latitude)) > MaxLatitudeUnits || std::abs(int64_t(longitude)) > MaxLongitudeUnits)
        return;
    lat = latitude * Resolution;
    lon = longitude * Resolution;
    const SecondsMs at = runningTime().plusMs(ms);
    posTime = at.seconds;
    posMs = uint16_t(at.ms);
    takeValuesAtPoint();
}

void LogReader::CalcValues(int64_t intervalMs)
{
    if (lat == 0 && lon == 0) {
        // No position in the window: the point lies at the window's end.
        static const unsigned char noPosition[SingleFrameSize] = {};
        onPosition129025(intervalMs, noPosition);
    }
    visitCollectors(*this, [](bool valid, double *stat, Mediane &collector) {
        if (valid)
            setMedAvg(stat, &collector);
    });
}

void LogReader::ResetVars()
{
    lat = lon = 0;
    visitValueArrays(*this, [](bool &valid, double *, bool) { valid = false; });
    std::fill(std::begin(loadCellValid), std::end(loadCellValid), false);
    hasLoadCells = false;
    rudder0Seen = false;
    deriveTrueWind = true;
    voltSource = NoVoltSource;
    audioCount = 0;
    std::fill(std::begin(tankCapacity), std::end(tankCapacity), -1);
    visitCollectors(*this, [](bool, double *, Mediane &collector) { collector.clear(); });
}

bool LogReader::HasData() const
{
    // A position that is not a number is no "0".
    if (!(lat == 0) || !(lon == 0))
        return true;
    bool any = hasLoadCells;
    visitValueArrays(*this, [&any](bool valid, const double *, bool tested) { any = any || (valid && tested); });
    return any;
}
