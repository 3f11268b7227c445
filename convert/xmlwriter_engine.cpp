// Engine quantities of a point, up to four engines each: one extension
// element and one group of cells per engine, one note line for all.

#include "cformat.h"
#include "statrecord.h"
#include "unitconversion.h"
#include "xmlwriter.h"

// A pressure or temperature of the engines: the note's text for engine 1 and
// the group each further engine adds, the element and the columns.
struct XmlWriter::EngineGroup {
    const char *first;  // value, unit text ("kPa", "psi", "C", "F"), min, max
    const char *more;   // value, unit text, min, max
    const char *element;
    int firstColumn;    // engine 1; each further engine three columns on
};

namespace {

constexpr int EngineCount = 4;
constexpr int KindMinMax = 2;
constexpr int KindValueMinMax = 3;
constexpr int KindValueAverageMinMax = 4;
constexpr int ColumnsPerEngine = 3;
constexpr int HoursColumnsPerEngine = 2;
constexpr int FuelRateColumnsPerEngine = 4;
constexpr double MinutesPerHour = 60;
// Fuel rate converts its average too.
constexpr int FuelRateSlots = StatAverage + 1;

const XmlWriter::EngineGroup Boost{"Boost pressure %.2f %s (min %.2f, max %.2f)", ", %.2f %s (%.2f, %.2f)", "BoostPressure",
                                   ColBoost};
const XmlWriter::EngineGroup CoolantPressure{"Coolant pressure %.2f %s (min %.2f, max %.2f)", ", %.2f %s (%.2f, %.2f)",
                                             "CoolantPressure", ColCoolantPressure};
const XmlWriter::EngineGroup OilPressure{"Engine oil pressure %.2f %s (min %.2f, max %.2f)", ", %.2f %s (%.2f, %.2f)",
                                         "EngineOilPressure", ColOilPressure};
const XmlWriter::EngineGroup TransmissionPressure{"Transmission oil pressure %.2f %s (min %.2f, max %.2f)",
                                                  ", %.2f %s (%.2f, %.2f)", "TransmissionPressure",
                                                  ColTransmissionOilPressure};
const XmlWriter::EngineGroup CoolantTemperature{"Engine temperature %.1f %s (min %.1f, max %.1f)", ", %.1f %s ( %.1f, %.1f)",
                                                "EngineTemp", ColEngineTemp};
const XmlWriter::EngineGroup OilTemperature{"Engine oil temperature %.1f %s (min %.1f, max %.1f)", ", %.1f %s (%.1f, %.1f)",
                                            "EngineOilTemp", ColOilTemp};
const XmlWriter::EngineGroup ExhaustTemperature{"Exhaust gas temperature %.1f %s (min %.1f, max %.1f)",
                                                ", %.1f %s (%.1f, %.1f)", "ExhaustGasTemp", ColExhaustTemp};
const XmlWriter::EngineGroup TransmissionTemperature{"Transmission oil temperature %.1f %s (min %.1f, max %.1f)",
                                                     ", %.1f %s (%.1f, %.1f)", "TransmissionTemp", ColTransmissionOilTemp};

// Engines a note shows: up to the first one that is not reporting.
int shownEngines(double *const engines[EngineCount])
{
    int shown = 1;
    while (shown < EngineCount && engines[shown])
        ++shown;
    return shown;
}

// One statistic of every shown engine, joined by the separator.
void appendJoined(QByteArray &out, const char *format, int slot, double *const engines[EngineCount], int shown,
                  const char *separator)
{
    for (int i = 0; i < shown; ++i) {
        if (i)
            out += separator;
        appendFormat(out, format, engines[i][slot]);
    }
}

} // namespace

void XmlWriter::addEngineElements(const char *name, double *const engines[EngineCount])
{
    static const char *const ids[EngineCount] = {"<nv:Id>0</nv:Id>", "<nv:Id>1</nv:Id>", "<nv:Id>2</nv:Id>",
                                                 "<nv:Id>3</nv:Id>"};
    QByteArray &text = newText();
    for (int i = 0; i < EngineCount; ++i) {
        if (engines[i])
            getValuesString(text, name, engines[i], ids[i]);
    }
    addExtension(text);
}

void XmlWriter::setEngineCells(int firstColumn, int stride, int kind, double *const engines[EngineCount])
{
    for (int i = 0; i < EngineCount; ++i) {
        if (engines[i])
            setTable(cellOf(firstColumn + i * stride), engines[i], kind);
    }
}

bool XmlWriter::AddPointEngine(double *e1, double *e2, double *e3, double *e4)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    if (!e1)
        return true;
    if (notesFormat()) {
        const int shown = shownEngines(engines);
        QByteArray &text = newText();
        text += "Engine ";
        appendJoined(text, "%.0f", StatAtPoint, engines, shown, " / ");
        text += " rpm (min ";
        appendJoined(text, "%.0f", StatMin, engines, shown, " / ");
        text += ", max ";
        appendJoined(text, "%.0f", StatMax, engines, shown, " / ");
        text += ")\r\n";
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        addEngineElements("Engine", engines);
    } else if (writerFormat == FormatCsv) {
        setEngineCells(ColEngineRpm, ColumnsPerEngine, KindValueMinMax, engines);
    }
    return true;
}

bool XmlWriter::AddPointEngineHours(double *e1, double *e2, double *e3, double *e4)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    if (!e1 || writerFormat < FormatGpx11 || writerFormat > FormatCsv)
        return true;
    // The reader counts minutes; every format shows hours.
    for (double *engine : engines) {
        for (int slot = 0; engine && slot < StatSlotsPlain; ++slot)
            engine[slot] /= MinutesPerHour;
    }
    if (notesFormat()) {
        const int shown = shownEngines(engines);
        bool running = false;
        for (int i = 0; i < shown; ++i)
            running = running || !(engines[i][StatMin] == engines[i][StatMax]);
        QByteArray &text = newText();
        text += "Motor hours ";
        for (int i = 0; i < shown; ++i) {
            if (i)
                text += ", ";
            if (running)
                appendFormat(text, "%.1f => %.1f", engines[i][StatMin], engines[i][StatMax]);
            else
                appendFormat(text, "%.1f", engines[i][StatMax]);
        }
        text += "\r\n";
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        addEngineElements("EngineHours", engines);
    } else if (writerFormat == FormatCsv) {
        setEngineCells(ColMotorHours, HoursColumnsPerEngine, KindMinMax, engines);
    }
    return true;
}

bool XmlWriter::AddPointFuelRate(double *e1, double *e2, double *e3, double *e4, bool gallons)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    if (!e1)
        return true;
    if (notesFormat()) {
        const int shown = shownEngines(engines);
        for (int i = 0; gallons && i < shown; ++i)
            toGallons(engines[i], FuelRateSlots);
        QByteArray &text = newText();
        text += "Fuel rate ";
        appendJoined(text, "%.1f", StatAtPoint, engines, shown, " / ");
        text += gallons ? " gal/h (avg " : " L/h (avg ";
        appendJoined(text, "%.1f", StatAverage, engines, shown, " / ");
        text += ", min ";
        appendJoined(text, "%.1f", StatMin, engines, shown, " / ");
        text += ", max ";
        appendJoined(text, "%.1f", StatMax, engines, shown, " / ");
        text += ")\r\n";
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        addEngineElements("EngineFuelRate", engines);
    } else if (writerFormat == FormatCsv) {
        for (double *engine : engines) {
            if (engine && gallons)
                toGallons(engine, FuelRateSlots);
        }
        setEngineCells(ColFuelRate, FuelRateColumnsPerEngine, KindValueAverageMinMax, engines);
    }
    return true;
}

bool XmlWriter::AddPointEngLoad(double *e1, double *e2, double *e3, double *e4)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    if (!e1)
        return true;
    if (notesFormat()) {
        const int shown = shownEngines(engines);
        QByteArray &text = newText();
        text += "Engine load ";
        for (int i = 0; i < shown; ++i) {
            if (i)
                text += ", ";
            appendFormat(text, "%.1f %% (min %.1f, max %.1f)", engines[i][StatAtPoint], engines[i][StatMin],
                         engines[i][StatMax]);
        }
        text += "\r\n";
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        addEngineElements("EngineLoad", engines);
    } else if (writerFormat == FormatCsv) {
        setEngineCells(ColEngineLoad, ColumnsPerEngine, KindValueMinMax, engines);
    }
    return true;
}

bool XmlWriter::addEngineGroup(double *const engines[EngineCount], void (*convert)(double *, int), const char *unit,
                               const EngineGroup &group)
{
    if (!engines[0])
        return true;
    if (convert && (notesFormat() || writerFormat == FormatCsv)) {
        for (int i = 0; i < EngineCount; ++i) {
            if (engines[i])
                convert(engines[i], StatSlotsPlain);
        }
    }
    if (notesFormat()) {
        const int shown = shownEngines(engines);
        QByteArray &text = newText();
        for (int i = 0; i < shown; ++i)
            appendFormat(text, i ? group.more : group.first, engines[i][StatAtPoint], unit, engines[i][StatMin],
                         engines[i][StatMax]);
        text += "\r\n";
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        addEngineElements(group.element, engines);
    } else if (writerFormat == FormatCsv) {
        setEngineCells(group.firstColumn, ColumnsPerEngine, KindValueMinMax, engines);
    }
    return true;
}

bool XmlWriter::point_press(double *const engines[EngineCount], bool psi, const EngineGroup &group)
{
    return addEngineGroup(engines, psi ? toPSI : nullptr, psi ? "psi" : "kPa", group);
}

bool XmlWriter::point_temp(double *const engines[EngineCount], bool fahrenheit, const EngineGroup &group)
{
    return addEngineGroup(engines, fahrenheit ? toFahrenheit : nullptr, fahrenheit ? "F" : "C", group);
}

bool XmlWriter::AddPointBoost(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_press(engines, psi, Boost);
}

bool XmlWriter::AddPointCoolPressure(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_press(engines, psi, CoolantPressure);
}

bool XmlWriter::AddPointOilPressure(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_press(engines, psi, OilPressure);
}

bool XmlWriter::AddPointTransPressure(double *e1, double *e2, double *e3, double *e4, bool psi)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_press(engines, psi, TransmissionPressure);
}

bool XmlWriter::AddPointCoolTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_temp(engines, fahrenheit, CoolantTemperature);
}

bool XmlWriter::AddPointOilTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_temp(engines, fahrenheit, OilTemperature);
}

bool XmlWriter::AddPointExhaust(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_temp(engines, fahrenheit, ExhaustTemperature);
}

bool XmlWriter::AddPointTransTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit)
{
    double *const engines[EngineCount] = {e1, e2, e3, e4};
    return point_temp(engines, fahrenheit, TransmissionTemperature);
}
