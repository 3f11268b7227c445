// LogReader: wind. Received true wind wins over true wind derived from the
// apparent wind, the speed through water and the heading of the point; every
// wind message adds a true wind angle to the bow when the point has true wind
// and a heading.

#include "logreader.h"

#include "geo.h"
#include "n2kfields.h"
#include "n2kpayload.h"
#include "truewind.h"

#include <algorithm>
#include <cmath>

using namespace N2kUnits;
namespace NA = N2kNotAvailable;

namespace {
void feedWindPair(bool &valid, double *speedStat, double *angleStat, Mediane &speeds, Mediane &angles,
                  double speed, double angle)
{
    if (!valid) {
        LogReader::initArrayValues(speedStat, speed);
        LogReader::initArrayValues(angleStat, angle);
        valid = true;
    } else {
        LogReader::valueMinMax(speedStat, speed);
        LogReader::windAngleMinMax(angleStat, angle);
    }
    speeds.Append(speed);
    angles.Append(angle);
}
} // namespace

double normalizedDirection(double degrees)
{
    if (degrees < 0)
        degrees += FullCircle;
    if (degrees > FullCircle)
        degrees -= FullCircle;
    return degrees;
}

TrueWind trueWindFrom(double aws, double awa, double stw, double heading)
{
    if (stw == 0)
        return {aws, normalizedDirection(awa + heading)};
    const double speed = std::sqrt(aws * aws + stw * stw - std::cos(Pi * awa / HalfCircle) * ((aws + aws) * stw));
    if (speed == 0)
        return {0, 0};
    // Rounding can carry the cosine a hair past 1 when the wind is dead ahead.
    const double q = std::clamp((speed * speed + stw * stw - aws * aws) / (stw * (speed + speed)), -1.0, 1.0);
    const double side = awa > HalfCircle ? -1 : 1;
    return {speed, normalizedDirection(side * (HalfCircle - std::acos(q) * HalfCircle / Pi) + heading)};
}

void LogReader::feedTrueWind(double speed, double direction)
{
    feedWindPair(trueWindValid, tws, twd, twsMedian, twdMedian, speed, direction);
}

void LogReader::addTrueWindAngle()
{
    if (!trueWindValid || !headingValid)
        return;
    const double angle = normalizedDirection(twd[StatLast] - heading[StatLast]);
    if (twaValid)
        windAngleMinMax(twa, angle);
    else
        initArrayValues(twa, angle);
    twaMedian.Append(angle);
    twaValid = true;
}

void LogReader::onWind130306(const N2kPayload &m)
{
    using namespace Wind130306;
    uint16_t speedRaw, angleRaw;
    uint8_t referenceByte;
    if (!m.u16(SpeedOffset, speedRaw) || !m.u16(AngleOffset, angleRaw) || !m.u8(ReferenceOffset, referenceByte)
        || speedRaw == NA::U16 || angleRaw == NA::U16)
        return;
    const uint8_t reference = referenceByte & ReferenceMask;
    const double speed = speedRaw / CentiPerUnit;
    const double angle = angleDegrees(angleRaw);
    if (reference == TrueNorth) {
        deriveTrueWind = false;
        feedTrueWind(speed, angle);
        addTrueWindAngle();
        return;
    }
    if (reference != Apparent)
        return;
    if (!battery1Valid)
        voltSource = m.source;
    feedWindPair(apparentWindValid, aws, awa, awsMedian, awaMedian, speed, angle);
    if (!deriveTrueWind || !headingValid || !stwValid) {
        // No true wind of its own: only a new angle from the latest true wind.
        addTrueWindAngle();
        return;
    }
    const TrueWind wind = trueWindFrom(speed, angle, stw[StatLast], heading[StatLast]);
    feedTrueWind(wind.speed, wind.direction);
    addTrueWindAngle();
}
