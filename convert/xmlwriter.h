#pragma once
// The track writer: a GPX document in one of four flavours, or a CSV table,
// written point by point by the conversion thread.

#include "csvcolumns.h"
#include "replacingfile.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QObject>
#include <QString>

#include <array>
#include <cstdarg>
#include <functional>
#include <memory>

// What the writer produces and where a point's measured quantities go.
enum class WriterFormat : int {
    Gpx11 = 0,         // GPX 1.1: text notes in "cmt", depth also as "ele"
    GpxExtended = 1,   // the maker's extension elements, no notes
    GpxGarminV3 = 2,   // notes; depth and water temperature as Garmin elements
    GpxRaymarine = 3,  // notes; depth and water temperature as Raymarine elements
    Csv = 4,           // one table row per point
};
// The codes the constructor takes, as the conversion and the wizard pass them.
constexpr int FormatGpx11 = int(WriterFormat::Gpx11);
constexpr int FormatGpxExtended = int(WriterFormat::GpxExtended);
constexpr int FormatGpxGarminV3 = int(WriterFormat::GpxGarminV3);
constexpr int FormatGpxRaymarine = int(WriterFormat::GpxRaymarine);
constexpr int FormatCsv = int(WriterFormat::Csv);

// Which statistics `setTable` copies into the cells from the first one on.
enum class CellKind : int {
    AtPoint = 1,             // N
    MinMax = 2,              // N(min), N(max)
    ValueMinMax = 3,         // N, N(min), N(max)
    ValueAverageMinMax = 4,  // N, N(avg), N(min), N(max)
    AllFive = 5,             // N, N(med), N(avg), N(min), N(max)
};

// Streams of `write` and `insertTag`, bit-coded.
enum WriteTarget : int {
    TargetTrack = 1,  // the track: the buffer while waypoints are written, else the output file
    TargetMain = 2,   // the output file: head and waypoints
    TargetBoth = 3,
};

// Copy chunk of the buffered track.
constexpr int TrackCopyChunk = 16384;

class XmlWriter : QObject
{
public:
    // Opens a new file where the output file would be written, which becomes
    // the output file at End; until then a file at the output path stays as
    // it is. A file that cannot be opened makes Begin fail.
    XmlWriter(const QString &fileName, int writerFormat, bool waypoints, QChar decimalSep, bool semicolon);
    // Writes into `output`, a new file already open (for reading and writing
    // in the CSV format, which reads it back).
    XmlWriter(std::unique_ptr<ReplacingFile> output, int writerFormat, bool waypoints, QChar decimalSep,
              bool semicolon);
    ~XmlWriter() override;

    // Every operation returns true when done. In the CSV format the GPX-only
    // operations do nothing and return true.
    bool Begin(qint64 time, unsigned short ms);
    bool BeginTrack(const QString &name);
    bool InsertDescription(const QString &text);
    bool InsertComment(const QString &text);
    bool BeginSegment(const QString &fileName);
    bool BeginPoint(double lat, double lon);
    bool AddPointTime(qint64 time, unsigned short ms);
    bool EndPoint();
    bool EndSegment();
    bool EndTrack();
    bool WaypointsFinished();
    // Finishes the document and has `commit` give it the output file's name
    // (by default, the file's own commit); false when it did not.
    using Commit = std::function<bool(ReplacingFile &file)>;
    bool End(const Commit &commit = Commit());
    // Drops what was written; a file at the output path stays as it is.
    bool DeleteFile();

    // Point quantities, between BeginPoint and EndPoint. A record is a
    // statistics record (doubles in StatSlot order); the unit flags name the
    // non-metric unit, and the speed flags are the option mask's OptKnots and
    // OptMph bits. Where the chosen unit shows, the record is converted in
    // place, so each record is handed over once per point. All return true
    // except a failing write.
    bool AddPointTrueWind(double *speed, double *direction, double *angle, unsigned speedFlags);
    bool AddPointApparentWind(double *speed, double *angle, unsigned speedFlags);
    bool AddPointSTW(double *stat, unsigned speedFlags);
    bool AddPointSOG(double *stat, unsigned speedFlags);
    bool AddPointHeading(double *stat);
    bool AddROT(double *stat);
    bool AddPointCOG(double *stat);
    bool AddPointYaw(double *stat);
    bool AddPointRoll(double *stat);
    bool AddPointPitch(double *stat);
    bool AddPointPressure(double *stat);
    bool AddPointHumidityInside(double *stat);
    bool AddPointHumidityOutside(double *stat);
    bool AddPointVoltage(double *stat);
    bool AddPointVoltage2(double *stat);
    bool AddPointDepth(double *stat, bool feet);
    bool AddPointWaterTemp(double *stat, bool fahrenheit);
    bool AddPointAirTemp(double *stat, bool fahrenheit);
    bool AddPointInisdeTemp(double *stat, bool fahrenheit);
    bool AddPointMainCabinTemp(double *stat, bool fahrenheit);
    bool AddPointFridgeTemp(double *stat, bool fahrenheit);
    bool AddPointFreezerTemp(double *stat, bool fahrenheit);
    bool AddPointLiveWellTemp(double *stat, bool fahrenheit);
    bool AddPointBiteWellTemp(double *stat, bool fahrenheit);
    bool AddPointEngineRoomTemp(double *stat, bool fahrenheit);
    bool AddPointHeatingTemp(double *stat, bool fahrenheit);
    bool AddRudders(double *first, double *second);
    bool AddTrim(double *port, double *starboard);
    bool AddPointLogTrip(double log, double trip, bool km);
    bool AddPointFuelTank(int index, double *level, int capacity, bool gallons);
    bool AddPointFreshTank(int index, double *level, int capacity, bool gallons);
    bool AddPointBlackTank(int index, double *level, int capacity, bool gallons);
    bool AddAudio(int count, const quint32 *files, const quint16 *info);
    bool AddDiverseYachts(const bool *present, double *values);

    // Engine quantities: engine 1 is always given, engines 2 to 4 or null.
    bool AddPointEngine(double *e1, double *e2, double *e3, double *e4);
    bool AddPointEngineHours(double *e1, double *e2, double *e3, double *e4);
    bool AddPointFuelRate(double *e1, double *e2, double *e3, double *e4, bool gallons);
    bool AddPointEngLoad(double *e1, double *e2, double *e3, double *e4);
    bool AddPointBoost(double *e1, double *e2, double *e3, double *e4, bool psi);
    bool AddPointOilPressure(double *e1, double *e2, double *e3, double *e4, bool psi);
    bool AddPointCoolPressure(double *e1, double *e2, double *e3, double *e4, bool psi);
    bool AddPointTransPressure(double *e1, double *e2, double *e3, double *e4, bool psi);
    bool AddPointExhaust(double *e1, double *e2, double *e3, double *e4, bool fahrenheit);
    bool AddPointOilTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit);
    bool AddPointCoolTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit);
    bool AddPointTransTemperature(double *e1, double *e2, double *e3, double *e4, bool fahrenheit);

    // How one quantity is shown in every format (public so the tables can be
    // constants of the source files).
    struct Quantity;
    struct Temperature;
    struct Speed;
    struct Tank;
    struct EngineRow;
    using Engines = std::array<double *, 4>;

private:
    Q_DISABLE_COPY(XmlWriter)
    friend class XmlWriterTestPeer;

    bool write(const QByteArray &text, int target);
    bool insertTag(const QString &tag, const QString &text, int target, bool escape);
    static QString quoteXml(const QString &text);
    void quoteCsv(QByteArray &row, const char *text, int length) const;
    void setTable(int first, const double *stat, CellKind kind);
    bool table() const { return writerFormat == WriterFormat::Csv; }

    bool beginGpx(qint64 time, unsigned short ms);
    bool endGpxPoint();
    bool endCsvRow();
    bool endGpx(const Commit &commit);
    bool endCsv(const Commit &commit);
    // The table without its empty columns, written and flushed into `pruned`;
    // false when that could not be made.
    bool writePrunedCsv(ReplacingFile &pruned);
    // A number cell as the table writes it (decimal separator, quotes); `out`
    // holds 2 * FixedTextSize + 2 bytes. Returns the length.
    int csvNumber(char *out, double value, int decimals) const;

    // Collectors of the current point's notes and extension text.
    void addNote(const QByteArray &text);
    void addExtension(const QByteArray &text);
    // The same for a text formatted on the spot.
    void addNoteFormat(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    void addExtensionFormat(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    // An emptied buffer for building one note or element; it keeps its
    // storage, as do the point's collectors, so that writing a point does not
    // allocate.
    QByteArray &newText();
    QByteArray &newText(const char *format, va_list args);
    static void getValuesString(QByteArray &out, const char *name, const double *stat, const char *idElement);
    // The shared bodies of the engine pressures and temperatures.
    bool point_press(const Engines &engines, bool psi, const EngineRow &row);
    bool point_temp(const Engines &engines, bool fahrenheit, const EngineRow &row);

    // Where a point's quantities go: one implementation per kind of document
    // (xmlwriter_pointformat.h). A format the writer does not know takes none.
    class PointFormat;
    class NoteFormat;
    class GarminNoteFormat;
    class RaymarineNoteFormat;
    class ExtensionFormat;
    class CsvFormat;
    static std::unique_ptr<PointFormat> makePointFormat(XmlWriter &writer, WriterFormat format);
    PointFormat &point() { return *pointFormat; }

    std::unique_ptr<ReplacingFile> output;
    QFile trackBuffer;  // a scratch file without a name
    bool trackBuffered = false;
    double cells[CsvCellCount];
    QByteArray csvTime;
    QByteArray csvAudio;
    bool present[CsvCellCount];
    QChar decimalSep;
    bool semicolon;
    bool waypointMode;
    bool waypointsFinished = false;
    WriterFormat writerFormat;
    std::unique_ptr<PointFormat> pointFormat;
    QByteArray wptExt;
    QByteArray wptCmt;
    QByteArray trkExt;
    QByteArray trkCmt;
    QByteArray segmentExt;

    // The head of the current point, written by EndPoint in the order the GPX
    // schema asks for: ele, time, name.
    QByteArray pointEle;
    QByteArray pointTime;
    QByteArray pointName;
    bool trackPointNamed = false;

    // Reused for every point so that a long conversion does not allocate per row.
    QByteArray pointText;
    QByteArray scratchText;
    QByteArray decimalText;  // decimalSep as it is written: one Latin-1 byte
};
