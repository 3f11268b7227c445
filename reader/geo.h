#pragma once
// Great-circle distance on a spherical Earth, for AIS jump tests and the log
// book's run totals.

constexpr double EarthRadiusKm = 6371.0;
constexpr double RadiansPerDegree = 0.017453292519943295;

double toRadians(double degrees);

// Haversine distance in kilometres between two positions given in degrees.
double CalculationByDistance(double lat1, double lon1, double lat2, double lon2);
