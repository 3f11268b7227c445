#include "geo.h"

#include <algorithm>
#include <cmath>

double toRadians(double degrees)
{
    return degrees * RadiansPerDegree;
}

double CalculationByDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = toRadians(lat2 - lat1);
    const double dLon = toRadians(lon2 - lon1);
    const double sinLat = std::sin(dLat * 0.5);
    const double sinLon = std::sin(dLon * 0.5);
    double a = sinLat * sinLat + std::cos(toRadians(lat2)) * (sinLon * sinLon * std::cos(toRadians(lat1)));
    // Rounding lifts a just above 1 for nearly antipodal points (and the square
    // root of 1 - a would then be NaN).
    a = std::clamp(a, 0.0, 1.0);
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    return EarthRadiusKm * c;
}
