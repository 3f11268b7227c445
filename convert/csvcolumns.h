#pragma once
// The columns of the CSV table: one header line of 439 names, then one row
// per output point. Columns are counted from 1 as a spreadsheet shows them.

#include <QByteArray>

class QIODevice;

constexpr int CsvColumnCount = 439;
// The row's numeric cells hold columns 2 to 439; cell c is column c + 2.
constexpr int CsvCellCount = CsvColumnCount - 1;

// Index = column - 1.
extern const char *const CsvColumnNames[CsvColumnCount];

// First column of each group of the table.
enum CsvColumn : int {
    ColTime = 1,
    ColLatitude = 2,
    ColLongitude = 3,
    ColDepth = 4,
    ColTws = 7,
    ColTwd = 12,
    ColTwa = 17,
    ColAws = 22,
    ColAwa = 27,
    ColStw = 32,
    ColHeading = 35,
    ColRot = 38,
    ColCog = 43,
    ColSog = 46,
    ColAtmPressure = 49,
    ColAirTemp = 52,
    ColWaterTemp = 55,
    ColInsideAirTemp = 58,
    ColMainCabinTemp = 61,
    ColFridgeTemp = 64,
    ColFreezerTemp = 67,
    ColLiveWellTemp = 70,
    ColBiteWellTemp = 73,
    ColEngineRoomTemp = 76,
    ColHeatingSystemTemp = 79,
    ColHumidityInside = 82,
    ColHumidityOutside = 85,
    ColBattery1 = 88,
    ColBattery2 = 91,
    ColLog = 94,
    ColTrip = 95,
    ColEngineRpm = 96,            // three per engine
    ColMotorHours = 108,          // two per engine
    ColFuelRate = 116,            // four per engine
    ColEngineLoad = 132,          // three per engine
    ColBoost = 144,
    ColEngineTemp = 156,
    ColCoolantPressure = 168,
    ColOilTemp = 180,
    ColOilPressure = 192,
    ColExhaustTemp = 204,
    ColTransmissionOilTemp = 216,
    ColTransmissionOilPressure = 228,
    ColYaw = 240,
    ColPitch = 245,
    ColRoll = 250,
    ColRudder = 255,
    ColRudder2 = 260,
    ColTrimTabPort = 265,
    ColTrimTabStbd = 268,
    ColFuelTank1 = 271,
    ColFuelTank2 = 274,
    ColWaterTank1 = 277,
    ColWaterTank2 = 280,
    ColBlackTank1 = 283,
    ColBlackTank2 = 286,
    ColLoadCells = 289,           // three per load cell
    ColAudio = 439,
};

constexpr int cellOf(int column)
{
    return column - 2;
}

// The header line: every name, joined by the separator, ended by "\n".
QByteArray csvHeader(char separator);

// Removing the columns that never received a value, once the table is
// written. A line is simplified (trimmed, every inner run of white space made
// one blank), cut into fields at the separator and put together again from
// the fields kept (field 0 always) with "\r\n" at its end.
class CsvColumnFilter
{
public:
    // `kept` marks the fields to keep; field 0 is kept whatever it says.
    CsvColumnFilter(char separator, const bool (&kept)[CsvColumnCount]);

    // One line, without or with its line end, into `out`; false when the
    // simplified line has not exactly CsvColumnCount fields (`out` is then
    // undefined).
    bool pruneLine(const char *line, int length, QByteArray &out) const;

private:
    char separator;
    // For each field, the first one after it that is kept where the field
    // before it is dropped, or the other way round; CsvColumnCount when there
    // is none.
    short nextChange[CsvColumnCount];
};

// Writes the table read from `in` pruned to `out`. False when a line has not
// exactly CsvColumnCount fields, the table has no header and row, or a read
// or write failed; `out` then holds no usable table.
bool pruneCsvColumns(QIODevice &in, QIODevice &out, const CsvColumnFilter &filter);
