#pragma once
// Degrees on the globe and the compass, and the great-circle distance on a
// spherical Earth for AIS jump tests and the log book's run totals.

#include <cstdint>

constexpr double FullCircle = 360;
constexpr double HalfCircle = 180;

// Positions in 1e-7 degree: beyond these they are no place on the globe.
constexpr int64_t MaxLatitudeUnits = 900000000;   // 90 degrees
constexpr int64_t MaxLongitudeUnits = 1800000000; // 180 degrees

constexpr double EarthRadiusKm = 6371.0;
constexpr double RadiansPerDegree = 0.017453292519943295;

double toRadians(double degrees);

// Haversine distance in kilometres between two positions given in degrees.
double CalculationByDistance(double lat1, double lon1, double lat2, double lon2);
