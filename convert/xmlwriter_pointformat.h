#pragma once
// Inside the track writer: how one quantity is shown, and the point formats
// that show it. Each Add* operation hands its quantity to the format the
// document was opened with: text notes (GPX 1.1, and the Garmin and
// Raymarine flavours, whose depth and water temperature go to their own
// elements), the maker's extension elements, or the cells of a CSV row. A
// format the writer does not know is the base class, which shows nothing.

#include "unitconversion.h"
#include "xmlwriter.h"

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

struct XmlWriter::Speed {
    const char *name;  // of the note and the element
    int column;
};

struct XmlWriter::Tank {
    const char *note;     // tank number, value, min, max
    const char *element;  // with the tank number
    int column[2];
};

// An engine quantity: one record per engine, engine 1 always given.
struct XmlWriter::EngineRow {
    using Note = void (*)(QByteArray &out, const EngineRow &row, const Engines &engines, int shown, const char *unit);
    Note note;            // the note line of the engines shown
    const char *first;    // for `note`: the text of engine 1 and of each further engine, where it uses them
    const char *more;
    const char *units[2]; // the unit text: metric, chosen
    const char *element;
    int firstColumn;      // engine 1's first column
    int columnsPerEngine;
    CellKind kind;
    // The conversion the chosen unit asks for, over the first `convertSlots`
    // slots of each record: in the notes and the cells, and with
    // `convertEverywhere` in the elements too; with `notesConvertShown` the
    // notes convert only the engines they show.
    void (*convert)(double *, int);
    int convertSlots;
    bool convertEverywhere;
    bool notesConvertShown;
};

class XmlWriter::PointFormat
{
public:
    explicit PointFormat(XmlWriter &writer) : w(writer) {}
    virtual ~PointFormat() = default;

    // Each shows one quantity of the current point and returns true; records
    // may be converted in place to the unit shown.
    virtual bool values(const Quantity &, double *) { return true; }
    virtual bool temperature(const Temperature &, double *, bool) { return true; }
    virtual bool waterTemperature(const Temperature &q, double *stat, bool fahrenheit)
    {
        return temperature(q, stat, fahrenheit);
    }
    virtual bool speed(const Speed &, double *, SpeedUnit) { return true; }
    // kind 'T' (true wind, with an optional angle) or 'A' (apparent wind)
    virtual bool wind(char, double *, double *, double *, SpeedUnit) { return true; }
    virtual bool depth(double *, bool) { return true; }
    virtual bool logTrip(double, double, bool) { return true; }
    virtual bool trim(double *, double *) { return true; }
    virtual bool tank(const Tank &, int, double *, int, bool) { return true; }
    virtual bool audio(int, const quint32 *, const quint16 *) { return true; }
    virtual bool loadCells(const bool *, const double *) { return true; }
    virtual bool engines(const EngineRow &, const Engines &, bool) { return true; }

protected:
    // Converts every given engine's record, or the first `count`.
    static void convertEngines(const EngineRow &row, const Engines &engines, int count = 4);
    static int shownEngines(const Engines &engines);

    XmlWriter &w;
};

class XmlWriter::NoteFormat : public PointFormat
{
public:
    using PointFormat::PointFormat;
    bool values(const Quantity &q, double *stat) override;
    bool temperature(const Temperature &q, double *stat, bool fahrenheit) override;
    bool speed(const Speed &q, double *stat, SpeedUnit unit) override;
    bool wind(char kind, double *speed, double *second, double *angle, SpeedUnit unit) override;
    bool depth(double *stat, bool feet) override;
    bool logTrip(double log, double trip, bool km) override;
    bool trim(double *port, double *starboard) override;
    bool tank(const Tank &tank, int index, double *level, int capacity, bool gallons) override;
    bool audio(int count, const quint32 *files, const quint16 *info) override;
    bool loadCells(const bool *present, const double *values) override;
    bool engines(const EngineRow &row, const Engines &engines, bool chosen) override;
};

// Notes, but depth and water temperature as Garmin track point (and waypoint) extensions.
class XmlWriter::GarminNoteFormat : public NoteFormat
{
public:
    using NoteFormat::NoteFormat;
    bool waterTemperature(const Temperature &q, double *stat, bool fahrenheit) override;
    bool depth(double *stat, bool feet) override;
};

// Notes, but depth and water temperature as Raymarine extensions.
class XmlWriter::RaymarineNoteFormat : public NoteFormat
{
public:
    using NoteFormat::NoteFormat;
    bool waterTemperature(const Temperature &q, double *stat, bool fahrenheit) override;
    bool depth(double *stat, bool feet) override;
};

// The maker's extension elements, in the reader's units.
class XmlWriter::ExtensionFormat : public PointFormat
{
public:
    using PointFormat::PointFormat;
    bool values(const Quantity &q, double *stat) override;
    bool temperature(const Temperature &q, double *stat, bool fahrenheit) override;
    bool speed(const Speed &q, double *stat, SpeedUnit unit) override;
    bool wind(char kind, double *speed, double *second, double *angle, SpeedUnit unit) override;
    bool depth(double *stat, bool feet) override;
    bool logTrip(double log, double trip, bool km) override;
    bool trim(double *port, double *starboard) override;
    bool tank(const Tank &tank, int index, double *level, int capacity, bool gallons) override;
    bool audio(int count, const quint32 *files, const quint16 *info) override;
    bool loadCells(const bool *present, const double *values) override;
    bool engines(const EngineRow &row, const Engines &engines, bool chosen) override;

private:
    void element(const char *name, const double *stat, const char *idElement = "");
};

// The cells of the CSV row, in the chosen units.
class XmlWriter::CsvFormat : public PointFormat
{
public:
    using PointFormat::PointFormat;
    bool values(const Quantity &q, double *stat) override;
    bool temperature(const Temperature &q, double *stat, bool fahrenheit) override;
    bool speed(const Speed &q, double *stat, SpeedUnit unit) override;
    bool wind(char kind, double *speed, double *second, double *angle, SpeedUnit unit) override;
    bool depth(double *stat, bool feet) override;
    bool logTrip(double log, double trip, bool km) override;
    bool trim(double *port, double *starboard) override;
    bool tank(const Tank &tank, int index, double *level, int capacity, bool gallons) override;
    bool audio(int count, const quint32 *files, const quint16 *info) override;
    bool loadCells(const bool *present, const double *values) override;
    bool engines(const EngineRow &row, const Engines &engines, bool chosen) override;

private:
    void cells(int column, const double *stat, CellKind kind);
};

// Shared by the formats.
namespace pointformat {
constexpr int ThreeValues = 3;
constexpr int FiveValues = 5;
constexpr int LoadCellColumns = 3;  // N, N(min), N(max)
// Audio notes: the length in seconds and the finished flag of the information word.
constexpr quint16 AudioLengthMask = 0x7FFF;
constexpr quint16 AudioFinishedBit = 0x8000;
// The column of load cell n's value.
int loadCellColumn(int n);
} // namespace pointformat
