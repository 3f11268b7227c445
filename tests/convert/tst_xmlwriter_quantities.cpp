/*
 * Drives each XmlWriter quantity call on a single point and checks what each format makes of it.
 * The outputs are a cmt note in GPX 1.1, nv elements in the extended flavour, flavour-specific
 * elements or notes in the two vendor flavours, and named columns in CSV. rows() lists the
 * expected texts compactly, quantity_data expands them per format, and parseRecords and parseInts
 * turn them into arguments for the writer call that operations() picks by name. quantity also
 * checks whether the writer converted the caller's record in place. Every GPX file written is kept
 * and validated together by the last slot, which must run after the others.
 */
#include "csvcolumns.h"
#include "externalcheck.h"
#include "optionmask.h"
#include "statrecord.h"
#include "writertest.h"
#include "xmlwriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

using Record = std::array<double, StatSlotsMedian>;
using Records = std::vector<double *>;
using Operation = std::function<bool(XmlWriter &, Records &, uint units, const QVector<int> &ints)>;

// Speed unit bits: knots, mph, or neither for metres per second. A row with both bits set expects
// knots.
constexpr uint Knots = OptKnots;
constexpr uint Mph = OptMph;
constexpr uint MetresPerSecond = 0;
// Formats with text notes; a row for them runs in each.
constexpr int NoteFormats = -1;

// Maps each op name to a lambda that spreads the records, unit value and integers onto one writer
// call; the table is built once, on first use. Records hold pointers, null for '-' rows, and
// quantity pads them to at least four, so r[1] to r[3] may be read by the engine calls.
const std::map<QString, Operation> &operations()
{
    // Heading and similar calls ignore the units. LogTrip passes the first record's first two
    // slots as plain log and trip numbers, and the tank calls take i[0] as tank index and i[1] as
    // capacity.
    static const std::map<QString, Operation> table = {
        {"TrueWind", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointTrueWind(r[0], r[1], r[2], u); }},
        {"ApparentWind", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointApparentWind(r[0], r[1], u); }},
        {"STW", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointSTW(r[0], u); }},
        {"SOG", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointSOG(r[0], u); }},
        {"Heading", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointHeading(r[0]); }},
        {"ROT", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddROT(r[0]); }},
        {"COG", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointCOG(r[0]); }},
        {"Yaw", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointYaw(r[0]); }},
        {"Pitch", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointPitch(r[0]); }},
        {"Roll", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointRoll(r[0]); }},
        {"Pressure", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointPressure(r[0]); }},
        {"HumidityInside", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointHumidityInside(r[0]); }},
        {"HumidityOutside", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointHumidityOutside(r[0]); }},
        {"Voltage", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointVoltage(r[0]); }},
        {"Voltage2", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointVoltage2(r[0]); }},
        {"Depth", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointDepth(r[0], u); }},
        {"WaterTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointWaterTemp(r[0], u); }},
        {"AirTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointAirTemp(r[0], u); }},
        {"InsideTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointInisdeTemp(r[0], u); }},
        {"MainCabinTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointMainCabinTemp(r[0], u); }},
        {"FridgeTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointFridgeTemp(r[0], u); }},
        {"FreezerTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointFreezerTemp(r[0], u); }},
        {"LiveWellTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointLiveWellTemp(r[0], u); }},
        {"BiteWellTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointBiteWellTemp(r[0], u); }},
        {"EngineRoomTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointEngineRoomTemp(r[0], u); }},
        {"HeatingTemp", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointHeatingTemp(r[0], u); }},
        {"Rudders", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddRudders(r[0], r[1]); }},
        {"Trim", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddTrim(r[0], r[1]); }},
        {"LogTrip", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointLogTrip(r[0][0], r[0][1], u); }},
        {"FuelTank", [](XmlWriter &w, Records &r, uint u, auto &i) { return w.AddPointFuelTank(i[0], r[0], i[1], u); }},
        {"FreshTank", [](XmlWriter &w, Records &r, uint u, auto &i) { return w.AddPointFreshTank(i[0], r[0], i[1], u); }},
        {"BlackTank", [](XmlWriter &w, Records &r, uint u, auto &i) { return w.AddPointBlackTank(i[0], r[0], i[1], u); }},
        {"Audio",
         [](XmlWriter &w, Records &, uint, auto &i) {
             // Note n is file n + 1 of n + 1 seconds; the first is 65 s long and finished.
             std::vector<quint32> files;
             std::vector<quint16> info;
             // i[0] is the file count from the row's ints.
             for (int n = 0; n < i[0]; ++n) {
                 files.push_back(quint32(n + 1));
                 // Only the first entry has 0x8000 set, the one expected as Finished. The others
                 // hold just their length, n + 1.
                 info.push_back(quint16(n == 0 ? 0x8000 | 65 : n + 1));
             }
             // The count and both arrays have i[0] entries.
             return w.AddAudio(i[0], files.data(), info.data());
         }},
        {"LoadCells",
         [](XmlWriter &w, Records &r, uint, auto &cellsGiven) {
             // The ints give, for each record k, the load cell it belongs to. So "49 0 2" puts
             // record 0 in cell 49, record 1 in cell 0 and record 2 in cell 2. Indices must stay
             // below 50.
             bool present[50] = {};
             // Cells are laid out StatSlotsPlain values apart, and only the first StatSlotsPlain
             // slots of a record are copied. Cells not given stay zero and unmarked.
             double values[50 * StatSlotsPlain] = {};
             for (int k = 0; k < cellsGiven.size(); ++k) {
                 present[cellsGiven[k]] = true;
                 // r[k] must be non-null: load cell rows never give '-'.
                 std::copy(r[k], r[k] + StatSlotsPlain, values + cellsGiven[k] * StatSlotsPlain);
             }
             return w.AddDiverseYachts(present, values);
         }},
        {"Engine", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointEngine(r[0], r[1], r[2], r[3]); }},
        {"EngineHours", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointEngineHours(r[0], r[1], r[2], r[3]); }},
        {"FuelRate", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointFuelRate(r[0], r[1], r[2], r[3], u); }},
        {"EngLoad", [](XmlWriter &w, Records &r, uint, auto &) { return w.AddPointEngLoad(r[0], r[1], r[2], r[3]); }},
        {"Boost", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointBoost(r[0], r[1], r[2], r[3], u); }},
        {"CoolPressure", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointCoolPressure(r[0], r[1], r[2], r[3], u); }},
        {"OilPressure", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointOilPressure(r[0], r[1], r[2], r[3], u); }},
        {"TransPressure", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointTransPressure(r[0], r[1], r[2], r[3], u); }},
        {"CoolTemperature", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointCoolTemperature(r[0], r[1], r[2], r[3], u); }},
        {"OilTemperature", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointOilTemperature(r[0], r[1], r[2], r[3], u); }},
        {"Exhaust", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointExhaust(r[0], r[1], r[2], r[3], u); }},
        {"TransTemperature", [](XmlWriter &w, Records &r, uint u, auto &) { return w.AddPointTransTemperature(r[0], r[1], r[2], r[3], u); }},
    };
    return table;
}

// "min max last at [average median] | ... | -" with "-" for a null record.
std::vector<Record> parseRecords(const QString &text, std::vector<bool> &given)
{
    std::vector<Record> records;
    given.clear();
    // An empty text yields no records, so calls such as Audio get only null pointers.
    for (const QString &part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        Record r;
        // Slots that a part leaves out stay NaN, so a four-number record has NaN average and
        // median.
        r.fill(std::nan(""));
        const QStringList numbers = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only a lone "-" marks a null record; quantity passes nullptr for it.
        given.push_back(numbers != QStringList{QStringLiteral("-")});
        for (int i = 0; given.back() && i < numbers.size() && i < StatSlotsMedian; ++i)
            r[size_t(i)] = numbers[i] == QLatin1String("nan") ? std::nan("") : numbers[i].toDouble();
        records.push_back(r);
    }
    return records;
}

// Reads space-separated integers, e.g. "0 200" for tank index and capacity; a word toInt cannot
// read becomes 0.
QVector<int> parseInts(const QString &text)
{
    QVector<int> ints;
    for (const QString &n : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ints << n.toInt();
    return ints;
}

// One expected outcome of one writer call. records and ints feed parseRecords and parseInts; note,
// ext, ele and cells are the expected text in each output place, empty where the point must lack
// it.
struct Row {
    const char *name;
    const char *op;
    // A single format, or NoteFormats for all three formats that write notes.
    int format;
    // Passed unchanged as the call's unit argument. Speed calls read Knots and Mph bits; elsewhere
    // its meaning depends on the call, e.g. 1 is feet for Depth but km for LogTrip.
    uint units;
    const char *records;
    const char *ints;
    QByteArray note;   // the cmt element's text
    QByteArray ext;    // the extensions element's text
    // The elevation line before the time, which GPX 1.1 writes for depth.
    QByteArray ele;
    const char *cells;  // "Name=text;..." in column order
    const char *after;  // first record's first four slots after the call, or empty
};

// Builds an expected nv element: optional id first, then Value, Min and Max. element("Engine",
// "1000.50", "800.00", "1200.00", "<nv:Id>0</nv:Id>") gives
// <nv:Engine><nv:Id>0</nv:Id><nv:Value>1000.50</nv:Value>, then Min and Max, then the closing tag.
QByteArray element(const char *name, const char *value, const char *min, const char *max, const char *id = "")
{
    return QByteArray("<nv:") + name + ">" + id + "<nv:Value>" + value + "</nv:Value><nv:Min>" + min + "</nv:Min><nv:Max>"
           + max + "</nv:Max></nv:" + name + ">";
}

// Builds the expected audio text for the first min(count, listed) files. With a line end, each
// entry reads "File 00000002.WAV 00:02" followed by that line end. With an empty line end, the
// prefix goes and entries are joined by " / ". The first file always reads "01:05 Finished",
// matching the Audio op.
QByteArray audioNotes(int count, int listed, const char *lineEnd)
{
    QByteArray text;
    for (int n = 0; n < count && n < listed; ++n) {
        if (lineEnd[0] == 0 && n)
            text += " / ";
        // mid(5) of the five-character "File " is empty, which drops the prefix when lineEnd is
        // empty.
        text += QByteArray("File ").mid(lineEnd[0] ? 0 : 5) + QByteArray::number(n + 1).rightJustified(8, '0') + ".WAV "
                + (n == 0 ? QByteArray("01:05 Finished") : "00:" + QByteArray::number(n + 1).rightJustified(2, '0'))
                + lineEnd;
    }
    return text;
}

// Builds one nv:Audio per file with no cap on the count. Only the first has Finished set to True.
QByteArray audioElements(int count)
{
    QByteArray text;
    for (int n = 0; n < count; ++n)
        text += "<nv:Audio><nv:File>" + QByteArray::number(n + 1).rightJustified(8, '0') + ".WAV</nv:File><nv:Length>"
                + (n == 0 ? QByteArray("01:05") : "00:" + QByteArray::number(n + 1).rightJustified(2, '0'))
                + "</nv:Length><nv:Finished>" + (n == 0 ? "True" : "False") + "</nv:Finished></nv:Audio>";
    return text;
}

// These records are in min max last at order, and notes show slot 3. So Depth3 gives 3.00 with min
// 2.50 and max 3.50.
const char *const Depth3 = "2.5 3.5 3.2 3";
// 20 °C at the point, which is 68 °F.
const char *const Water20 = "19 21 20.5 20";
// 1 m/s at the point, which is 1.94 knots or 2.24 mph.
const char *const Speed1 = "0.5 2 1.5 1";
// Six slots, so average and median are set as well. The point value 1000.5 prints as 1000 in the
// rpm note.
const char *const Engine1 = "800 1200 1100 1000.5 1000 1000";

// Rows that set after expect the first record converted in place: speeds to knots in notes and
// CSV, temperatures to °F in GPX 1.1 notes and CSV, depth to feet only in CSV, and engine minutes
// to hours in notes and CSV. Element rows expect the record untouched. The list ends with four
// generated rows for each of nine temperatures.
std::vector<Row> rows()
{
    // Shared by the first true-wind row, whose three records are speed, direction and angle.
    const QByteArray twaNote = "TWA 32.00 degrees (med 34.00, avg 35.00, min 30.00, max 40.00)\r\n";
    // Worked numbers behind the rows: 1 m/s is 1.94384 knots and 2.23694 mph. 3 m is 9.84 ft and
    // gives <ele>-3.00</ele>. 20 °C is 68 °F and 293.15 in the FormatGpxRaymarine element. 600
    // minutes are 10.0 engine hours. 10 L/h is 2.64172 US gal/h. 100 kPa is 14.50 psi. 10 nautical
    // miles are 18.52 km. A 200-litre tank is 53 US gallons.
    std::vector<Row> r = {
        // Speeds: knots win over mph; elements stay in m/s.
        {"STW knots", "STW", NoteFormats, Knots | Mph, Speed1, "", "STW 1.94 knots (min 0.97, max 3.89)\r\n", "", "", "", "0.97192 3.88769 2.91576 1.94384"},
        {"STW mph", "STW", NoteFormats, Mph, Speed1, "", "STW 2.24 mph (min 1.12, max 4.47)\r\n", "", "", "", ""},
        {"STW m/s", "STW", NoteFormats, MetresPerSecond, Speed1, "", "STW 1.00 m/s (min 0.50, max 2.00)\r\n", "", "", "", "0.5 2 1.5 1"},
        {"STW element", "STW", FormatGpxExtended, Knots, Speed1, "", "", element("STW", "1.00", "0.50", "2.00"), "", "", "0.5 2 1.5 1"},
        {"STW cells knots", "STW", FormatCsv, Knots, Speed1, "", "", "", "", "STW=1.94384;STW(min)=0.97192;STW(max)=3.88769", "0.97192 3.88769 2.91576 1.94384"},
        {"SOG mph", "SOG", NoteFormats, Mph, Speed1, "", "SOG 2.24 mph (min 1.12, max 4.47)\r\n", "", "", "", ""},
        {"SOG element", "SOG", FormatGpxExtended, Mph, Speed1, "", "", element("SOG", "1.00", "0.50", "2.00"), "", "", ""},
        {"SOG cells m/s", "SOG", FormatCsv, MetresPerSecond, Speed1, "", "", "", "", "SOG=1.00000;SOG(min)=0.50000;SOG(max)=2.00000", ""},

        // Wind.
        {"true wind knots", "TrueWind", NoteFormats, Knots, "4 6 5 5 5 5.5 | 350 10 5 355 0.5 357.5 | 30 40 35 32 35 34", "",
         "TWS 9.72 knots (med 10.69, avg 9.72, min 7.78, max 11.66)\r\n"
         "TWD 355.00 degrees (med 357.50, avg 0.50, min 350.00, max 10.00)\r\n" + twaNote, "", "", "", ""},
        {"true wind without angle", "TrueWind", FormatGpx11, MetresPerSecond, "4 6 5 5 5 5.5 | 350 10 5 355 0.5 357.5 | -", "",
         "TWS 5.00 m/s (med 5.50, avg 5.00, min 4.00, max 6.00)\r\n"
         "TWD 355.00 degrees (med 357.50, avg 0.50, min 350.00, max 10.00)\r\n", "", "", "", ""},
        {"true wind elements", "TrueWind", FormatGpxExtended, Knots, "4 6 5 5 5 5.5 | 350 10 5 355 0.5 357.5 | 30 40 35 32 35 34", "",
         "", element("TWS", "5.00", "4.00", "6.00") + element("TWD", "355.00", "350.00", "10.00") + element("TWA", "32.00", "30.00", "40.00"),
         "", "", "4 6 5 5"},
        {"true wind cells knots", "TrueWind", FormatCsv, Knots, "4 6 5 5 5 5.5 | 350 10 5 355 0.5 357.5 | 30 40 35 32 35 34", "",
         "", "", "",
         "TWS=9.71922;TWS(med)=10.69114;TWS(avg)=9.71922;TWS(min)=7.77538;TWS(max)=11.66307;"
         "TWD=355.00000;TWD(med)=357.50000;TWD(avg)=0.50000;TWD(min)=350.00000;TWD(max)=10.00000;"
         "TWA=32.00000;TWA(med)=34.00000;TWA(avg)=35.00000;TWA(min)=30.00000;TWA(max)=40.00000", ""},
        {"apparent wind mph", "ApparentWind", NoteFormats, Mph, "4 6 5 5 5 5.5 | 30 40 35 32 35 34", "",
         "AWS 11.18 mph (med 12.30, avg 11.18, min 8.95, max 13.42)\r\n"
         "AWA 32.00 degrees (med 34.00, avg 35.00, min 30.00, max 40.00)\r\n", "", "", "", ""},
        {"apparent wind elements", "ApparentWind", FormatGpxExtended, Mph, "4 6 5 5 5 5.5 | 30 40 35 32 35 34", "", "",
         element("AWS", "5.00", "4.00", "6.00") + element("AWA", "32.00", "30.00", "40.00"), "", "", ""},
        {"apparent wind cells", "ApparentWind", FormatCsv, MetresPerSecond, "4 6 5 5 5 5.5 | 30 40 35 32 35 34", "", "", "", "",
         "AWS=5.00000;AWS(med)=5.50000;AWS(avg)=5.00000;AWS(min)=4.00000;AWS(max)=6.00000;"
         "AWA=32.00000;AWA(med)=34.00000;AWA(avg)=35.00000;AWA(min)=30.00000;AWA(max)=40.00000", ""},

        // Single records without units.
        {"heading", "Heading", NoteFormats, 0, "10 20 15 12 14 13", "", "Heading 12.00 degrees (min 10.00, max 20.00)\r\n", "", "", "", ""},
        {"heading element", "Heading", FormatGpxExtended, 0, "10 20 15 12 14 13", "", "", element("Heading", "12.00", "10.00", "20.00"), "", "", ""},
        {"heading cells", "Heading", FormatCsv, 0, "10 20 15 12 14 13", "", "", "", "", "Heading=12.00000;Heading(min)=10.00000;Heading(max)=20.00000", ""},
        {"rate of turn", "ROT", NoteFormats, 0, "-5 5 1 2 0.5 1.5", "", "Rate of turn 2.0 deg/min (med 1.5, avg 0.5, min -5.0, max 5.0)\r\n", "", "", "", ""},
        {"rate of turn element", "ROT", FormatGpxExtended, 0, "-5 5 1 2 0.5 1.5", "", "", element("ROT", "2.00", "-5.00", "5.00"), "", "", ""},
        {"rate of turn cells", "ROT", FormatCsv, 0, "-5 5 1 2 0.5 1.5", "", "", "", "",
         "ROT(d/m)=2.00000;ROT(med)=1.50000;ROT(avg)=0.50000;ROT(min)=-5.00000;ROT(max)=5.00000", ""},
        {"COG", "COG", NoteFormats, 0, "359 361 1 360.5 0 0", "", "COG 360.50 degrees (min 359.00, max 361.00)\r\n", "", "", "", ""},
        {"COG cells", "COG", FormatCsv, 0, "359 361 1 360.5 0 0", "", "", "", "", "COG=360.50000;COG(min)=359.00000;COG(max)=361.00000", ""},
        {"yaw", "Yaw", NoteFormats, 0, "-1 1 0 0.25 0.125 0", "", "Yaw 0.25 degrees (med 0.00, avg 0.12, min -1.00, max 1.00)\r\n", "", "", "", ""},
        {"pitch element", "Pitch", FormatGpxExtended, 0, "-1 1 0 0.5 0 0", "", "", element("Pitch", "0.50", "-1.00", "1.00"), "", "", ""},
        {"pitch", "Pitch", FormatGpx11, 0, "-1 1 0 0.5 0 0.25", "", "Pitch 0.50 degrees (med 0.25, avg 0.00, min -1.00, max 1.00)\r\n", "", "", "", ""},
        {"roll cells", "Roll", FormatCsv, 0, "-10 12 3 4 1 2", "", "", "", "", "Roll=4.00000;Roll(med)=2.00000;Roll(avg)=1.00000;Roll(min)=-10.00000;Roll(max)=12.00000", ""},
        {"pressure", "Pressure", NoteFormats, 0, "1012 1014 1013 1013.25", "", "Pressure 1013.25 mbar (min 1012.00, max 1014.00)\r\n", "", "", "", ""},
        {"pressure cells", "Pressure", FormatCsv, 0, "1012 1014 1013 1013.25", "", "", "", "", "AtmPressure=1013.25000;AtmPressure(min)=1012.00000;AtmPressure(max)=1014.00000", ""},
        {"humidity inside", "HumidityInside", NoteFormats, 0, "40 50 45 45.5", "", "Humidity inside 45.5 % (min 40.0, max 50.0)\r\n", "", "", "", ""},
        {"humidity outside element", "HumidityOutside", FormatGpxExtended, 0, "40 50 45 45.5", "", "", element("HumidityOutside", "45.50", "40.00", "50.00"), "", "", ""},
        {"humidity outside cells", "HumidityOutside", FormatCsv, 0, "40 50 45 45.5", "", "", "", "", "HumidityOutside=45.50000;HumidityOutside(min)=40.00000;HumidityOutside(max)=50.00000", ""},
        {"service battery", "Voltage", NoteFormats, 0, "12.4 12.8 12.6 12.6 12.6 12.6", "", "Service battery 12.60V (min 12.40, max 12.80)\r\n", "", "", "", ""},
        {"service battery element", "Voltage", FormatGpxExtended, 0, "12.4 12.8 12.6 12.6", "", "", element("BatteryVoltage", "12.60", "12.40", "12.80", "<nv:Id>0</nv:Id>"), "", "", ""},
        {"engine battery element", "Voltage2", FormatGpxExtended, 0, "12.4 12.8 12.6 12.6", "", "", element("BatteryVoltage", "12.60", "12.40", "12.80", "<nv:Id>1</nv:Id>"), "", "", ""},
        {"engine battery", "Voltage2", FormatGpx11, 0, "12.4 12.8 12.6 12.6", "", "Engine battery 12.60V (min 12.40, max 12.80)\r\n", "", "", "", ""},
        {"batteries cells", "Voltage2", FormatCsv, 0, "12.4 12.8 12.6 12.6", "", "", "", "", "Battery2=12.60000;Battery2(min)=12.40000;Battery2(max)=12.80000", ""},

        // Depth: its own elements, and an elevation in GPX 1.1.
        {"depth feet", "Depth", FormatGpx11, 1, Depth3, "", "Depth: 9.84 ft (min 8.20, max 11.48)\r\n", "", "<ele>-3.00</ele>\r\n", "", "2.5 3.5 3.2 3"},
        {"depth metres", "Depth", FormatGpx11, 0, Depth3, "", "Depth: 3.00 meters (min 2.50, max 3.50)\r\n", "", "<ele>-3.00</ele>\r\n", "", ""},
        {"depth above the transducer", "Depth", FormatGpx11, 0, "-0.7 -0.7 -0.7 -0.7", "", "Depth: -0.70 meters (min -0.70, max -0.70)\r\n", "", "<ele>0.70</ele>\r\n", "", ""},
        {"depth zero", "Depth", FormatGpx11, 0, "0 0 0 0", "", "Depth: 0.00 meters (min 0.00, max 0.00)\r\n", "", "<ele>-0.00</ele>\r\n", "", ""},
        {"depth not a number", "Depth", FormatGpx11, 0, "nan nan nan nan", "", "Depth: nan meters (min nan, max nan)\r\n", "", "", "", ""},
        {"depth element", "Depth", FormatGpxExtended, 1, Depth3, "", "", element("Depth", "3.00", "2.50", "3.50"), "", "", "2.5 3.5 3.2 3"},
        {"depth garmin", "Depth", FormatGpxGarminV3, 1, Depth3, "", "", "<gpxx:TrackPointExtension><gpxx:Depth>3.000</gpxx:Depth></gpxx:TrackPointExtension>", "", "", ""},
        {"depth raymarine", "Depth", FormatGpxRaymarine, 1, Depth3, "", "", "<raymarine:WaterDepth>3.00</raymarine:WaterDepth>", "", "", ""},
        {"depth cells feet", "Depth", FormatCsv, 1, Depth3, "", "", "", "", "Depth=9.84252;Depth(min)=8.20210;Depth(max)=11.48294", "8.2021 11.482940 10.498688 9.84252"},

        // Water temperature of 20 °C in every flavour.
        {"water fahrenheit", "WaterTemp", FormatGpx11, 1, Water20, "", "Water temperature: 68.00 F (min 66.20, max 69.80)\r\n", "", "", "", "66.2 69.8 68.9 68"},
        {"water celsius", "WaterTemp", FormatGpx11, 0, Water20, "", "Water temperature: 20.00 C (min 19.00, max 21.00)\r\n", "", "", "", ""},
        {"water element", "WaterTemp", FormatGpxExtended, 1, Water20, "", "", element("WaterTemp", "20.00", "19.00", "21.00"), "", "", "19 21 20.5 20"},
        {"water garmin", "WaterTemp", FormatGpxGarminV3, 1, Water20, "", "", "<gpxx:TrackPointExtension><gpxx:Temperature>20.000</gpxx:Temperature></gpxx:TrackPointExtension>", "", "", "19 21 20.5 20"},
        {"water raymarine", "WaterTemp", FormatGpxRaymarine, 1, Water20, "", "", "<raymarine:WaterTemp>293.15</raymarine:WaterTemp>", "", "", ""},
        {"water cells fahrenheit", "WaterTemp", FormatCsv, 1, Water20, "", "", "", "", "WaterTemp=68.00000;WaterTemp(min)=66.20000;WaterTemp(max)=69.80000", "66.2 69.8 68.9 68"},
        {"air in garmin has a note", "AirTemp", FormatGpxGarminV3, 1, Water20, "", "Air temperature 68.00 F (min 66.20, max 69.80)\r\n", "", "", "", ""},
        {"air in raymarine has a note", "AirTemp", FormatGpxRaymarine, 0, Water20, "", "Air temperature 20.00 C (min 19.00, max 21.00)\r\n", "", "", "", ""},

        // Rudders, trim tabs.
        {"two rudders", "Rudders", NoteFormats, 0, "-10 10 0 5 1 2 | -8 8 0 4 0.5 1", "",
         "Rudder 5.00 degrees (med 2.00, avg 1.00, min -10.00, max 10.00)\r\n"
         "Rudder2 4.00 degrees (med 1.00, avg 0.50, min -8.00, max 8.00)\r\n", "", "", "", ""},
        {"one rudder", "Rudders", FormatGpx11, 0, "-10 10 0 5 1 2 | -", "", "Rudder 5.00 degrees (med 2.00, avg 1.00, min -10.00, max 10.00)\r\n", "", "", "", ""},
        {"rudder elements", "Rudders", FormatGpxExtended, 0, "-10 10 0 5 1 2 | -8 8 0 4 0.5 1", "", "",
         element("Rudder", "5.00", "-10.00", "10.00") + element("Rudder2", "4.00", "-8.00", "8.00"), "", "", ""},
        {"rudder cells", "Rudders", FormatCsv, 0, "-10 10 0 5 1 2 | -8 8 0 4 0.5 1", "", "", "", "",
         "Rudder=5.00000;Rudder(med)=2.00000;Rudder(avg)=1.00000;Rudder(min)=-10.00000;Rudder(max)=10.00000;"
         "Rudder2=4.00000;Rudder2(med)=1.00000;Rudder2(avg)=0.50000;Rudder2(min)=-8.00000;Rudder2(max)=8.00000", ""},
        {"starboard trim tab only", "Trim", NoteFormats, 0, "- | -5 5 0 2", "", "Trim tabs: 2.0 % (min -5.0, max 5.0)\r\n", "", "", "", ""},
        {"both trim tabs", "Trim", FormatGpx11, 0, "0 10 5 5 | -5 5 0 2", "", "Trim tabs: 5.0 % (min 0.0, max 10.0), 2.0 % (min -5.0, max 5.0)\r\n", "", "", "", ""},
        {"port trim tab only", "Trim", FormatGpx11, 0, "0 10 5 5 | -", "", "Trim tabs: 5.0 % (min 0.0, max 10.0)\r\n", "", "", "", ""},
        {"trim tab elements", "Trim", FormatGpxExtended, 0, "0 10 5 5 | -5 5 0 2", "", "",
         element("TrimTabPort", "5.00", "0.00", "10.00") + element("TrimTabStbd", "2.00", "-5.00", "5.00"), "", "", ""},
        {"trim tab cells", "Trim", FormatCsv, 0, "- | -5 5 0 2", "", "", "", "", "TrimTabStbd=2.00000;TrimTabStbd(min)=-5.00000;TrimTabStbd(max)=5.00000", ""},

        // Log and trip.
        {"log km", "LogTrip", NoteFormats, 1, "10 2.5", "", "Log 18.52 km\r\nTrip 4.63 km\r\n", "", "", "", ""},
        {"log nm", "LogTrip", FormatGpx11, 0, "10 2.5", "", "Log 10.00 nm\r\nTrip 2.50 nm\n", "", "", "", ""},
        {"log element", "LogTrip", FormatGpxExtended, 1, "10 2.5", "", "", "<nv:Log>10.00</nv:Log><nv:Trip>2.50</nv:Trip>\r\n", "", "", ""},
        {"log cells km", "LogTrip", FormatCsv, 1, "10 2.5", "", "", "", "", "Log=18.52000;Trip=4.63000", ""},
        {"log cells nm", "LogTrip", FormatCsv, 0, "10 2.5", "", "", "", "", "Log=10.00000;Trip=2.50000", ""},

        // Tanks.
        {"fuel tank in gallons", "FuelTank", NoteFormats, 1, "40 60 50 50", "0 200", "Fuel tank #1 50.0 % (min 40.0, max 60.0). Tank size 53 US gallons.\r\n", "", "", "", ""},
        {"fuel tank in litres", "FuelTank", FormatGpx11, 0, "40 60 50 50", "0 200", "Fuel tank #1 50.0 % (min 40.0, max 60.0). Tank size 200 liters.\r\n", "", "", "", ""},
        {"fuel tank without capacity", "FuelTank", FormatGpx11, 1, "40 60 50 50", "0 -1", "Fuel tank #1 50.0 % (min 40.0, max 60.0)\r\n", "", "", "", ""},
        {"fuel tank of capacity 0 in gallons", "FuelTank", NoteFormats, 1, "40 60 50 50", "0 0", "Fuel tank #1 50.0 % (min 40.0, max 60.0)\r\n", "", "", "", ""},
        {"fresh water tank 2", "FreshTank", FormatGpx11, 0, "40 60 50 50", "1 0", "Fresh water tank #2 50.0 % (min 40.0, max 60.0)\r\n", "", "", "", ""},
        {"black water tank", "BlackTank", FormatGpx11, 0, "10 20 15 12.5", "0 80", "Black water tank #1 12.5 % (min 10.0, max 20.0). Tank size 80 liters.\r\n", "", "", "", ""},
        {"fuel tank element", "FuelTank", FormatGpxExtended, 1, "40 60 50 50", "0 200", "", element("FuelTank1", "50.00", "40.00", "60.00"), "", "", ""},
        {"fresh water tank 2 element", "FreshTank", FormatGpxExtended, 1, "40 60 50 50", "1 200", "", element("FreshTank2", "50.00", "40.00", "60.00"), "", "", ""},
        {"fuel tank 2 cells", "FuelTank", FormatCsv, 1, "40 60 50 50", "1 200", "", "", "", "Fuel_2(%)=50.00000;Fuel_2(min)=40.00000;Fuel_2(max)=60.00000", ""},
        {"fresh water tank cells", "FreshTank", FormatCsv, 1, "40 60 50 50", "0 200", "", "", "", "WaterTank_1(%)=50.00000;WaterTank_1(min)=40.00000;WaterTank_1(max)=60.00000", ""},
        {"black water tank 2 cells", "BlackTank", FormatCsv, 1, "40 60 50 50", "5 200", "", "", "", "BlackTank_2(%)=50.00000;BlackTank_2(min)=40.00000;BlackTank_2(max)=60.00000", ""},

        // Audio notes.
        {"25 audio notes", "Audio", NoteFormats, 0, "", "25", audioNotes(25, 20, "\r\n") + "...and 5 audio file(s) more", "", "", "", ""},
        {"3 audio notes", "Audio", FormatGpx11, 0, "", "3", audioNotes(3, 20, "\r\n"), "", "", "", ""},
        {"25 audio elements", "Audio", FormatGpxExtended, 0, "", "25", "", audioElements(25), "", "", ""},
        {"no audio", "Audio", FormatGpx11, 0, "", "0", "", "", "", "", ""},
        {"25 audio cells", "Audio", FormatCsv, 0, "", "25", "", "", "", "", ""},
        {"2 audio cells", "Audio", FormatCsv, 0, "", "2", "", "", "", "Audio=00000001.WAV 01:05 Finished / 00000002.WAV 00:02", ""},

        // Load cells, in cell order.
        {"load cells", "LoadCells", NoteFormats, 0, "100 200 150 120 | 10 20 15 12.5 | 1 2 1.5 1.25", "49 0 2",
         "DY Forestay load 12.50 kg (min 10.00, max 20.00)\r\nDY Boom Vang load 1.25 kg (min 1.00, max 2.00)\r\n"
         "DY Mast base 2 load 120.00 kg (min 100.00, max 200.00)\r\n", "", "", "", ""},
        {"load cell elements", "LoadCells", FormatGpxExtended, 0, "100 200 150 120 | 10 20 15 12.5 | 1 2 1.5 1.25", "49 0 2", "",
         element("DY_Forestay", "12.50", "10.00", "20.00") + element("DY_BoomVang", "1.25", "1.00", "2.00")
             + element("DY_MastBase2", "120.00", "100.00", "200.00"), "", "", ""},
        {"load cell cells", "LoadCells", FormatCsv, 0, "100 200 150 120 | 10 20 15 12.5", "49 3", "", "", "",
         "InnerForestay=12.50000;InnerForestay(min)=10.00000;InnerForestay(max)=20.00000;"
         "MastBase2=120.00000;MastBase2(min)=100.00000;MastBase2(max)=200.00000", ""},

        // Engine speed: the note shows engines up to the first one missing.
        {"engine {1}", "Engine", NoteFormats, 0, Engine1, "", "Engine 1000 rpm (min 800, max 1200)\r\n", "", "", "", ""},
        {"engine {1,2}", "Engine", FormatGpx11, 0, "800 1200 1100 1000.5 1000 1000 | 1500 1600 1550 1550 1550 1550", "",
         "Engine 1000 / 1550 rpm (min 800 / 1500, max 1200 / 1600)\r\n", "", "", "", ""},
        {"engine {1,_,3}", "Engine", FormatGpx11, 0, "800 1200 1100 1000.5 | - | 1500 1600 1550 1550", "", "Engine 1000 rpm (min 800, max 1200)\r\n", "", "", "", ""},
        {"engine {1,2,3,4}", "Engine", FormatGpx11, 0, "1 2 0 1.5 | 3 4 0 3.5 | 5 6 0 5.5 | 7 8 0 7.5", "",
         "Engine 2 / 4 / 6 / 8 rpm (min 1 / 3 / 5 / 7, max 2 / 4 / 6 / 8)\r\n", "", "", "", ""},
        {"engine {1,_,3} elements", "Engine", FormatGpxExtended, 0, "800 1200 1100 1000.5 | - | 1500 1600 1550 1550", "", "",
         element("Engine", "1000.50", "800.00", "1200.00", "<nv:Id>0</nv:Id>") + element("Engine", "1550.00", "1500.00", "1600.00", "<nv:Id>2</nv:Id>"), "", "", ""},
        {"engine {1,_,3} cells", "Engine", FormatCsv, 0, "800 1200 1100 1000.5 | - | 1500 1600 1550 1550", "", "", "", "",
         "Engine1_RPM=1000.50000;Engine1_RPM(min)=800.00000;Engine1_RPM(max)=1200.00000;"
         "Engine3_RPM=1550.00000;Engine3_RPM(min)=1500.00000;Engine3_RPM(max)=1600.00000", ""},

        // Engine hours arrive in minutes.
        {"hours 600 all through", "EngineHours", NoteFormats, 0, "600 600 600 600", "", "Motor hours 10.0\r\n", "", "", "", "10 10 10 10"},
        {"hours 600 to 606", "EngineHours", FormatGpx11, 0, "600 606 606 606", "", "Motor hours 10.0 => 10.1\r\n", "", "", "", "10 10.1 10.1 10.1"},
        {"hours two engines, one running", "EngineHours", FormatGpx11, 0, "600 600 600 600 | 60 66 66 66", "", "Motor hours 10.0 => 10.0, 1.0 => 1.1\r\n", "", "", "", ""},
        {"hours two engines stopped", "EngineHours", FormatGpx11, 0, "600 600 600 600 | 60 60 60 60", "", "Motor hours 10.0, 1.0\r\n", "", "", "", ""},
        {"hours unknown minimum counts as running", "EngineHours", FormatGpx11, 0, "nan 600 600 600", "", "Motor hours nan => 10.0\r\n", "", "", "", ""},
        {"hours elements", "EngineHours", FormatGpxExtended, 0, "600 606 606 606 | - | - | 60 60 60 60", "", "",
         element("EngineHours", "10.10", "10.00", "10.10", "<nv:Id>0</nv:Id>") + element("EngineHours", "1.00", "1.00", "1.00", "<nv:Id>3</nv:Id>"), "", "", ""},
        {"hours cells", "EngineHours", FormatCsv, 0, "600 606 606 606 | 60 60 60 60", "", "", "", "",
         "MotorHours1(min)=10.00000;MotorHours1(max)=10.10000;MotorHours2(min)=1.00000;MotorHours2(max)=1.00000", "10 10.1 10.1 10.1"},

        // Fuel rate converts its average too.
        {"fuel rate gallons", "FuelRate", NoteFormats, 1, "8 12 11 10 10.5 10", "", "Fuel rate 2.6 gal/h (avg 2.8, min 2.1, max 3.2)\r\n", "", "", "", ""},
        {"fuel rate gallons two engines", "FuelRate", NoteFormats, 1, "8 12 11 10 10.5 10 | 4 6 5 5 5.5 5", "",
         "Fuel rate 2.6 / 1.3 gal/h (avg 2.8 / 1.5, min 2.1 / 1.1, max 3.2 / 1.6)\r\n", "", "", "", ""},
        {"fuel rate litres two engines", "FuelRate", FormatGpx11, 0, "8 12 11 10 10.5 10 | 4 6 5 5 5.5 5", "",
         "Fuel rate 10.0 / 5.0 L/h (avg 10.5 / 5.5, min 8.0 / 4.0, max 12.0 / 6.0)\r\n", "", "", "", ""},
        {"fuel rate element stays in litres", "FuelRate", FormatGpxExtended, 1, "8 12 11 10 10.5 10", "", "",
         element("EngineFuelRate", "10.00", "8.00", "12.00", "<nv:Id>0</nv:Id>"), "", "", "8 12 11 10"},
        {"fuel rate cells gallons", "FuelRate", FormatCsv, 1, "8 12 11 10 10.5 10", "", "", "", "",
         "FuelRate1=2.64172;FuelRate1(avg)=2.77381;FuelRate1(min)=2.11338;FuelRate1(max)=3.17006", ""},

        // Engine load.
        {"load three engines", "EngLoad", NoteFormats, 0, "50 70 60 60 | 40 60 50 55 | 30 50 40 45", "",
         "Engine load 60.0 % (min 50.0, max 70.0), 55.0 % (min 40.0, max 60.0), 45.0 % (min 30.0, max 50.0)\r\n", "", "", "", ""},
        {"load {1,_,_,4}", "EngLoad", FormatGpx11, 0, "50 70 60 60 | - | - | 30 50 40 45", "", "Engine load 60.0 % (min 50.0, max 70.0)\r\n", "", "", "", ""},
        {"load {1,_,_,4} elements", "EngLoad", FormatGpxExtended, 0, "50 70 60 60 | - | - | 30 50 40 45", "", "",
         element("EngineLoad", "60.00", "50.00", "70.00", "<nv:Id>0</nv:Id>") + element("EngineLoad", "45.00", "30.00", "50.00", "<nv:Id>3</nv:Id>"), "", "", ""},
        {"load {1,_,_,4} cells", "EngLoad", FormatCsv, 0, "50 70 60 60 | - | - | 30 50 40 45", "", "", "", "",
         "EngineLoad1(%)=60.00000;EngineLoad1(min)=50.00000;EngineLoad1(max)=70.00000;"
         "EngineLoad4(%)=45.00000;EngineLoad4(min)=30.00000;EngineLoad4(max)=50.00000", ""},

        // Pressures.
        {"boost psi", "Boost", NoteFormats, 1, "90 110 100 100", "", "Boost pressure 14.50 psi (min 13.05, max 15.95)\r\n", "", "", "", ""},
        {"boost element stays in kPa", "Boost", FormatGpxExtended, 1, "90 110 100 100", "", "", element("BoostPressure", "100.00", "90.00", "110.00", "<nv:Id>0</nv:Id>"), "", "", "90 110 100 100"},
        {"boost cells psi", "Boost", FormatCsv, 1, "90 110 100 100", "", "", "", "", "Boost1=14.50377;Boost1(min)=13.05340;Boost1(max)=15.95415", ""},
        {"coolant pressure two engines", "CoolPressure", FormatGpx11, 0, "90 110 100 100 | 80 100 90 95", "",
         "Coolant pressure 100.00 kPa (min 90.00, max 110.00), 95.00 kPa (80.00, 100.00)\r\n", "", "", "", ""},
        {"coolant pressure four engines", "CoolPressure", FormatGpx11, 0, "90 110 100 100 | 80 100 90 95 | 70 90 80 85 | 60 80 70 75", "",
         "Coolant pressure 100.00 kPa (min 90.00, max 110.00), 95.00 kPa (80.00, 100.00), 85.00 kPa (70.00, 90.00), 75.00 kPa (60.00, 80.00)\r\n", "", "", "", ""},
        {"coolant pressure cells engine 4", "CoolPressure", FormatCsv, 0, "1 3 2 2 | - | - | 4 6 5 5", "", "", "", "",
         "CoolantPressure1=2.00000;CoolantPressure1(min)=1.00000;CoolantPressure1(max)=3.00000;"
         "CoolantPressure4=5.00000;CoolantPressure4(min)=4.00000;CoolantPressure4(max)=6.00000", ""},
        {"oil pressure", "OilPressure", FormatGpx11, 0, "300 400 350 350", "", "Engine oil pressure 350.00 kPa (min 300.00, max 400.00)\r\n", "", "", "", ""},
        {"oil pressure element", "OilPressure", FormatGpxExtended, 0, "300 400 350 350", "", "", element("EngineOilPressure", "350.00", "300.00", "400.00", "<nv:Id>0</nv:Id>"), "", "", ""},
        {"oil pressure cells", "OilPressure", FormatCsv, 0, "300 400 350 350", "", "", "", "", "OilPressure1=350.00000;OilPressure1(min)=300.00000;OilPressure1(max)=400.00000", ""},
        {"transmission pressure psi", "TransPressure", FormatGpxGarminV3, 1, "100 100 100 100 | 200 200 200 200", "",
         "Transmission oil pressure 14.50 psi (min 14.50, max 14.50), 29.01 psi (29.01, 29.01)\r\n", "", "", "", ""},
        {"transmission pressure element", "TransPressure", FormatGpxExtended, 0, "1 3 2 2", "", "", element("TransmissionPressure", "2.00", "1.00", "3.00", "<nv:Id>0</nv:Id>"), "", "", ""},
        {"transmission pressure cells", "TransPressure", FormatCsv, 0, "1 3 2 2 | 4 6 5 5", "", "", "", "",
         "TransmissionOilPressure1=2.00000;TransmissionOilPressure1(min)=1.00000;TransmissionOilPressure1(max)=3.00000;"
         "TransmissionOilPressure2=5.00000;TransmissionOilPressure2(min)=4.00000;TransmissionOilPressure2(max)=6.00000", ""},

        // Engine temperatures.
        {"coolant temperature fahrenheit", "CoolTemperature", NoteFormats, 1, "80 90 85 85 | 70 80 75 75", "",
         "Engine temperature 185.0 F (min 176.0, max 194.0), 167.0 F ( 158.0, 176.0)\r\n", "", "", "", ""},
        {"coolant temperature celsius", "CoolTemperature", FormatGpx11, 0, "80 90 85 85", "", "Engine temperature 85.0 C (min 80.0, max 90.0)\r\n", "", "", "", ""},
        {"coolant temperature element", "CoolTemperature", FormatGpxExtended, 1, "80 90 85 85", "", "", element("EngineTemp", "85.00", "80.00", "90.00", "<nv:Id>0</nv:Id>"), "", "", "80 90 85 85"},
        {"coolant temperature cells", "CoolTemperature", FormatCsv, 1, "80 90 85 85", "", "", "", "", "EngineTemp1=185.00000;EngineTemp1(min)=176.00000;EngineTemp1(max)=194.00000", ""},
        {"oil temperature three engines", "OilTemperature", FormatGpx11, 0, "80 90 85 85 | 70 80 75 75 | 60 70 65 65", "",
         "Engine oil temperature 85.0 C (min 80.0, max 90.0), 75.0 C (70.0, 80.0), 65.0 C (60.0, 70.0)\r\n", "", "", "", ""},
        {"oil temperature cells", "OilTemperature", FormatCsv, 0, "80 90 85 85 | - | 60 70 65 65", "", "", "", "",
         "OilTemp1=85.00000;OilTemp1(min)=80.00000;OilTemp1(max)=90.00000;OilTemp3=65.00000;OilTemp3(min)=60.00000;OilTemp3(max)=70.00000", ""},
        {"exhaust", "Exhaust", FormatGpxRaymarine, 0, "300 400 350 350 | 310 410 360 360", "",
         "Exhaust gas temperature 350.0 C (min 300.0, max 400.0), 360.0 C (310.0, 410.0)\r\n", "", "", "", ""},
        {"exhaust element", "Exhaust", FormatGpxExtended, 0, "300 400 350 350", "", "", element("ExhaustGasTemp", "350.00", "300.00", "400.00", "<nv:Id>0</nv:Id>"), "", "", ""},
        {"exhaust cells", "Exhaust", FormatCsv, 0, "300 400 350 350", "", "", "", "", "ExhaustTemp1=350.00000;ExhaustTemp1(min)=300.00000;ExhaustTemp1(max)=400.00000", ""},
        {"transmission temperature", "TransTemperature", FormatGpx11, 1, "50 60 55 55", "", "Transmission oil temperature 131.0 F (min 122.0, max 140.0)\r\n", "", "", "", ""},
        {"transmission temperature element", "TransTemperature", FormatGpxExtended, 0, "50 60 55 55", "", "", element("TransmissionTemp", "55.00", "50.00", "60.00", "<nv:Id>0</nv:Id>"), "", "", ""},
        {"transmission temperature cells", "TransTemperature", FormatCsv, 0, "50 60 55 55", "", "", "", "", "TransmissionOilTemp1=55.00000;TransmissionOilTemp1(min)=50.00000;TransmissionOilTemp1(max)=60.00000", ""},
    };

    // The nine other temperatures: a note each, an element, their columns.
    const struct {
        // op is the operations() key, note the text before the value, element the nv element name
        // and column the CSV header name.
        const char *op;
        const char *note;
        const char *element;
        const char *column;
    } temperatures[] = {
        {"AirTemp", "Air temperature ", "AirTemp", "AirTemp"},
        {"InsideTemp", "Inside temperature: ", "InsideTemp", "InsideAirT"},
        {"MainCabinTemp", "Main Cabin temp.: ", "MainCabinTemp", "MainCabinT"},
        {"FridgeTemp", "Fridge temperature: ", "FridgeTemp", "FridgeT"},
        {"FreezerTemp", "Freezer temperature: ", "FreezerTemp", "FreezerT"},
        {"LiveWellTemp", "Live Well temp.: ", "LiveWellTemp", "LiveWellT"},
        {"BiteWellTemp", "Bite Well temp.: ", "BiteWellTemp", "BiteWellT"},
        {"EngineRoomTemp", "Engine Room temp.: ", "EngineRoomTemp", "EngineRoomT"},
        {"HeatingTemp", "Heating System temp.: ", "HeatingTemp", "HeatingSystemT"},
    };
    static std::vector<QByteArray> keep;  // the rows point into these texts
    // Each temperature gets the same four checks at 20 °C: a GPX 1.1 note in °F that converts the
    // record, a note in °C, an nv element in °C leaving the record as it was, and CSV cells in °F.
    for (const auto &t : temperatures) {
        keep.push_back(QByteArray(t.op) + " fahrenheit");
        r.push_back({keep.back().constData(), t.op, FormatGpx11, 1, Water20, "", QByteArray(t.note) + "68.00 F (min 66.20, max 69.80)\r\n", "", "", "", "66.2 69.8 68.9 68"});
        keep.push_back(QByteArray(t.op) + " celsius");
        r.push_back({keep.back().constData(), t.op, FormatGpx11, 0, Water20, "", QByteArray(t.note) + "20.00 C (min 19.00, max 21.00)\r\n", "", "", "", ""});
        keep.push_back(QByteArray(t.op) + " element");
        r.push_back({keep.back().constData(), t.op, FormatGpxExtended, 1, Water20, "", "", element(t.element, "20.00", "19.00", "21.00"), "", "", "19 21 20.5 20"});
        keep.push_back(QByteArray(t.op) + " cells");
        // Two texts are pushed before this row, so its name sits at keep.size() - 2 and its cells
        // text at the back.
        keep.push_back(QByteArray(t.column) + "=68.00000;" + t.column + "(min)=66.20000;" + t.column + "(max)=69.80000");
        r.push_back({keep[keep.size() - 2].constData(), t.op, FormatCsv, 1, Water20, "", "", "", "", keep.back().constData(), ""});
    }
    return r;
}

} // namespace

// Slots run in declaration order. The data-driven ones add each GPX file they write to gpxFiles,
// and the last slot validates them all at once.
class TestXmlWriterQuantities : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void quantity_data();
    void quantity();
    void twentyFiveAudioNotesInCsv();
    void waypointsCarryTheNotes_data();
    void waypointsCarryTheNotes();
    void garminDepthAndWaterTemperature();
    void fullPoint_data();
    void fullPoint();
    void formatOutOfRangeWritesNothing();
    void everyWrittenGpxValidates();

private:
    // Lives as long as the test object, so every file stays until everyWrittenGpxValidates has
    // checked it.
    QTemporaryDir dir;
    // Filled by quantity, waypointsCarryTheNotes, garminDepthAndWaterTemperature, fullPoint and
    // formatOutOfRangeWritesNothing.
    QStringList gpxFiles;
    int fileCount = 0;
    // Each call numbers a new file, e.g. f1.gpx then f2.csv, so no row overwrites a file that is
    // still to be validated.
    QString nextFile(const char *suffix) { return dir.filePath(QStringLiteral("f%1.%2").arg(++fileCount).arg(suffix)); }
};

// Runs once before all slots; every slot shares this folder.
void TestXmlWriterQuantities::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestXmlWriterQuantities::quantity_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("format");
    QTest::addColumn<uint>("units");
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("ints");
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QByteArray>("ext");
    QTest::addColumn<QByteArray>("ele");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("after");

    // Each Row becomes one data row per format it applies to.
    for (const Row &row : rows()) {
        // An op missing from operations() fails here rather than as an out_of_range from at()
        // during the test.
        QVERIFY2(operations().count(QString::fromLatin1(row.op)), row.op);
        // NoteFormats stands for the three formats that write notes as cmt.
        const QList<int> formats = row.format == NoteFormats
                                       ? QList<int>{FormatGpx11, FormatGpxGarminV3, FormatGpxRaymarine}
                                       : QList<int>{row.format};
        for (int format : formats) {
            QTest::addRow("%s, format %d", row.name, format)
                << QString::fromLatin1(row.op) << format << row.units << QString::fromLatin1(row.records)
                << QString::fromLatin1(row.ints) << row.note << row.ext << row.ele << QString::fromLatin1(row.cells)
                << QString::fromLatin1(row.after);
        }
    }
}

void TestXmlWriterQuantities::quantity()
{
    QFETCH(QString, op);
    QFETCH(int, format);
    QFETCH(uint, units);
    QFETCH(QString, records);
    QFETCH(QString, ints);
    QFETCH(QByteArray, note);
    QFETCH(QByteArray, ext);
    QFETCH(QByteArray, ele);
    QFETCH(QString, cells);
    QFETCH(QString, after);

    std::vector<bool> given;
    std::vector<Record> values = parseRecords(records, given);
    Records pointers;
    // Null records become nullptr, and padding to four gives nullptr for every engine a row leaves
    // out.
    for (size_t i = 0; i < values.size(); ++i)
        pointers.push_back(given[i] ? values[i].data() : nullptr);
    while (pointers.size() < 4)
        pointers.push_back(nullptr);

    const QString out = nextFile(format == FormatCsv ? "csv" : "gpx");
    {
        // One point holding one quantity, with the same fixed calls around it each time, so the
        // point's text can be predicted in full.
        XmlWriter w(out, format, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 0));
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.BeginSegment(QString()));
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        // Rows without after may still convert values; for them only the output text is checked.
        QVERIFY(operations().at(op)(w, pointers, units, parseInts(ints)));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.WaypointsFinished());
        QVERIFY(w.End());
    }
    const QByteArray text = readFile(out);
    if (format == FormatCsv) {
        // The expected CSV is the fixed header and row, then each cell's name as a column and its
        // text as a field, in the order the row lists them.
        QByteArray header = "Time;Latitude;Longitude";
        QByteArray row = "2024-05-01 10:00:00;1.0000000;2.0000000";
        for (const QString &cell : cells.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // section(0, 0) is the name before the first '='; section(1) is everything after it.
            header += ';' + cell.section(QLatin1Char('='), 0, 0).toLatin1();
            row += ';' + cell.section(QLatin1Char('='), 1).toLatin1();
        }
        // 25 files make a long cell, which twentyFiveAudioNotesInCsv checks in full. Here only the
        // Audio column is required.
        if (op == QLatin1String("Audio") && ints == QLatin1String("25")) {
            QVERIFY(text.contains(";Audio\r\n"));
        } else {
            QCOMPARE(text, header + "\r\n" + row + "\r\n");
        }
    } else {
        // Order inside the point: ele, time, name, cmt, extensions. The last two each end with CR
        // LF.
        QByteArray point = "<trkpt lat=\"1.000000000\" lon=\"2.000000000\">" + ele + "<time>2024-05-01T10:00:00.000Z</time>";
        // FormatGpxGarminV3 writes no name for track points.
        if (format != FormatGpxGarminV3)
            point += "<name>2024-05-01 10:00:00.000</name>";
        if (!note.isEmpty())
            point += "<cmt>" + note + "</cmt>\r\n";
        if (!ext.isEmpty())
            point += "<extensions>" + ext + "</extensions>\r\n";
        point += "</trkpt>\r\n";
        // The point runs from the first "<trkpt " to just past the first "</trkpt>\r\n", whose 10
        // bytes the + 10 covers.
        const int start = text.indexOf("<trkpt ");
        QVERIFY(start > 0);
        QCOMPARE(text.mid(start, text.indexOf("</trkpt>\r\n") + 10 - start), point);
        // Only GPX output is kept for validation.
        gpxFiles << out;
    }
    // The record was converted in place where the unit showed, and only once.
    if (!after.isEmpty()) {
        // after lists min, max, last and at. Each must match within 1e-5; e.g. a 0.5 m/s minimum
        // becomes 0.97192 in knots.
        const QStringList expected = after.split(QLatin1Char(' '));
        for (int slot = 0; slot < expected.size(); ++slot)
            QVERIFY2(qAbs(values[0][size_t(slot)] - expected[slot].toDouble()) < 1e-5,
                     qPrintable(QStringLiteral("slot %1: %2").arg(slot).arg(values[0][size_t(slot)], 0, 'g', 12)));
    }
}

// Repeats the Audio op's 25 files but checks the comma-separated form in full. The cell lists only
// 10 files, where notes list 20, then counts the rest.
void TestXmlWriterQuantities::twentyFiveAudioNotesInCsv()
{
    const QString out = nextFile("csv");
    std::vector<quint32> files;
    std::vector<quint16> info;
    for (int n = 0; n < 25; ++n) {
        files.push_back(quint32(n + 1));
        info.push_back(quint16(n == 0 ? 0x8000 | 65 : n + 1));
    }
    {
        // The last argument false gives ',' as field separator, as the header shows.
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), false);
        QVERIFY(w.Begin(0, 0));
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        QVERIFY(w.AddAudio(25, files.data(), info.data()));
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    QByteArray entries;
    // CSV entries have no "File " prefix and are joined by " / ".
    for (int n = 0; n < 10; ++n)
        entries += (n ? " / " : "") + QByteArray::number(n + 1).rightJustified(8, '0') + ".WAV "
                   + (n == 0 ? QByteArray("01:05 Finished") : "00:" + QByteArray::number(n + 1).rightJustified(2, '0'));
    QCOMPARE(readFile(out), "Time,Latitude,Longitude,Audio\r\n2024-05-01 10:00:00,1.0000000,2.0000000,"
                                + entries + " / and 15 file(s) more\r\n");
    QList<QStringList> rows;
    // Parsing the file back shows the long cell stays one field: four per row.
    PLIX_READ_CSV(out, ',', rows);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].size(), 4);
    QCOMPARE(rows[1][3], QString::fromLatin1(entries + " / and 15 file(s) more"));
}

void TestXmlWriterQuantities::waypointsCarryTheNotes_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("waypointText");  // what follows the waypoint's name
    QTest::addColumn<QByteArray>("trackText");     // what follows the track point's time and name

    // GPX 1.1 notes list depth, water temperature and heading in call order. Waypoint and track
    // point carry the same text.
    const QByteArray notes = "<cmt>Depth: 3.00 meters (min 2.50, max 3.50)\r\nWater temperature: 20.00 C (min 19.00, max 21.00)\r\n"
                             "Heading 12.00 degrees (min 10.00, max 20.00)\r\n</cmt>\r\n";
    QTest::newRow("gpx 1.1") << int(FormatGpx11) << notes << notes;
    const QByteArray elements = "<extensions>" + element("Depth", "3.00", "2.50", "3.50") + element("WaterTemp", "20.00", "19.00", "21.00")
                                + element("Heading", "12.00", "10.00", "20.00") + "</extensions>\r\n";
    QTest::newRow("extended") << int(FormatGpxExtended) << elements << elements;
    const QByteArray heading = "<cmt>Heading 12.00 degrees (min 10.00, max 20.00)\r\n</cmt>\r\n";
    // In this flavour heading stays a note, while depth and water temperature become gpxx
    // elements. Each sits in its own WaypointExtension in the waypoint and its own
    // TrackPointExtension in the track point.
    QTest::newRow("garmin")
        << int(FormatGpxGarminV3)
        << heading + "<extensions><gpxx:WaypointExtension><gpxx:Depth>3.000</gpxx:Depth></gpxx:WaypointExtension>"
                     "<gpxx:WaypointExtension><gpxx:Temperature>20.000</gpxx:Temperature></gpxx:WaypointExtension></extensions>\r\n"
        << heading + "<extensions><gpxx:TrackPointExtension><gpxx:Depth>3.000</gpxx:Depth></gpxx:TrackPointExtension>"
                     "<gpxx:TrackPointExtension><gpxx:Temperature>20.000</gpxx:Temperature></gpxx:TrackPointExtension></extensions>\r\n";
    // FormatGpxRaymarine writes depth and the water temperature in kelvin as its own elements, the
    // same in both places.
    const QByteArray raymarine = heading + "<extensions><raymarine:WaterDepth>3.00</raymarine:WaterDepth>"
                                           "<raymarine:WaterTemp>293.15</raymarine:WaterTemp></extensions>\r\n";
    QTest::newRow("raymarine") << int(FormatGpxRaymarine) << raymarine << raymarine;
}

// In waypoint mode every note and element goes to the waypoint as well.
void TestXmlWriterQuantities::waypointsCarryTheNotes()
{
    QFETCH(int, format);
    QFETCH(QByteArray, waypointText);
    QFETCH(QByteArray, trackText);
    const QString out = nextFile("gpx");
    {
        XmlWriter w(out, format, true, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 0));
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.BeginSegment(QString()));
        // Depth and water need four slots; heading has six.
        Record depth{2.5, 3.5, 3.2, 3};
        Record water{19, 21, 20.5, 20};
        Record heading{10, 20, 15, 12, 14, 13};
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        // false keeps metres and °C.
        QVERIFY(w.AddPointDepth(depth.data(), false));
        QVERIFY(w.AddPointWaterTemp(water.data(), false));
        QVERIFY(w.AddPointHeading(heading.data()));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.WaypointsFinished());
        QVERIFY(w.End());
    }
    // Only GPX 1.1 adds an elevation, and it goes into the waypoint as well.
    const QByteArray ele = format == FormatGpx11 ? "<ele>-3.00</ele>\r\n" : "";
    const QByteArray text = readFile(out);
    // The waypoint has the name but no time element.
    QVERIFY2(text.contains("<wpt lat=\"1.000000000\" lon=\"2.000000000\">" + ele + "<name>2024-05-01 10:00:00.000</name>"
                           + waypointText + "</wpt>\r\n"),
             text.constData());
    const QByteArray name = format == FormatGpxGarminV3 ? "" : "<name>2024-05-01 10:00:00.000</name>";
    QVERIFY2(text.contains("<trkpt lat=\"1.000000000\" lon=\"2.000000000\">" + ele + "<time>2024-05-01T10:00:00.000Z</time>"
                           + name + trackText + "</trkpt>\r\n"),
             text.constData());
    gpxFiles << out;
}

// Depth and water temperature of one point: two Garmin elements in one
// extensions element, and no notes.
void TestXmlWriterQuantities::garminDepthAndWaterTemperature()
{
    const QString out = nextFile("gpx");
    {
        XmlWriter w(out, FormatGpxGarminV3, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(SummerTime, 0));
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.BeginSegment(QString()));
        Record depth{2.5, 3.5, 3.2, 3};
        Record water{19, 21, 20.5, 20};
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        // true asks for feet and °F, yet the gpxx elements stay at 3.000 m and 20.000 °C.
        QVERIFY(w.AddPointDepth(depth.data(), true));
        QVERIFY(w.AddPointWaterTemp(water.data(), true));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.End());
    }
    QVERIFY(readFile(out).contains(
        "<time>2024-05-01T10:00:00.000Z</time><extensions><gpxx:TrackPointExtension><gpxx:Depth>3.000</gpxx:Depth>"
        "</gpxx:TrackPointExtension><gpxx:TrackPointExtension><gpxx:Temperature>20.000</gpxx:Temperature>"
        "</gpxx:TrackPointExtension></extensions>\r\n</trkpt>\r\n"));
    gpxFiles << out;
}

void TestXmlWriterQuantities::fullPoint_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("waypoints");
    QTest::addColumn<uint>("units");
    // Each format from FormatGpx11 to FormatCsv runs with two unit sets. GPX formats run a third
    // time in waypoint mode, which CSV lacks.
    for (int format = FormatGpx11; format <= FormatCsv; ++format) {
        // All unit bits except the two speed ones.
        QTest::addRow("format %d metric", format) << format << false << uint(OptUnitMask & ~uint(OptKnots) & ~uint(OptMph));
        QTest::addRow("format %d other units", format) << format << false << uint(OptKnots);
        if (format != FormatCsv)
            QTest::addRow("format %d waypoints", format) << format << true << uint(OptMph);
    }
}

// Every quantity of a point in the conversion's order: the documents stay
// valid and the table keeps one field count.
void TestXmlWriterQuantities::fullPoint()
{
    QFETCH(int, format);
    QFETCH(bool, waypoints);
    QFETCH(uint, units);
    // The calls take flags, so each is derived from one option bit. fahrenheit, psi, gallons and
    // km are true when the bit for the other unit is clear.
    const uint speed = units & (OptKnots | OptMph);
    const bool feet = units & OptFeet;
    const bool fahrenheit = !(units & OptCelsius);
    const bool psi = !(units & OptKpa);
    const bool gallons = !(units & OptLiters);
    const bool km = !(units & OptNauticalMiles);
    const QString out = nextFile(format == FormatCsv ? "csv" : "gpx");
    {
        XmlWriter w(out, format, waypoints, QLatin1Char(','), true);
        QVERIFY(w.Begin(SummerTime, 0));
        QVERIFY(w.BeginTrack(QStringLiteral("My Vessel Track")));
        QVERIFY(w.BeginSegment(QStringLiteral("/data/x.DAT")));
        for (int p = 0; p < 3; ++p) {
            // 60 equal records per point: min 1, max 3, last 2, average and median 2, point value
            // 2.5 + p. Each call gets its own record because some calls convert theirs in place.
            std::vector<Record> r(60, Record{1, 3, 2, 2.5 + p, 2, 2});
            auto at = [&r](int i) { return r[size_t(i)].data(); };
            bool loadCells[50] = {};
            // Three load cells: the first, the last and one between.
            loadCells[0] = loadCells[12] = loadCells[49] = true;
            double cellValues[50 * StatSlotsPlain];
            std::fill(std::begin(cellValues), std::end(cellValues), 5.0);
            std::vector<quint32> files{1, 2};
            // The first file is finished and 65 s long, the second 3 s; the last check expects
            // 01:05 Finished and 00:03.
            std::vector<quint16> info{0x8000 | 65, 3};
            QVERIFY(w.BeginPoint(59.5 + p * 0.01, 10.25));
            QVERIFY(w.AddPointTime(SummerTime + p * 60, 0));
            QVERIFY(w.AddPointTrueWind(at(0), at(1), at(2), speed));
            QVERIFY(w.AddPointApparentWind(at(3), at(4), speed));
            QVERIFY(w.AddPointSTW(at(5), speed));
            QVERIFY(w.AddPointHeading(at(6)));
            QVERIFY(w.AddROT(at(7)));
            QVERIFY(w.AddPointSOG(at(8), speed));
            QVERIFY(w.AddPointCOG(at(9)));
            QVERIFY(w.AddPointDepth(at(10), feet));
            QVERIFY(w.AddPointYaw(at(11)));
            QVERIFY(w.AddPointRoll(at(12)));
            QVERIFY(w.AddPointPitch(at(13)));
            QVERIFY(w.AddRudders(at(14), at(15)));
            QVERIFY(w.AddTrim(at(16), at(17)));
            QVERIFY(w.AddPointPressure(at(18)));
            QVERIFY(w.AddPointAirTemp(at(19), fahrenheit));
            QVERIFY(w.AddPointHumidityOutside(at(20)));
            QVERIFY(w.AddPointWaterTemp(at(21), fahrenheit));
            QVERIFY(w.AddPointHumidityInside(at(22)));
            QVERIFY(w.AddPointInisdeTemp(at(23), fahrenheit));
            QVERIFY(w.AddPointMainCabinTemp(at(24), fahrenheit));
            QVERIFY(w.AddPointFridgeTemp(at(25), fahrenheit));
            QVERIFY(w.AddPointFreezerTemp(at(26), fahrenheit));
            QVERIFY(w.AddPointLiveWellTemp(at(27), fahrenheit));
            QVERIFY(w.AddPointBiteWellTemp(at(28), fahrenheit));
            QVERIFY(w.AddPointEngineRoomTemp(at(29), fahrenheit));
            QVERIFY(w.AddPointHeatingTemp(at(30), fahrenheit));
            // Log and trip are plain numbers, not records.
            QVERIFY(w.AddPointLogTrip(1200.5, 3.25, km));
            // Engines given as nullptr contribute no CSV columns.
            QVERIFY(w.AddPointEngine(at(31), at(32), nullptr, nullptr));
            QVERIFY(w.AddPointEngineHours(at(33), at(34), nullptr, nullptr));
            QVERIFY(w.AddPointFuelRate(at(35), at(36), nullptr, nullptr, gallons));
            // Load is given for engines 1 and 4 only.
            QVERIFY(w.AddPointEngLoad(at(37), nullptr, nullptr, at(38)));
            QVERIFY(w.AddPointBoost(at(39), nullptr, nullptr, nullptr, psi));
            QVERIFY(w.AddPointCoolTemperature(at(40), at(41), at(42), at(43), fahrenheit));
            QVERIFY(w.AddPointCoolPressure(at(44), nullptr, nullptr, nullptr, psi));
            QVERIFY(w.AddPointOilTemperature(at(45), nullptr, nullptr, nullptr, fahrenheit));
            QVERIFY(w.AddPointOilPressure(at(46), nullptr, nullptr, nullptr, psi));
            QVERIFY(w.AddPointExhaust(at(47), nullptr, nullptr, nullptr, fahrenheit));
            QVERIFY(w.AddPointTransTemperature(at(48), nullptr, nullptr, nullptr, fahrenheit));
            QVERIFY(w.AddPointTransPressure(at(49), nullptr, nullptr, nullptr, psi));
            QVERIFY(w.AddPointVoltage(at(50)));
            QVERIFY(w.AddPointVoltage2(at(51)));
            QVERIFY(w.AddPointFuelTank(0, at(52), 200, gallons));
            // Capacity -1 stands for an unknown tank size.
            QVERIFY(w.AddPointFuelTank(1, at(53), -1, gallons));
            QVERIFY(w.AddPointFreshTank(0, at(54), 100, gallons));
            QVERIFY(w.AddPointFreshTank(1, at(55), 100, gallons));
            QVERIFY(w.AddPointBlackTank(0, at(56), 50, gallons));
            QVERIFY(w.AddPointBlackTank(1, at(57), 50, gallons));
            QVERIFY(w.AddAudio(2, files.data(), info.data()));
            QVERIFY(w.AddDiverseYachts(loadCells, cellValues));
            QVERIFY(w.EndPoint());
        }
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.WaypointsFinished());
        QVERIFY(w.End());
    }
    // GPX output is validated in the last slot; CSV is parsed here.
    if (format != FormatCsv) {
        gpxFiles << out;
        return;
    }
    QList<QStringList> rows;
    PLIX_READ_CSV(out, ';', rows);
    // A header and one row per point.
    QCOMPARE(rows.size(), 4);
    // 87 engine columns stay empty (engines not given) and 47 of the 50 load cells.
    QCOMPARE(rows[0].size(), CsvColumnCount - 87 - 3 * 47);
    // Every row has as many fields as the header, so no quantity adds or drops a field.
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), rows[0].size());
    // Audio is the last column, and each point's cell joins its entries with " / ".
    QCOMPARE(rows[0].last(), QStringLiteral("Audio"));
    QCOMPARE(rows[1].last(), QStringLiteral("00000001.WAV 01:05 Finished / 00000002.WAV 00:03"));
}

// A document format the writer does not know turns into GPX 1.1 at Begin; before
// that, the quantities leave the point alone.
void TestXmlWriterQuantities::formatOutOfRangeWritesNothing()
{
    const QString out = nextFile("gpx");
    {
        XmlWriter w(out, 7, false, QLatin1Char('.'), true);
        Record depth{2.5, 3.5, 3.2, 3};
        // Called before Begin, the depth call returns true and leaves the record in metres
        // although feet are asked for.
        QVERIFY(w.AddPointDepth(depth.data(), true));
        QVERIFY(w.AddPointEngineHours(depth.data(), nullptr, nullptr, nullptr));
        // StatAtPoint is the point slot, still 3 m.
        QCOMPARE(depth[StatAtPoint], 3.0);
        QVERIFY(w.Begin(SummerTime, 0));
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.BeginSegment(QString()));
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        QVERIFY(w.AddPointDepth(depth.data(), false));
        QVERIFY(w.EndPoint());
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.End());
    }
    // After Begin, the depth appears as in GPX 1.1: elevation, name and note.
    QVERIFY(readFile(out).contains("<ele>-3.00</ele>\r\n<time>2024-05-01T10:00:00.000Z</time><name>2024-05-01 10:00:00.000</name>"
                                   "<cmt>Depth: 3.00 meters (min 2.50, max 3.50)\r\n</cmt>\r\n</trkpt>"));
    gpxFiles << out;
}

void TestXmlWriterQuantities::everyWrittenGpxValidates()
{
    // More than 100 files shows the data-driven slots ran first. Run alone, this slot fails here.
    QVERIFY(gpxFiles.size() > 100);
    PLIX_VERIFY_GPX_VALID(gpxFiles);
}

QTEST_GUILESS_MAIN(TestXmlWriterQuantities)
#include "tst_xmlwriter_quantities.moc"
