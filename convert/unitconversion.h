#pragma once
// Conversions from the reader's units (m/s, m, °C, kPa, L) to the units a
// user can choose. The in-place forms change the first n values.

#include <cstdint>

constexpr double KmPerNauticalMile = 1.852;
constexpr double FeetPerMetre = 3.28084;
constexpr double KelvinAtZeroCelsius = 273.15;

void toKnots(double *v, int n);
void toMph(double *v, int n);
void toFeets(double *v, int n);
void toFahrenheit(double *v, int n);
void toPSI(double *v, int n);
void toGallons(double *v, int n);
// Whole US gallons of a volume in whole litres, halves away from zero.
int toGallonInt(int liters);

// The speed unit of the option mask's speed bits: knots win over mph; neither
// means metres per second.
enum class SpeedUnit { Knots, Mph, MetresPerSecond };
SpeedUnit speedUnitOf(uint64_t speedFlags);
const char *speedUnitText(SpeedUnit unit);
void toSpeedUnit(double *v, int n, SpeedUnit unit);
