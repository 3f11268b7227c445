#pragma once
// The track writer: a GPX document in one of four flavours, or a CSV table,
// written point by point by the conversion thread.

#include "csvcolumns.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryFile>

// What the writer produces and where a point's measured quantities go.
enum WriterFormat : int {
    FormatGpx11 = 0,         // GPX 1.1: text notes in "cmt", depth also as "ele"
    FormatGpxExtended = 1,   // the maker's extension elements, no notes
    FormatGpxGarminV3 = 2,   // notes; depth and water temperature as Garmin elements
    FormatGpxRaymarine = 3,  // notes; depth and water temperature as Raymarine elements
    FormatCsv = 4,           // one table row per point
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
    // Opens (creates or truncates) the output file. A file that cannot be
    // opened makes Begin fail.
    XmlWriter(const QString &fileName, int writerFormat, bool waypoints, QChar decimalSep, bool semicolon);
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
    bool End();
    bool DeleteFile();

private:
    Q_DISABLE_COPY(XmlWriter)
    friend class XmlWriterTestPeer;

    bool write(const QByteArray &text, int target);
    bool insertTag(const QString &tag, const QString &text, int target, bool escape);
    static QString quoteXml(const QString &text);
    void quoteCsv(QByteArray &row, const char *text, int length) const;
    void setTable(int first, const double *stat, int kind);

    bool beginGpx(qint64 time, unsigned short ms);
    bool endGpxPoint();
    bool endCsvRow();
    bool endGpx();
    bool endCsv();
    void pruneCsv();
    void appendCsvNumber(QByteArray &row, double value, int decimals) const;

    // Collectors of the current point's notes and extension text.
    void addNote(const QByteArray &text);
    void addExtension(const QByteArray &text);

    QFile outFile;
    QTemporaryFile trackBuffer;
    bool trackBuffered = false;
    double cells[CsvCellCount];
    QByteArray csvTime;
    QByteArray csvAudio;
    bool present[CsvCellCount];
    QChar decimalSep;
    bool semicolon;
    bool waypointMode;
    bool waypointsFinished = false;
    int writerFormat;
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
    QByteArray decimalText;  // decimalSep as it is written: one Latin-1 byte
};
