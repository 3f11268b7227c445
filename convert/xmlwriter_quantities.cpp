// The vessel's quantities of a point: how each is shown, and the operations
// that hand it to the document's point format.

#include "csvcolumns.h"
#include "xmlwriter_pointformat.h"

using namespace pointformat;

namespace {

// Given as the id of each quantity except the two batteries; those share the name "BatteryVoltage"
// and are told apart only by the id element each carries.
constexpr char NoId[] = "";

// A Quantity holds a printf text, a value count, a name, an id and the CSV column it comes from.
// ThreeValues goes with texts that show value, min and max, and FiveValues with texts that add med
// and avg before min and max. In every entry here the count matches the number of conversions in
// the text.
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
// Same name as the engine battery below. The id element, 0 here and 1 there, is what separates the
// two in the output, and each reads its own column.
const XmlWriter::Quantity ServiceBattery{"Service battery %.2fV (min %.2f, max %.2f)\r\n", ThreeValues, "BatteryVoltage",
                                         "<nv:Id>0</nv:Id>", ColBattery1};
const XmlWriter::Quantity EngineBattery{"Engine battery %.2fV (min %.2f, max %.2f)\r\n", ThreeValues, "BatteryVoltage",
                                        "<nv:Id>1</nv:Id>", ColBattery2};
const XmlWriter::Quantity Rudder{"Rudder %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, "Rudder", NoId,
                                 ColRudder};
const XmlWriter::Quantity Rudder2{"Rudder2 %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, "Rudder2",
                                  NoId, ColRudder2};

// Temperatures carry no value count. Each text has the value, a %c after it, then min and max, and
// the Fahrenheit choice comes with each call below rather than being stored here.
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

// A tank's text and name each hold a %i for the tank number. It lists one column per tank, two
// here, and the index given to AddPointFuelTank and its kin goes on with them to tank().
const XmlWriter::Tank FuelTank{"Fuel tank #%i %.1f %% (min %.1f, max %.1f)", "FuelTank%i", {ColFuelTank1, ColFuelTank2}};
const XmlWriter::Tank FreshTank{"Fresh water tank #%i %.1f %% (min %.1f, max %.1f)", "FreshTank%i", {ColWaterTank1, ColWaterTank2}};
const XmlWriter::Tank BlackTank{"Black water tank #%i %.1f %% (min %.1f, max %.1f)", "BlackTank%i", {ColBlackTank1, ColBlackTank2}};

// Speeds hold only a name and a column; the unit comes with each call, from speedUnitOf on the
// caller's flags.
const XmlWriter::Speed SpeedThroughWater{"STW", ColStw};
const XmlWriter::Speed SpeedOverGround{"SOG", ColSog};

} // namespace

// Load cells lie in consecutive groups of LoadCellColumns columns, starting at ColLoadCells. Cell
// 0 starts at ColLoadCells, and cell 2 at ColLoadCells + 2 × LoadCellColumns.
int pointformat::loadCellColumn(int n)
{
    return ColLoadCells + LoadCellColumns * n;
}

// Builds one point format per output format, each bound to `writer`. The return after the switch
// serves a WriterFormat value outside the five cases and gives the base PointFormat.
std::unique_ptr<XmlWriter::PointFormat> XmlWriter::makePointFormat(XmlWriter &writer, WriterFormat format)
{
    switch (format) {
    case WriterFormat::Gpx11:
        return std::make_unique<NoteFormat>(writer);
    case WriterFormat::GpxExtended:
        return std::make_unique<ExtensionFormat>(writer);
    case WriterFormat::GpxGarminV3:
        return std::make_unique<GarminNoteFormat>(writer);
    case WriterFormat::GpxRaymarine:
        return std::make_unique<RaymarineNoteFormat>(writer);
    case WriterFormat::Csv:
        return std::make_unique<CsvFormat>(writer);
    }
    return std::make_unique<PointFormat>(writer);
}

// A null stat means the reading is absent, so nothing is written and true is returned. Otherwise
// the result is whether the point format took the values. Every single-quantity method below
// follows this pattern.
bool XmlWriter::AddPointHeading(double *stat)
{
    return !stat || point().values(Heading, stat);
}

bool XmlWriter::AddROT(double *stat)
{
    return !stat || point().values(RateOfTurn, stat);
}

bool XmlWriter::AddPointCOG(double *stat)
{
    return !stat || point().values(CourseOverGround, stat);
}

bool XmlWriter::AddPointYaw(double *stat)
{
    return !stat || point().values(Yaw, stat);
}

bool XmlWriter::AddPointRoll(double *stat)
{
    return !stat || point().values(Roll, stat);
}

bool XmlWriter::AddPointPitch(double *stat)
{
    return !stat || point().values(Pitch, stat);
}

bool XmlWriter::AddPointPressure(double *stat)
{
    return !stat || point().values(Pressure, stat);
}

bool XmlWriter::AddPointHumidityInside(double *stat)
{
    return !stat || point().values(HumidityInside, stat);
}

bool XmlWriter::AddPointHumidityOutside(double *stat)
{
    return !stat || point().values(HumidityOutside, stat);
}

bool XmlWriter::AddPointVoltage(double *stat)
{
    return !stat || point().values(ServiceBattery, stat);
}

bool XmlWriter::AddPointVoltage2(double *stat)
{
    return !stat || point().values(EngineBattery, stat);
}

// Either rudder may be null and is then skipped. When the first one fails, the short-circuit &&
// leaves the second unwritten and the result is false.
bool XmlWriter::AddRudders(double *first, double *second)
{
    return (!first || point().values(Rudder, first)) && (!second || point().values(Rudder2, second));
}

// Water temperature goes through waterTemperature(), while every other Temperature uses
// temperature().
bool XmlWriter::AddPointWaterTemp(double *stat, bool fahrenheit)
{
    return !stat || point().waterTemperature(WaterTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointAirTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(AirTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointInisdeTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(InsideTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointMainCabinTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(MainCabinTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointFridgeTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(FridgeTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointFreezerTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(FreezerTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointLiveWellTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(LiveWellTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointBiteWellTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(BiteWellTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointEngineRoomTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(EngineRoomTemp, stat, fahrenheit);
}

bool XmlWriter::AddPointHeatingTemp(double *stat, bool fahrenheit)
{
    return !stat || point().temperature(HeatingTemp, stat, fahrenheit);
}

// The flags become a unit through speedUnitOf before the call; STW and SOG share that conversion.
bool XmlWriter::AddPointSTW(double *stat, unsigned speedFlags)
{
    return !stat || point().speed(SpeedThroughWater, stat, speedUnitOf(speedFlags));
}

bool XmlWriter::AddPointSOG(double *stat, unsigned speedFlags)
{
    return !stat || point().speed(SpeedOverGround, stat, speedUnitOf(speedFlags));
}

// True wind is written only when both speed and direction are given. The angle may be null and is
// passed on as it is, and 'T' marks the wind as true.
bool XmlWriter::AddPointTrueWind(double *speed, double *direction, double *angle, unsigned speedFlags)
{
    return !speed || !direction || point().wind('T', speed, direction, angle, speedUnitOf(speedFlags));
}

// Apparent wind needs speed and angle. The angle goes in the place that true wind uses for
// direction, with null as the third value.
bool XmlWriter::AddPointApparentWind(double *speed, double *angle, unsigned speedFlags)
{
    return !speed || !angle || point().wind('A', speed, angle, nullptr, speedUnitOf(speedFlags));
}

bool XmlWriter::AddPointDepth(double *stat, bool feet)
{
    return !stat || point().depth(stat, feet);
}

// Log and trip are plain values with nothing to be absent, so the point format is always asked.
bool XmlWriter::AddPointLogTrip(double log, double trip, bool km)
{
    return point().logTrip(log, trip, km);
}

// Skipped only when both sides are absent; with one side given, the other goes on as null.
bool XmlWriter::AddTrim(double *port, double *starboard)
{
    return (!port && !starboard) || point().trim(port, starboard);
}

// A null level skips the tank. Otherwise the index, capacity and gallons choice go on with the
// tank's description.
bool XmlWriter::AddPointFuelTank(int index, double *level, int capacity, bool gallons)
{
    return !level || point().tank(FuelTank, index, level, capacity, gallons);
}

bool XmlWriter::AddPointFreshTank(int index, double *level, int capacity, bool gallons)
{
    return !level || point().tank(FreshTank, index, level, capacity, gallons);
}

bool XmlWriter::AddPointBlackTank(int index, double *level, int capacity, bool gallons)
{
    return !level || point().tank(BlackTank, index, level, capacity, gallons);
}

// Needs a positive count and both arrays; otherwise nothing is written and true is returned.
bool XmlWriter::AddAudio(int count, const quint32 *files, const quint16 *info)
{
    return count <= 0 || !files || !info || point().audio(count, files, info);
}

// Skipped unless both the presence flags and the values are given.
bool XmlWriter::AddDiverseYachts(const bool *present, double *values)
{
    return !present || !values || point().loadCells(present, values);
}
