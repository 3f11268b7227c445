// The point's quantities as text notes (GPX 1.1 and the Garmin and Raymarine
// flavours), each converted to the unit it is shown in.

#include "cformat.h"
#include "loadcells.h"
#include "statrecord.h"
#include "xmlwriter_pointformat.h"

#include <cmath>

using namespace pointformat;

namespace {

// At most 20 audio files are listed, one per line. With 25 files, the twenty-first line reads
// "...and 5 audio file(s) more".
constexpr int AudioNotesListed = 20;

void appendValues(QByteArray &out, const char *format, int values, const double *stat)
{
    // The format must take five doubles in the order at point, median, average, min, max, or three
    // doubles for any other count.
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

bool XmlWriter::NoteFormat::values(const Quantity &q, double *stat)
{
    QByteArray &text = w.newText();
    appendValues(text, q.note, q.values, stat);
    w.addNote(text);
    return true;
}

bool XmlWriter::NoteFormat::temperature(const Temperature &q, double *stat, bool fahrenheit)
{
    // The caller's record is converted in place before printing, so later users of it see
    // Fahrenheit.
    if (fahrenheit)
        toFahrenheit(stat, StatSlotsPlain);
    QByteArray &text = w.newText();
    appendFormat(text, q.note, stat[StatAtPoint], temperatureLetter(fahrenheit), stat[StatMin], stat[StatMax]);
    w.addNote(text);
    return true;
}

bool XmlWriter::NoteFormat::speed(const Speed &q, double *stat, SpeedUnit unit)
{
    // Converted in place like a temperature, over the plain slots only.
    toSpeedUnit(stat, StatSlotsPlain, unit);
    w.addNoteFormat("%s %.2f %s (min %.2f, max %.2f)\r\n", q.name, stat[StatAtPoint], speedUnitText(unit), stat[StatMin],
                    stat[StatMax]);
    return true;
}

bool XmlWriter::NoteFormat::wind(char kind, double *speed, double *second, double *angle, SpeedUnit unit)
{
    const char secondLetter = kind == 'T' ? 'D' : 'A';
    // Speed converts through the median slots, which include the median and the average. The
    // direction or angle is in degrees and is not converted.
    toSpeedUnit(speed, StatSlotsMedian, unit);
    QByteArray &text = w.newText();
    appendFormat(text, "%cWS %.2f %s (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", kind, speed[StatAtPoint],
                 speedUnitText(unit), speed[StatMedian], speed[StatAverage], speed[StatMin], speed[StatMax]);
    appendFormat(text, "%cW%c %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", kind, secondLetter,
                 second[StatAtPoint], second[StatMedian], second[StatAverage], second[StatMin], second[StatMax]);
    if (angle)
        appendValues(text, "TWA %.2f degrees (med %.2f, avg %.2f, min %.2f, max %.2f)\r\n", FiveValues, angle);
    w.addNote(text);
    return true;
}

bool XmlWriter::NoteFormat::depth(double *stat, bool feet)
{
    // Depth is multiplied while printing rather than converted in place, so the record keeps
    // metres.
    const double factor = feet ? FeetPerMetre : 1;
    w.addNoteFormat(feet ? "Depth: %.2f ft (min %.2f, max %.2f)\r\n" : "Depth: %.2f meters (min %.2f, max %.2f)\r\n",
                    stat[StatAtPoint] * factor, stat[StatMin] * factor, stat[StatMax] * factor);
    // Depth as a negative elevation. The negated value is printed, so that a
    // transducer offset above the surface gives a positive one; a depth that
    // is not a number has no elevation at all.
    w.pointEle.resize(0);
    // The elevation uses the metre value even when the note shows feet, so 3.2 m prints
    // <ele>-3.20</ele>.
    if (std::isfinite(stat[StatAtPoint]))
        appendFormat(w.pointEle, "<ele>%.2f</ele>\r\n", -stat[StatAtPoint]);
    return true;
}

bool XmlWriter::NoteFormat::logTrip(double log, double trip, bool km)
{
    // Log and trip come in nautical miles and are scaled only for km.
    if (km)
        w.addNoteFormat("Log %.2f km\r\nTrip %.2f km\r\n", log * KmPerNauticalMile, trip * KmPerNauticalMile);
    else
        w.addNoteFormat("Log %.2f nm\r\nTrip %.2f nm\n", log, trip);
    return true;
}

bool XmlWriter::NoteFormat::trim(double *port, double *starboard)
{
    QByteArray &text = w.newText();
    text += "Trim tabs: ";
    if (port)
        appendValues(text, "%.1f %% (min %.1f, max %.1f)", ThreeValues, port);
    // The separator appears only when both tabs are given.
    if (port && starboard)
        text += ", ";
    if (starboard)
        appendValues(text, "%.1f %% (min %.1f, max %.1f)", ThreeValues, starboard);
    text += "\r\n";
    w.addNote(text);
    return true;
}

bool XmlWriter::NoteFormat::tank(const Tank &tank, int index, double *level, int capacity, bool gallons)
{
    QByteArray &text = w.newText();
    appendFormat(text, tank.note, index + 1, level[StatAtPoint], level[StatMin], level[StatMax]);
    // A positive capacity in litres ends the line with the tank size, converted to whole US
    // gallons when gallons are chosen. Zero or less ends the line without a size.
    if (capacity > 0 && gallons)
        appendFormat(text, ". Tank size %i US gallons.\r\n", toGallonInt(capacity));
    else if (capacity > 0)
        appendFormat(text, ". Tank size %i liters.\r\n", capacity);
    else
        text += "\r\n";
    w.addNote(text);
    return true;
}

bool XmlWriter::NoteFormat::audio(int count, const quint32 *files, const quint16 *info)
{
    // The loop runs one step past the limit, so the twenty-first step writes the summary line and
    // stops.
    for (int i = 0; i < count && i <= AudioNotesListed; ++i) {
        if (i == AudioNotesListed) {
            w.addNoteFormat("...and %i audio file(s) more", count - AudioNotesListed);
            break;
        }
        const int length = info[i] & AudioLengthMask;
        w.addNoteFormat("File %08i.WAV %02d:%02d%s\r\n", int(files[i]), length / 60, length % 60,
                        info[i] & AudioFinishedBit ? " Finished" : "");
    }
    return true;
}

bool XmlWriter::NoteFormat::loadCells(const bool *present, const double *values)
{
    for (int n = 0; n < LoadCellCount; ++n) {
        // One plain record per load cell; absent cells are skipped.
        const double *stat = values + n * StatSlotsPlain;
        if (present[n])
            w.addNoteFormat("DY %s load %.2f kg (min %.2f, max %.2f)\r\n", dy_names[n], stat[StatAtPoint],
                            stat[StatMin], stat[StatMax]);
    }
    return true;
}

bool XmlWriter::NoteFormat::engines(const EngineRow &row, const Engines &engines, bool chosen)
{
    const int shown = shownEngines(engines);
    // With notesConvertShown, only the engines in the note are converted; otherwise all four
    // positions are, skipping nulls.
    if (row.convert && chosen)
        convertEngines(row, engines, row.notesConvertShown ? shown : int(engines.size()));
    QByteArray &text = w.newText();
    // chosen also selects the unit text: units[1] when set, units[0] otherwise.
    row.note(text, row, engines, shown, row.units[chosen ? 1 : 0]);
    w.addNote(text);
    return true;
}

// Chart plotters read the water temperature and the depth from their own
// elements: Garmin's in °C and metres, Raymarine's in kelvin and metres.

bool XmlWriter::GarminNoteFormat::waterTemperature(const Temperature &, double *stat, bool)
{
    const double celsius = stat[StatAtPoint];
    // The chosen unit is ignored. The value goes straight into the track point's extension in °C
    // with three decimals, and into the waypoint's too in waypoint mode; nothing is added to the
    // notes.
    appendFormat(w.trkExt, "<gpxx:TrackPointExtension><gpxx:Temperature>%.3f</gpxx:Temperature></gpxx:TrackPointExtension>",
                 celsius);
    if (w.waypointMode)
        appendFormat(w.wptExt, "<gpxx:WaypointExtension><gpxx:Temperature>%.3f</gpxx:Temperature></gpxx:WaypointExtension>",
                     celsius);
    return true;
}

bool XmlWriter::GarminNoteFormat::depth(double *stat, bool)
{
    // Depth is written in metres whatever the feet flag says, in the same track point and waypoint
    // buffers as the water temperature.
    appendFormat(w.trkExt, "<gpxx:TrackPointExtension><gpxx:Depth>%.3f</gpxx:Depth></gpxx:TrackPointExtension>",
                 stat[StatAtPoint]);
    if (w.waypointMode)
        appendFormat(w.wptExt, "<gpxx:WaypointExtension><gpxx:Depth>%.3f</gpxx:Depth></gpxx:WaypointExtension>",
                     stat[StatAtPoint]);
    return true;
}

bool XmlWriter::RaymarineNoteFormat::waterTemperature(const Temperature &, double *stat, bool)
{
    // Kelvin is the Celsius record plus KelvinAtZeroCelsius; the fahrenheit flag is ignored.
    w.addExtensionFormat("<raymarine:WaterTemp>%.2f</raymarine:WaterTemp>", stat[StatAtPoint] + KelvinAtZeroCelsius);
    return true;
}

bool XmlWriter::RaymarineNoteFormat::depth(double *stat, bool)
{
    // The depth stays in metres, and the feet flag is ignored.
    w.addExtensionFormat("<raymarine:WaterDepth>%.2f</raymarine:WaterDepth>", stat[StatAtPoint]);
    return true;
}
