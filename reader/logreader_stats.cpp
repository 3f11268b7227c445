// LogReader: the statistics of one point. Handlers feed samples into the value
// arrays; wind angles grow as arcs of the compass; at the end of a window the
// point takes its values at the point and the medians and averages of its
// collectors; the conversion thread then resets it for the next window.

#include "logreader.h"

#include "bytes.h"
#include "pointquantities.h"
#include "recordformat.h"
#include "geo.h"
#include "n2kfields.h"

#include <algorithm>
#include <cmath>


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
    // Runs at every position, several times a second: a row with a group
    // flag (the fifty load cells) is passed over whole while the flag is clear.
    forEachPointQuantity([this](const auto &q) {
        using Row = std::decay_t<decltype(q)>;
        if constexpr (Row::hasArray) {
            if constexpr (Row::hasGroup) {
                // The load cells are taken all together, whatever their own flags.
                if (!(this->*q.group))
                    return;
                for (int i = q.first; i < q.end(); ++i) {
                    double *stat = q.statOf(*this, i);
                    stat[StatAtPoint] = stat[StatLast];
                }
            } else {
                for (int i = q.first; i < q.end(); ++i) {
                    if (q.validOf(*this, i)) {
                        double *stat = q.statOf(*this, i);
                        stat[StatAtPoint] = stat[StatLast];
                    }
                }
            }
        }
    });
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
    visitValueArrays(*this, [](const auto &, int, bool &valid, double *) { valid = false; });
    visitGroupFlags(*this, [](bool &flag) { flag = false; });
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
    bool any = false;
    visitGroupFlags(*this, [&any](bool flag) { any = any || flag; });
    visitValueArrays(*this, [&any](const auto &q, int instance, bool valid, const double *) {
        any = any || (valid && q.countsForHasData(instance));
    });
    return any;
}
