/*
 * Converts arrays of readings in place from the reader's metric units to the units a user can
 * choose, one loop per unit, and turns the option mask's speed bits into a SpeedUnit, its label
 * and the matching conversion.
 */
#include "unitconversion.h"

#include "optionmask.h"

#include <cmath>

namespace {

constexpr double MetresPerNauticalMile = 1852;
constexpr double MetresPerStatuteMile = 1609.34;
constexpr double SecondsPerHour = 60 * 60;
constexpr double PsiPerKpa = 0.14503773773020923;
constexpr double GallonsPerLitre = 0.264172;

} // namespace

void toKnots(double *v, int n)
{
    // Metres per second times 3600 gives metres per hour, and dividing by 1852 gives knots: 1 m/s
    // becomes about 1.944 knots.
    for (int i = 0; i < n; ++i)
        v[i] = v[i] * SecondsPerHour / MetresPerNauticalMile;
}

void toMph(double *v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = v[i] * SecondsPerHour / MetresPerStatuteMile;
}

void toFeets(double *v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] *= FeetPerMetre;
}

void toFahrenheit(double *v, int n)
{
    // Applied to Celsius values: 10 °C becomes 10 * 9 / 5 + 32 = 50 °F.
    for (int i = 0; i < n; ++i)
        v[i] = v[i] * 9 / 5 + 32;
}

void toPSI(double *v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] *= PsiPerKpa;
}

void toGallons(double *v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] *= GallonsPerLitre;
}

int toGallonInt(int liters)
{
    // For example, 10 litres give 2.64172 gallons, which rounds to 3.
    return int(std::lround(liters * GallonsPerLitre));
}

SpeedUnit speedUnitOf(uint64_t speedFlags)
{
    if (speedFlags & OptKnots)
        return SpeedUnit::Knots;
    if (speedFlags & OptMph)
        return SpeedUnit::Mph;
    return SpeedUnit::MetresPerSecond;
}

const char *speedUnitText(SpeedUnit unit)
{
    switch (unit) {
    case SpeedUnit::Knots:
        return "knots";
    case SpeedUnit::Mph:
        return "mph";
    // Covers MetresPerSecond and any other value.
    default:
        return "m/s";
    }
}

// For metres per second the values are left as they are.
void toSpeedUnit(double *v, int n, SpeedUnit unit)
{
    if (unit == SpeedUnit::Knots)
        toKnots(v, n);
    else if (unit == SpeedUnit::Mph)
        toMph(v, n);
}
