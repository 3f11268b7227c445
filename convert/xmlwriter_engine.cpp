// Engine quantities of a point, up to four engines each: one extension
// element and one group of cells per engine, one note line for all.

#include "cformat.h"
#include "csvcolumns.h"
#include "statrecord.h"
#include "xmlwriter_pointformat.h"

#include <initializer_list>

namespace {

using Engines = XmlWriter::Engines;
using EngineRow = XmlWriter::EngineRow;

// Each engine takes three columns for a value with its min and max, hours take two (min and max),
// and fuel rate takes four because it adds the average; these counts match each row's cell kind.
constexpr int ColumnsPerEngine = 3;
constexpr int HoursColumnsPerEngine = 2;
constexpr int FuelRateColumnsPerEngine = 4;
// Fuel rate converts its average too.
constexpr int FuelRateSlots = StatAverage + 1;

// One statistic of every shown engine, joined by the separator.
void appendJoined(QByteArray &out, const char *format, int slot, const Engines &engines, int shown,
                  const char *separator)
{
    // Engines 0 to shown-1 are read, so each of them must be non-null. With shown 3 and " / " the
    // text is "a / b / c", with no separator before the first.
    for (int i = 0; i < shown; ++i) {
        if (i)
            out += separator;
        appendFormat(out, format, engines[size_t(i)][slot]);
    }
}

// Each statistic of every shown engine, joined by " / ", after its label.
struct StatisticGroup {
    const char *label;
    int slot;
};
void appendGroups(QByteArray &out, const char *format, std::initializer_list<StatisticGroup> groups,
                  const Engines &engines, int shown)
{
    // Labels and joined values alternate, so each label carries the punctuation that closes the
    // previous group. For two engines speedNote gives "Engine 1500 / 1600 rpm (min 800 / 900, max
    // 2000 / 2100)".
    for (const StatisticGroup &group : groups) {
        out += group.label;
        appendJoined(out, format, group.slot, engines, shown, " / ");
    }
}

// The row and the unit are unused because the speed text is fixed here. The closing parenthesis
// and line end follow the last group.
void speedNote(QByteArray &text, const EngineRow &, const Engines &engines, int shown, const char *)
{
    appendGroups(text, "%.0f", {{"Engine ", StatAtPoint}, {" rpm (min ", StatMin}, {", max ", StatMax}}, engines, shown);
    text += ")\r\n";
}

// The hours at the start and end of the point, or at its end alone when no engine shown ran.
void hoursNote(QByteArray &text, const EngineRow &, const Engines &engines, int shown, const char *)
{
    // One engine whose min differs from its max switches every engine to the "start => end" form,
    // so all engines on the line look alike. A NaN statistic also counts as running, since NaN
    // never compares equal.
    bool running = false;
    for (int i = 0; i < shown; ++i)
        running = running || !(engines[size_t(i)][StatMin] == engines[size_t(i)][StatMax]);
    text += "Motor hours ";
    for (int i = 0; i < shown; ++i) {
        const double *e = engines[size_t(i)];
        if (i)
            text += ", ";
        if (running)
            appendFormat(text, "%.1f => %.1f", e[StatMin], e[StatMax]);
        else
            appendFormat(text, "%.1f", e[StatMax]);
    }
    text += "\r\n";
}

void fuelRateNote(QByteArray &text, const EngineRow &, const Engines &engines, int shown, const char *unit)
{
    // The unit text follows the at-point values only once, not each engine's value, e.g. "Fuel
    // rate 12.0 / 13.0 L/h (avg 11.5 / 12.5, min ..., max ...)".
    appendGroups(text, "%.1f", {{"Fuel rate ", StatAtPoint}}, engines, shown);
    text += ' ';
    text += unit;
    appendGroups(text, "%.1f", {{" (avg ", StatAverage}, {", min ", StatMin}, {", max ", StatMax}}, engines, shown);
    text += ")\r\n";
}

void loadNote(QByteArray &text, const EngineRow &, const Engines &engines, int shown, const char *)
{
    text += "Engine load ";
    for (int i = 0; i < shown; ++i) {
        const double *e = engines[size_t(i)];
        if (i)
            text += ", ";
        // %% prints a literal percent sign. Each engine gets its own value with its min and max,
        // unlike the grouped statistics of speed and fuel rate.
        appendFormat(text, "%.1f %% (min %.1f, max %.1f)", e[StatAtPoint], e[StatMin], e[StatMax]);
    }
    text += "\r\n";
}

// A pressure or temperature: the row's text for engine 1, its group for each further engine.
void groupNote(QByteArray &text, const EngineRow &row, const Engines &engines, int shown, const char *unit)
{
    for (int i = 0; i < shown; ++i) {
        const double *e = engines[size_t(i)];
        // The first engine's format carries the label and later ones start with ", "; both take
        // value, unit, min, max in that order. Two boost engines give "Boost pressure 1.00 kPa
        // (min 0.50, max 1.50), 2.00 kPa (1.00, 3.00)".
        appendFormat(text, i ? row.more : row.first, e[StatAtPoint], unit, e[StatMin], e[StatMax]);
    }
    text += "\r\n";
}

// Divides the first n slots in place, so 90 minutes becomes 1.5 hours.
void minutesToHours(double *v, int n)
{
    constexpr double MinutesPerHour = 60;
    for (int i = 0; i < n; ++i)
        v[i] /= MinutesPerHour;
}

// Shorthand for the convertSlots of the rows whose conversion covers a plain record.
constexpr int Plain = StatSlotsPlain;

// note, first and further engines' texts, unit texts (metric, chosen), element, first column, columns
// per engine, cells, conversion, its slots, in the elements too, in the notes only for the engines shown
const EngineRow EngineSpeed{speedNote, nullptr, nullptr, {"", ""}, "Engine", ColEngineRpm, ColumnsPerEngine,
                            CellKind::ValueMinMax, nullptr, 0, false, false};
// The reader counts minutes; every format shows hours.
const EngineRow EngineHours{hoursNote, nullptr, nullptr, {"", ""}, "EngineHours", ColMotorHours, HoursColumnsPerEngine,
                            CellKind::MinMax, minutesToHours, Plain, true, false};
// Fuel rate is the only row whose note converts just the shown engines. A record past the first
// missing engine therefore stays in litres per hour, and its extension elements stay metric too.
const EngineRow FuelRate{fuelRateNote, nullptr, nullptr, {"L/h", "gal/h"}, "EngineFuelRate", ColFuelRate,
                         FuelRateColumnsPerEngine, CellKind::ValueAverageMinMax, toGallons, FuelRateSlots, false, true};
const EngineRow EngineLoad{loadNote, nullptr, nullptr, {"", ""}, "EngineLoad", ColEngineLoad, ColumnsPerEngine,
                           CellKind::ValueMinMax, nullptr, 0, false, false};
// The pressure and temperature rows keep convertEverywhere false, so the extension elements carry
// kPa and C whatever unit was chosen, while the notes convert.
const EngineRow Boost{groupNote, "Boost pressure %.2f %s (min %.2f, max %.2f)", ", %.2f %s (%.2f, %.2f)",
                      {"kPa", "psi"}, "BoostPressure", ColBoost, ColumnsPerEngine, CellKind::ValueMinMax, toPSI, Plain,
                      false, false};
const EngineRow CoolantPressure{groupNote, "Coolant pressure %.2f %s (min %.2f, max %.2f)", ", %.2f %s (%.2f, %.2f)",
                                {"kPa", "psi"}, "CoolantPressure", ColCoolantPressure, ColumnsPerEngine,
                                CellKind::ValueMinMax, toPSI, Plain, false, false};
const EngineRow OilPressure{groupNote, "Engine oil pressure %.2f %s (min %.2f, max %.2f)", ", %.2f %s (%.2f, %.2f)",
                            {"kPa", "psi"}, "EngineOilPressure", ColOilPressure, ColumnsPerEngine,
                            CellKind::ValueMinMax, toPSI, Plain, false, false};
const EngineRow TransmissionPressure{groupNote, "Transmission oil pressure %.2f %s (min %.2f, max %.2f)",
                                     ", %.2f %s (%.2f, %.2f)", {"kPa", "psi"}, "TransmissionPressure",
                                     ColTransmissionOilPressure, ColumnsPerEngine, CellKind::ValueMinMax, toPSI, Plain,
                                     false, false};
const EngineRow CoolantTemperature{groupNote, "Engine temperature %.1f %s (min %.1f, max %.1f)",
                                   ", %.1f %s ( %.1f, %.1f)", {"C", "F"}, "EngineTemp", ColEngineTemp,
                                   ColumnsPerEngine, CellKind::ValueMinMax, toFahrenheit, Plain, false, false};
const EngineRow OilTemperature{groupNote, "Engine oil temperature %.1f %s (min %.1f, max %.1f)",
                               ", %.1f %s (%.1f, %.1f)", {"C", "F"}, "EngineOilTemp", ColOilTemp, ColumnsPerEngine,
                               CellKind::ValueMinMax, toFahrenheit, Plain, false, false};
const EngineRow ExhaustTemperature{groupNote, "Exhaust gas temperature %.1f %s (min %.1f, max %.1f)",
                                   ", %.1f %s (%.1f, %.1f)", {"C", "F"}, "ExhaustGasTemp", ColExhaustTemp,
                                   ColumnsPerEngine, CellKind::ValueMinMax, toFahrenheit, Plain, false, false};
const EngineRow TransmissionTemperature{groupNote, "Transmission oil temperature %.1f %s (min %.1f, max %.1f)",
                                        ", %.1f %s (%.1f, %.1f)", {"C", "F"}, "TransmissionTemp",
                                        ColTransmissionOilTemp, ColumnsPerEngine, CellKind::ValueMinMax, toFahrenheit,
                                        Plain, false, false};

} // namespace

// Engine 1 is counted without a check because every caller returns before this when it is missing.
// For {e1, e2, null, e4} the result is 2, so e4 is left out of the note line.
int XmlWriter::PointFormat::shownEngines(const Engines &engines)
{
    // Up to the first engine that is not reporting.
    int shown = 1;
    while (shown < int(engines.size()) && engines[size_t(shown)])
        ++shown;
    return shown;
}

void XmlWriter::PointFormat::convertEngines(const EngineRow &row, const Engines &engines, int count)
{
    // Null records are skipped, so count may exceed the engines given. The conversion works in
    // place on the caller's arrays.
    for (int i = 0; i < count; ++i) {
        if (engines[size_t(i)])
            row.convert(engines[size_t(i)], row.convertSlots);
    }
}

bool XmlWriter::AddPointEngine(double *e1, double *e2, double *e3, double *e4)
{
    // A missing engine 1 means nothing to show and counts as success. Speed has no unit choice, so
    // false selects units[0], an empty text.
    return !e1 || point().engines(EngineSpeed, {e1, e2, e3, e4}, false);
}

bool XmlWriter::AddPointEngineHours(double *e1, double *e2, double *e3, double *e4)
{
    // Hours always pass true, so minutesToHours runs wherever the chosen conversion is applied;
    // the chosen unit text is empty anyway.
    return !e1 || point().engines(EngineHours, {e1, e2, e3, e4}, true);
}

bool XmlWriter::AddPointFuelRate(double *e1, double *e2, double *e3, double *e4, bool gallons)
{
    // gallons selects the second unit text and the toGallons conversion.
    return !e1 || point().engines(FuelRate, {e1, e2, e3, e4}, gallons);
}

bool XmlWriter::AddPointEngLoad(double *e1, double *e2, double *e3, double *e4)
{
    return !e1 || point().engines(EngineLoad, {e1, e2, e3, e4}, false);
}

// Shared by the four pressure rows. As in the Add* operations above, a missing engine 1 writes
// nothing and returns true, and psi selects toPSI and the "psi" text.
bool XmlWriter::point_press(const Engines &engines, bool psi, const EngineRow &row)
{
    return !engines[0] || point().engines(row, engines, psi);
}

// The temperature counterpart of point_press; the flag selects toFahrenheit and the "F" text.
bool XmlWriter::point_temp(const Engines &engines, bool fahrenheit, const EngineRow &row)
{
    return !engines[0] || point().engines(row, engines, fahrenheit);
}

bool XmlWriter::AddPointBoost(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    return point_press({e1, e2, e3, e4}, psi, Boost);
}

bool XmlWriter::AddPointCoolPressure(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    return point_press({e1, e2, e3, e4}, psi, CoolantPressure);
}

bool XmlWriter::AddPointOilPressure(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    return point_press({e1, e2, e3, e4}, psi, OilPressure);
}

bool XmlWriter::AddPointTransPressure(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    return point_press({e1, e2, e3, e4}, psi, TransmissionPressure);
}

bool XmlWriter::AddPointCoolTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    return point_temp({e1, e2, e3, e4}, fahrenheit, CoolantTemperature);
}

bool XmlWriter::AddPointOilTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    return point_temp({e1, e2, e3, e4}, fahrenheit, OilTemperature);
}

bool XmlWriter::AddPointExhaust(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    return point_temp({e1, e2, e3, e4}, fahrenheit, ExhaustTemperature);
}

bool XmlWriter::AddPointTransTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    return point_temp({e1, e2, e3, e4}, fahrenheit, TransmissionTemperature);
}
