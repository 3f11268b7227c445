#pragma once
// True wind from apparent wind, the speed through water and the heading.

struct TrueWind {
    double speed;      // m/s
    double direction;  // degrees from north
};

// A direction brought into 0 to 360: 360 is added once when below 0, then
// subtracted once when above 360 (0 and 360 stay as they are).
double normalizedDirection(double degrees);

// aws in m/s, awa in degrees from the bow, stw in m/s, heading in degrees.
TrueWind trueWindFrom(double aws, double awa, double stw, double heading);
