// The point's quantities as cells of the CSV row, in the chosen units.

#include "cformat.h"
#include "csvcolumns.h"
#include "loadcells.h"
#include "statrecord.h"
#include "xmlwriter_pointformat.h"

using namespace pointformat;

namespace {
// At most this many audio files are described in the text cell; the next one adds a count of the
// rest instead.
constexpr int AudioCellsListed = 10;
} // namespace

void XmlWriter::CsvFormat::cells(int column, const double *stat, CellKind kind)
{
    // setTable copies the slots chosen by `kind` from the first cell on and does nothing for a
    // null record.
    w.setTable(cellOf(column), stat, kind);
}

bool XmlWriter::CsvFormat::values(const Quantity &q, double *stat)
{
    // A quantity marked FiveValues fills five cells; any other fills value, min and max.
    cells(q.column, stat, q.values == FiveValues ? CellKind::AllFive : CellKind::ValueMinMax);
    return true;
}

bool XmlWriter::CsvFormat::temperature(const Temperature &q, double *stat, bool fahrenheit)
{
    // The record is converted in place before it is copied, so the caller's values change too.
    if (fahrenheit)
        toFahrenheit(stat, StatSlotsPlain);
    cells(q.column, stat, CellKind::ValueMinMax);
    return true;
}

bool XmlWriter::CsvFormat::speed(const Speed &q, double *stat, SpeedUnit unit)
{
    toSpeedUnit(stat, StatSlotsPlain, unit);
    cells(q.column, stat, CellKind::ValueMinMax);
    return true;
}

bool XmlWriter::CsvFormat::wind(char kind, double *speed, double *second, double *angle, SpeedUnit unit)
{
    const bool trueWind = kind == 'T';
    // Speed is converted over StatSlotsMedian slots because all five statistics, the median
    // included, are copied. The direction and angle records stay as they are.
    toSpeedUnit(speed, StatSlotsMedian, unit);
    cells(trueWind ? ColTws : ColAws, speed, CellKind::AllFive);
    cells(trueWind ? ColTwd : ColAwa, second, CellKind::AllFive);
    if (angle)
        cells(ColTwa, angle, CellKind::AllFive);
    return true;
}

bool XmlWriter::CsvFormat::depth(double *stat, bool feet)
{
    if (feet)
        toFeets(stat, StatSlotsPlain);
    cells(ColDepth, stat, CellKind::ValueMinMax);
    return true;
}

bool XmlWriter::CsvFormat::logTrip(double log, double trip, bool km)
{
    // Log and trip are single values, not statistics records. With km chosen, 10 is written as
    // 18.52.
    const double factor = km ? KmPerNauticalMile : 1;
    w.cells[cellOf(ColLog)] = log * factor;
    w.cells[cellOf(ColTrip)] = trip * factor;
    return true;
}

bool XmlWriter::CsvFormat::trim(double *port, double *starboard)
{
    if (port)
        cells(ColTrimTabPort, port, CellKind::ValueMinMax);
    if (starboard)
        cells(ColTrimTabStbd, starboard, CellKind::ValueMinMax);
    return true;
}

bool XmlWriter::CsvFormat::tank(const Tank &tank, int index, double *level, int, bool)
{
    // Index 0 fills the tank's first column, and any other index fills its second. Capacity and
    // the gallons flag are not used in the table.
    cells(tank.column[index == 0 ? 0 : 1], level, CellKind::ValueMinMax);
    return true;
}

bool XmlWriter::CsvFormat::audio(int count, const quint32 *files, const quint16 *info)
{
    for (int i = 0; i < count; ++i) {
        // The cell holds the last index written, count - 1, and is not set when count is 0.
        w.cells[cellOf(ColAudio)] = i;
        if (i < AudioCellsListed) {
            if (!w.csvAudio.isEmpty())
                w.csvAudio += " / ";
            // With 12 files, files 0 to 9 are described, i = 10 appends " / and 2 file(s) more",
            // and i = 11 adds nothing. A length of 125 is written as 02:05.
            const int length = info[i] & AudioLengthMask;
            appendFormat(w.csvAudio, "%08i.WAV %02d:%02d%s", int(files[i]), length / 60, length % 60,
                         info[i] & AudioFinishedBit ? " Finished" : "");
        } else if (i == AudioCellsListed) {
            appendFormat(w.csvAudio, " / and %i file(s) more", count - AudioCellsListed);
        }
    }
    return true;
}

bool XmlWriter::CsvFormat::loadCells(const bool *present, const double *values)
{
    for (int n = 0; n < LoadCellCount; ++n) {
        // Each load cell's record takes StatSlotsPlain doubles, so the n-th one starts at n *
        // StatSlotsPlain.
        if (present[n])
            cells(loadCellColumn(n), values + n * StatSlotsPlain, CellKind::ValueMinMax);
    }
    return true;
}

bool XmlWriter::CsvFormat::engines(const EngineRow &row, const Engines &engines, bool chosen)
{
    // The values are converted only when the row has a conversion and its unit is chosen.
    if (row.convert && chosen)
        convertEngines(row, engines);
    for (size_t i = 0; i < engines.size(); ++i) {
        if (engines[i])
            cells(row.firstColumn + int(i) * row.columnsPerEngine, engines[i], row.kind);
    }
    return true;
}
