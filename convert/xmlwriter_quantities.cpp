// The vessel's quantities of a point: notes, extension elements or cells.

#include "cformat.h"
#include "loadcells.h"
#include "statrecord.h"
#include "unitconversion.h"
#include "xmlwriter.h"

#include <cmath>

// A record shown with three values (at the point, min, max) or five (at the
// point, median, average, min, max).
struct XmlWriter::Quantity {
    const char *note;
    int values;
    const char *element;
    const char *idElement;
    int column;
};

struct XmlWriter::Temperature {
    const char *note;  // value, unit letter, min, max
    const char *element;
    int column;
};

struct XmlWriter::Tank {
    const char *note;     // tank number, value, min, max
    const char *element;  // with the tank number
    int column[2];
};

namespace {

constexpr int ThreeValues = 3;
constexpr int FiveValues = 5;
constexpr int KindValueMinMax = 3;
constexpr int KindAllFive = 5;
constexpr char NoId[] = "";

const XmlWriter::Quantity Heading{"Heading %.2f degrees (min %.2f, max %.2f)\r\n", ThreeValues, "Heading", NoId, ColHeading};
const XmlWriter::Quantity RateOfTurn{"Rate of turn %.1f deg/min (med %.1f, avg %.1f, min %.1f, max %.1f)\r\n", FiveValues,
                                     "ROT", NoId, ColRot};
const XmlWriter::Quantity CourseOverGround{"COG %.2f degrees (min %.2f, max %.2f)\r\n", ThreeValues, "COG", NoId, ColCog};
const XmlWriter::Quantity Yaw{"Yaw %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, "Yaw", NoId, ColYaw};
const XmlWriter::Quantity Pitch{"Pitch %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, "Pitch", NoId,
                                ColPitch};
const XmlWriter::Quantity Roll{"Roll %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, "Roll", NoId, ColRoll};
const XmlWriter::Quantity Pressure{"Pressure %.2f mbar (min %.2f, max %.2f)\r\n", ThreeValues, "Pressure", NoId, ColAtmPressure};
const XmlWriter::Quantity HumidityInside{"Humidity inside %.1f %% (min %.1f, max %.1f)\r\n", ThreeValues, "HumidityInside", NoId,
                                         ColHumidityInside};
const XmlWriter::Quantity HumidityOutside{"Humidity outside %.1f %% (min %.1f, max %.1f)\r\n", ThreeValues, "HumidityOutside",
                                          NoId, ColHumidityOutside};
const XmlWriter::Quantity ServiceBattery{"Service battery %.2fV (min %.2f, max %.2f)\r\n", ThreeValues, "BatteryVoltage",
                                         "<nv:Id>0</nv:Id>", ColBattery1};
const XmlWriter::Quantity EngineBattery{"Engine battery %.2fV (min %.2f, max %.2f)\r\n", ThreeValues, "BatteryVoltage",
                                        "<nv:Id>1</nv:Id>", ColBattery2};
const XmlWriter::Quantity Rudder{"Rudder %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, "Rudder", NoId,
                                 ColRudder};
const XmlWriter::Quantity Rudder2{"Rudder2 %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, "Rudder2",
                                  NoId, ColRudder2};

const XmlWriter::Temperature WaterTemp{"Water temperature: %.2f %c (min %.2f, max %.2f)\r\n", "WaterTemp", ColWaterTemp};
const XmlWriter::Temperature AirTemp{"Air temperature %.2f %c (min %.2f, max %.2f)\r\n", "AirTemp", ColAirTemp};
const XmlWriter::Temperature InsideTemp{"Inside temperature: %.2f %c (min %.2f, max %.2f)\r\n", "InsideTemp", ColInsideAirTemp};
const XmlWriter::Temperature MainCabinTemp{"Main Cabin temp.: %.2f %c (min %.2f, max %.2f)\r\n", "MainCabinTemp",
                                           ColMainCabinTemp};
const XmlWriter::Temperature FridgeTemp{"Fridge temperature: %.2f %c (min %.2f, max %.2f)\r\n", "FridgeTemp", ColFridgeTemp};
const XmlWriter::Temperature FreezerTemp{"Freezer temperature: %.2f %c (min %.2f, max %.2f)\r\n", "FreezerTemp",
                                         ColFreezerTemp};
const XmlWriter::Temperature LiveWellTemp{"Live Well temp.: %.2f %c (min %.2f, max %.2f)\r\n", "LiveWellTemp", ColLiveWellTemp};
const XmlWriter::Temperature BiteWellTemp{"Bite Well temp.: %.2f %c (min %.2f, max %.2f)\r\n", "BiteWellTemp", ColBiteWellTemp};
const XmlWriter::Temperature EngineRoomTemp{"Engine Room temp.: %.2f %c (min %.2f, max %.2f)\r\n", "EngineRoomTemp",
                                            ColEngineRoomTemp};
const XmlWriter::Temperature HeatingTemp{"Heating System temp.: %.2f %c (min %.2f, max %.2f)\r\n", "HeatingTemp",
                                         ColHeatingSystemTemp};

const XmlWriter::Tank FuelTank{"Fuel tank #%i %.1f %% (min %.1f, max %.1f)", "FuelTank%i", {ColFuelTank1, ColFuelTank2}};
const XmlWriter::Tank FreshTank{"Fresh water tank #%i %.1f %% (min %.1f, max %.1f)", "FreshTank%i", {ColWaterTank1, ColWaterTank2}};
const XmlWriter::Tank BlackTank{"Black water tank #%i %.1f %% (min %.1f, max %.1f)", "BlackTank%i", {ColBlackTank1, ColBlackTank2}};

// Audio notes: the length in seconds and the finished flag of the information word.
constexpr quint16 AudioLengthMask = 0x7FFF;
constexpr quint16 AudioFinishedBit = 0x8000;
constexpr int AudioNotesListed = 20;
constexpr int AudioCellsListed = 10;

constexpr int LoadCellColumns = 3;  // N, N(min), N(max)

void appendValues(QByteArray &out, const char *format, int values, const double *stat)
{
    if (values == FiveValues)
        appendFormat(out, format, stat[StatAtPoint], stat[StatMedian], stat[StatAverage], stat[StatMin], stat[StatMax]);
    else
        appendFormat(out, format, stat[StatAtPoint], stat[StatMin], stat[StatMax]);
}

char temperatureLetter(bool fahrenheit)
{
    return fahrenheit ? 'F' : 'C';
}

} // namespace

bool XmlWriter::notesFormat() const
{
    return writerFormat == FormatGpx11 || writerFormat == FormatGpxGarminV3 || writerFormat == FormatGpxRaymarine;
}

void XmlWriter::getValuesString(QByteArray &out, const char *name, const double *stat, const char *idElement)
{
    appendFormat(out, "<nv:%s>%s<nv:Value>%.2f</nv:Value><nv:Min>%.2f</nv:Min><nv:Max>%.2f</nv:Max></nv:%s>", name,
                 idElement, stat[StatAtPoint], stat[StatMin], stat[StatMax], name);
}

bool XmlWriter::addQuantity(const Quantity &quantity, double *stat)
{
    if (!stat)
        return true;
    QByteArray &text = newText();
    if (notesFormat()) {
        appendValues(text, quantity.note, quantity.values, stat);
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        getValuesString(text, quantity.element, stat, quantity.idElement);
        addExtension(text);
    } else if (writerFormat == FormatCsv) {
        setTable(cellOf(quantity.column), stat, quantity.values == FiveValues ? KindAllFive : KindValueMinMax);
    }
    return true;
}

bool XmlWriter::AddPointHeading(double *stat)
{
    return addQuantity(Heading, stat);
}

bool XmlWriter::AddROT(double *stat)
{
    return addQuantity(RateOfTurn, stat);
}

bool XmlWriter::AddPointCOG(double *stat)
{
    return addQuantity(CourseOverGround, stat);
}

bool XmlWriter::AddPointYaw(double *stat)
{
    return addQuantity(Yaw, stat);
}

bool XmlWriter::AddPointRoll(double *stat)
{
    return addQuantity(Roll, stat);
}

bool XmlWriter::AddPointPitch(double *stat)
{
    return addQuantity(Pitch, stat);
}

bool XmlWriter::AddPointPressure(double *stat)
{
    return addQuantity(Pressure, stat);
}

bool XmlWriter::AddPointHumidityInside(double *stat)
{
    return addQuantity(HumidityInside, stat);
}

bool XmlWriter::AddPointHumidityOutside(double *stat)
{
    return addQuantity(HumidityOutside, stat);
}

bool XmlWriter::AddPointVoltage(double *stat)
{
    return addQuantity(ServiceBattery, stat);
}

bool XmlWriter::AddPointVoltage2(double *stat)
{
    return addQuantity(EngineBattery, stat);
}

bool XmlWriter::AddRudders(double *first, double *second)
{
    addQuantity(Rudder, first);
    return addQuantity(Rudder2, second);
}

bool XmlWriter::addTemperature(const Temperature &quantity, double *stat, bool fahrenheit)
{
    if (!stat)
        return true;
    QByteArray &text = newText();
    if (notesFormat()) {
        if (fahrenheit)
            toFahrenheit(stat, StatSlotsPlain);
        appendFormat(text, quantity.note, stat[StatAtPoint], temperatureLetter(fahrenheit), stat[StatMin], stat[StatMax]);
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        getValuesString(text, quantity.element, stat, NoId);
        addExtension(text);
    } else if (writerFormat == FormatCsv) {
        if (fahrenheit)
            toFahrenheit(stat, StatSlotsPlain);
        setTable(cellOf(quantity.column), stat, KindValueMinMax);
    }
    return true;
}

bool XmlWriter::AddPointWaterTemp(double *stat, bool fahrenheit)
{
    if (!stat)
        return true;
    // Chart plotters read the water temperature from their own elements, in °C or kelvin.
    if (writerFormat == FormatGpxGarminV3) {
        const double celsius = stat[StatAtPoint];
        appendFormat(trkExt, "<gpxx:TrackPointExtension><gpxx:Temperature>%.3f</gpxx:Temperature></gpxx:TrackPointExtension>",
                     celsius);
        if (waypointMode)
            appendFormat(wptExt, "<gpxx:WaypointExtension><gpxx:Temperature>%.3f</gpxx:Temperature></gpxx:WaypointExtension>",
                         celsius);
        return true;
    }
    if (writerFormat == FormatGpxRaymarine) {
        addExtensionFormat("<raymarine:WaterTemp>%.2f</raymarine:WaterTemp>", stat[StatAtPoint] + KelvinAtZeroCelsius);
        return true;
    }
    return addTemperature(WaterTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointAirTemp(double *stat, bool fahrenheit)
{
    return addTemperature(AirTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointInisdeTemp(double *stat, bool fahrenheit)
{
    return addTemperature(InsideTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointMainCabinTemp(double *stat, bool fahrenheit)
{
    return addTemperature(MainCabinTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointFridgeTemp(double *stat, bool fahrenheit)
{
    return addTemperature(FridgeTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointFreezerTemp(double *stat, bool fahrenheit)
{
    return addTemperature(FreezerTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointLiveWellTemp(double *stat, bool fahrenheit)
{
    return addTemperature(LiveWellTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointBiteWellTemp(double *stat, bool fahrenheit)
{
    return addTemperature(BiteWellTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointEngineRoomTemp(double *stat, bool fahrenheit)
{
    return addTemperature(EngineRoomTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointHeatingTemp(double *stat, bool fahrenheit)
{
    return addTemperature(HeatingTemp, stat, fahrenheit);
}

bool XmlWriter::addSpeed(const char *name, int column, double *stat, unsigned speedFlags)
{
    if (!stat)
        return true;
    const SpeedUnit unit = speedUnitOf(speedFlags);
    if (notesFormat()) {
        toSpeedUnit(stat, StatSlotsPlain, unit);
        addNoteFormat("%s %.2f %s (min %.2f, max %.2f)\r\n", name, stat[StatAtPoint], speedUnitText(unit), stat[StatMin],
                           stat[StatMax]);
    } else if (writerFormat == FormatGpxExtended) {
        QByteArray &text = newText();
        getValuesString(text, name, stat, NoId);
        addExtension(text);
    } else if (writerFormat == FormatCsv) {
        toSpeedUnit(stat, StatSlotsPlain, unit);
        setTable(cellOf(column), stat, KindValueMinMax);
    }
    return true;
}

bool XmlWriter::AddPointSTW(double *stat, unsigned speedFlags)
{
    return addSpeed("STW", ColStw, stat, speedFlags);
}

bool XmlWriter::AddPointSOG(double *stat, unsigned speedFlags)
{
    return addSpeed("SOG", ColSog, stat, speedFlags);
}

bool XmlWriter::AddPointTrueWind(double *speed, double *direction, double *angle, unsigned speedFlags)
{
    return addPointWind('T', speed, direction, angle, speedFlags);
}

bool XmlWriter::AddPointApparentWind(double *speed, double *angle, unsigned speedFlags)
{
    return addPointWind('A', speed, angle, nullptr, speedFlags);
}

bool XmlWriter::addPointWind(char kind, double *speed, double *second, double *angle, unsigned speedFlags)
{
    if (!speed || !second)
        return true;
    const bool trueWind = kind == 'T';
    const char secondLetter = trueWind ? 'D' : 'A';
    if (!trueWind)
        angle = nullptr;
    const SpeedUnit unit = speedUnitOf(speedFlags);
    if (notesFormat()) {
        toSpeedUnit(speed, StatSlotsMedian, unit);
        QByteArray &text = newText();
        appendFormat(text, "%cWS %.2f %s (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", kind, speed[StatAtPoint],
                     speedUnitText(unit), speed[StatMedian], speed[StatAverage], speed[StatMin], speed[StatMax]);
        appendFormat(text, "%cW%c %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", kind, secondLetter,
                     second[StatAtPoint], second[StatMedian], second[StatAverage], second[StatMin], second[StatMax]);
        if (angle)
            appendValues(text, "TWA %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, angle);
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        QByteArray &text = newText();
        const char speedName[] = {kind, 'W', 'S', '\0'};
        const char secondName[] = {kind, 'W', secondLetter, '\0'};
        getValuesString(text, speedName, speed, NoId);
        getValuesString(text, secondName, second, NoId);
        if (angle)
            getValuesString(text, "TWA", angle, NoId);
        addExtension(text);
    } else if (writerFormat == FormatCsv) {
        toSpeedUnit(speed, StatSlotsMedian, unit);
        setTable(cellOf(trueWind ? ColTws : ColAws), speed, KindAllFive);
        setTable(cellOf(trueWind ? ColTwd : ColAwa), second, KindAllFive);
        if (angle)
            setTable(cellOf(ColTwa), angle, KindAllFive);
    }
    return true;
}

bool XmlWriter::AddPointDepth(double *stat, bool feet)
{
    if (!stat)
        return true;
    switch (writerFormat) {
    case FormatGpx11: {
        const double factor = feet ? FeetPerMetre : 1;
        addNoteFormat(feet ? "Depth: %.2f ft (min %.2f, max %.2f)\r\n" : "Depth: %.2f meters (min %.2f, max %.2f)\r\n",
                           stat[StatAtPoint] * factor, stat[StatMin] * factor, stat[StatMax] * factor);
        // Depth as a negative elevation. The negated value is printed, so that a
        // transducer offset above the surface gives a positive one; a depth that
        // is not a number has no elevation at all.
        pointEle.resize(0);
        if (std::isfinite(stat[StatAtPoint]))
            appendFormat(pointEle, "<ele>%.2f</ele>\r\n", -stat[StatAtPoint]);
        break;
    }
    case FormatGpxExtended: {
        QByteArray &text = newText();
        getValuesString(text, "Depth", stat, NoId);
        addExtension(text);
        break;
    }
    case FormatGpxGarminV3:
        appendFormat(trkExt, "<gpxx:TrackPointExtension><gpxx:Depth>%.3f</gpxx:Depth></gpxx:TrackPointExtension>",
                     stat[StatAtPoint]);
        if (waypointMode)
            appendFormat(wptExt, "<gpxx:WaypointExtension><gpxx:Depth>%.3f</gpxx:Depth></gpxx:WaypointExtension>",
                         stat[StatAtPoint]);
        break;
    case FormatGpxRaymarine:
        addExtensionFormat("<raymarine:WaterDepth>%.2f</raymarine:WaterDepth>", stat[StatAtPoint]);
        break;
    case FormatCsv:
        if (feet)
            toFeets(stat, StatSlotsPlain);
        setTable(cellOf(ColDepth), stat, KindValueMinMax);
        break;
    default:
        break;
    }
    return true;
}

bool XmlWriter::AddPointLogTrip(double log, double trip, bool km)
{
    if (notesFormat()) {
        if (km)
            addNoteFormat("Log %.2f km\r\nTrip %.2f km\r\n", log * KmPerNauticalMile, trip * KmPerNauticalMile);
        else
            addNoteFormat("Log %.2f nm\r\nTrip %.2f nm\n", log, trip);
    } else if (writerFormat == FormatGpxExtended) {
        addExtensionFormat("<nv:Log>%.2f</nv:Log><nv:Trip>%.2f</nv:Trip>\r\n", log, trip);
    } else if (writerFormat == FormatCsv) {
        const double factor = km ? KmPerNauticalMile : 1;
        cells[cellOf(ColLog)] = log * factor;
        cells[cellOf(ColTrip)] = trip * factor;
    }
    return true;
}

bool XmlWriter::AddTrim(double *port, double *starboard)
{
    if (!port && !starboard)
        return true;
    if (notesFormat()) {
        QByteArray &text = newText();
        text += "Trim tabs: ";
        if (port)
            appendValues(text, "%.1f %% (min %.1f, max %.1f)", ThreeValues, port);
        if (port && starboard)
            text += ", ";
        if (starboard)
            appendValues(text, "%.1f %% (min %.1f, max %.1f)", ThreeValues, starboard);
        text += "\r\n";
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        QByteArray &text = newText();
        if (port)
            getValuesString(text, "TrimTabPort", port, NoId);
        if (starboard)
            getValuesString(text, "TrimTabStbd", starboard, NoId);
        addExtension(text);
    } else if (writerFormat == FormatCsv) {
        if (port)
            setTable(cellOf(ColTrimTabPort), port, KindValueMinMax);
        if (starboard)
            setTable(cellOf(ColTrimTabStbd), starboard, KindValueMinMax);
    }
    return true;
}

bool XmlWriter::addTank(const Tank &tank, int index, double *level, int capacity, bool gallons)
{
    if (!level)
        return true;
    const int number = index + 1;
    if (notesFormat()) {
        QByteArray &text = newText();
        appendFormat(text, tank.note, number, level[StatAtPoint], level[StatMin], level[StatMax]);
        if (capacity > 0 && gallons)
            appendFormat(text, ". Tank size %i US gallons.\r\n", toGallonInt(capacity));
        else if (capacity > 0)
            appendFormat(text, ". Tank size %i liters.\r\n", capacity);
        else
            text += "\r\n";
        addNote(text);
    } else if (writerFormat == FormatGpxExtended) {
        QByteArray &text = newText();
        getValuesString(text, formatText(tank.element, number).constData(), level, NoId);
        addExtension(text);
    } else if (writerFormat == FormatCsv) {
        setTable(cellOf(tank.column[index == 0 ? 0 : 1]), level, KindValueMinMax);
    }
    return true;
}

bool XmlWriter::AddPointFuelTank(int index, double *level, int capacity, bool gallons)
{
    return addTank(FuelTank, index, level, capacity, gallons);
}

bool XmlWriter::AddPointFreshTank(int index, double *level, int capacity, bool gallons)
{
    return addTank(FreshTank, index, level, capacity, gallons);
}

bool XmlWriter::AddPointBlackTank(int index, double *level, int capacity, bool gallons)
{
    return addTank(BlackTank, index, level, capacity, gallons);
}

bool XmlWriter::AddAudio(int count, const quint32 *files, const quint16 *info)
{
    if (count <= 0 || !files || !info)
        return true;
    // Not the shared buffer: the notes below are built in that one.
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const int file = int(files[i]);
        const int length = info[i] & AudioLengthMask;
        const bool finished = info[i] & AudioFinishedBit;
        const int minutes = length / 60;
        const int seconds = length % 60;
        if (notesFormat()) {
            if (i < AudioNotesListed)
                addNoteFormat("File %08i.WAV %02d:%02d%s\r\n", file, minutes, seconds, finished ? " Finished" : "");
            else if (i == AudioNotesListed)
                addNoteFormat("...and %i audio file(s) more", count - AudioNotesListed);
        } else if (writerFormat == FormatGpxExtended) {
            appendFormat(text, "<nv:Audio><nv:File>%08i.WAV</nv:File><nv:Length>%02i:%02i</nv:Length>"
                               "<nv:Finished>%s</nv:Finished></nv:Audio>",
                         file, minutes, seconds, finished ? "True" : "False");
        } else if (writerFormat == FormatCsv) {
            cells[cellOf(ColAudio)] = i;
            if (i < AudioCellsListed) {
                if (!csvAudio.isEmpty())
                    csvAudio += " / ";
                appendFormat(csvAudio, "%08i.WAV %02d:%02d%s", file, minutes, seconds, finished ? " Finished" : "");
            } else if (i == AudioCellsListed) {
                appendFormat(csvAudio, " / and %i file(s) more", count - AudioCellsListed);
            }
        }
    }
    if (!text.isEmpty())
        addExtension(text);
    return true;
}

bool XmlWriter::AddDiverseYachts(const bool *present, double *values)
{
    if (!present || !values)
        return true;
    for (int n = 0; n < LoadCellCount; ++n) {
        if (!present[n])
            continue;
        const double *stat = values + n * StatSlotsPlain;
        // The table's name of a load cell has no blanks, so it makes an element name too.
        const int column = ColLoadCells + LoadCellColumns * n;
        if (notesFormat()) {
            addNoteFormat("DY %s load %.2f kg (min %.2f, max %.2f)\r\n", dy_names[n], stat[StatAtPoint], stat[StatMin],
                               stat[StatMax]);
        } else if (writerFormat == FormatGpxExtended) {
            QByteArray &text = newText();
            getValuesString(text, (QByteArray("DY_") + CsvColumnNames[column - 1]).constData(), stat, NoId);
            addExtension(text);
        } else if (writerFormat == FormatCsv) {
            setTable(cellOf(column), stat, KindValueMinMax);
        }
    }
    return true;
}
