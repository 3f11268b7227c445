#pragma once
// The conversion thread: one run over the input files, in list order, into
// one output file of one type. The progress dialog constructs it, connects
// its signals, starts it and waits for it; the GUI talks to it only through
// `controlFlags` (under `flagsMutex`) and reads `resultText` once it finished.
//
// Code by concern:
//   converter.cpp        construction, control flags, messages, start of a run
//   converter_files.cpp  the file loop every output type shares
//   converter_track.cpp  GPX and CSV output
//   converter_template.cpp  log book template check: its macros and units
//   converter_book.cpp      log book run: a row every interval, rows into pages
//   converter_bookrows.cpp  log book rows' values and a page's totals
//   converter_bookzip.cpp   log book document, packed with the template's files
//   converter_raw.cpp    raw-data outputs and the device list; their formats
//                        behind rawformat.h, one rawformat_*.cpp each
//   converter_repair.cpp repaired copies of damaged inputs
//   converter_commit.cpp the output taken at the start, and its commit with the
//                        repaired copies (runoutputs.h)
// Pure helpers: gridalign.h (the point grid), progress.h (progress values).
// The file system's side of writing outputs is in files/: the outputs of a
// run (runoutputs.h), where repaired copies go (repairedcopies.h), the file
// a writer writes into (replacingfile.h).

#include "bookpage.h"
#include "progress.h"
#include "runoutputs.h"
#include "stopbell.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AISVessel;
class ChunkedOutput;
enum class UnitKind : uint8_t;
class LogReader;
class RawFormat;
class ReplacingFile;
class ScratchFolder;
struct RawFormatOptions;
class QFile;
class XmlWriter;

// Output type codes: the index of the wizard's type list.
enum FileType : int {
    FileTypeGpx = 0,
    FileTypeCsv = 1,
    FileTypeLogBook = 2,
    FileTypeOpenSkipper = 3,
    FileTypeCanBoat = 4,
    FileTypeCanLog = 5,
    FileTypeDevices = 6,
};

// Bits of `controlFlags`. A question's answer Yes ORs its leading digit in.
enum ControlFlag : int {
    FlagSkipErrors = 0x1,  // ask no more about unreadable input files in this run
    FlagStop = 0x10,       // stop at the next poll
};

class Converter : public QThread
{
    Q_OBJECT
public:
    // Idle, never started: only for checking log book templates.
    Converter();
    // `typeArg`: the GPX flavour (type 0), the decimal separator choice
    // (types 1 and 6: 0 the locale's, 1 ".", else ","), the log book's time
    // zone in minutes east (type 2). `columnSeparator` 0 separates CSV
    // columns with ";", anything else with ",".
    Converter(int type, const QDateTime &from, const QDateTime &to, const QString &outputFile,
              const QStringList &files, int intervalSec, unsigned long long optionBits, int typeArg,
              const QString &templateFile, int columnSeparator);
    ~Converter() override;

    // Asks the run to stop, as Cancel does, also while it waits for another
    // program that holds its output. False when it is too late: the output's
    // commit has begun, and the run completes and reports its result.
    bool requestStop();

    // Whether a time lies in the date range, both ends included; with either
    // end invalid there is no range and every time is in it.
    bool inRange(const QDateTime &t) const;
    bool inRange(qint64 utcMs) const;

signals:
    void ShowMessage(QString text);
    void SetProgress(int progress);
    // Another program holds the output, which this run writes into in
    // place: the run waits for it before its commit (true), or no longer
    // (false). A stop meanwhile ends the wait.
    void WaitingForOutput(bool waiting);

protected:
    void run() override;
    // Start of a run: adjusts the option mask to the type, refuses what
    // cannot run and takes the output. False when the run ends here (after a
    // message).
    bool prepareRun();
    // Finds and opens the output for the run's type, as prepareRun does once
    // the run's own checks have passed. False after its message.
    bool takeOutput();
    // Writes the reader's current point, its quantities in the order of the
    // quantity table. True when it was written.
    bool dumpPoint(XmlWriter &writer, LogReader &reader);
    // The option's unit choice for a kind of unit, as the writer takes it.
    unsigned unitChoice(UnitKind kind) const;

public:
    QString templateHead;
    QString templateBody;
    QString templateTail;
    int macroSets = 0;   // records per log book page; read by the log book page
    int pageNumber = 0;

protected:
    int fileType = FileTypeGpx;
    QString outputFile;
    QStringList files;
    qint64 intervalMs = 0;  // 64 bits: 9999 hours do not fit in 32
    int writerFormat = 0;
    int timezoneMin = 0;
    QChar decimalSep = QLatin1Char('.');
    bool semicolon = false;
    uint64_t optionBits = 0;
    QDateTime rangeStart;
    QDateTime rangeEnd;
    QString templateFile;
    // ==== Log book: template and macros, rows and page totals ================
    // converter_template.cpp (the template check), converter_bookrows.cpp
    // (rows and page totals); pure helpers in bookmacros.h (vocabulary, tags,
    // units macro), bookpage.h (a page cut into text and macro slots),
    // bookvalues.h and templatecontent.h.
public:
    // Checks the template at `path`; sets templateHead, templateBody,
    // templateTail, macroSets and the unit bits of optionBits. Appends one
    // error message or the report to *report. Whether the template is usable.
    bool ParseTemplate(QString path, QString *report);

protected:
    // Occurrences of ">" + name + "<" in templateBody.
    int countTemplates(const char *name);
    // The first row 0..19 whose tagStr(row, name) is not in templateBody; 20 when all are.
    int countTemplatesN(const char *name);
    // Applies the body's first units macro to optionBits and removes its
    // letters from the body; false when there is none or it is not well formed.
    bool templatesUnitsOptions();

    // Start values of the page state (pageNumber 1, none everywhere else),
    // and templateBody cut into pageTemplate. After the last templatesUnitsOptions.
    void resetLogBookPages();

    // The log book time zone: UTC seconds since 1970 plus timezoneMin minutes;
    // broken down as UTC they give the wall clock of the log book zone.
    qint64 zoneSeconds(qint64 utcSeconds) const;
    qint64 zoneSeconds(const QDateTime &time) const;

    // Each fills the row macro `name` of row `row` with the value.
    void sv(int row, const char *name, const QString &value, BookPage *page);
    void svd1(int row, const char *name, double value, BookPage *page);  // "%.1f"
    void svd0(int row, const char *name, double value, BookPage *page);  // "%.0f"
    void sv02i(int row, const char *name, int value, BookPage *page);    // "%02i"
    void sv03i(int row, const char *name, int value, BookPage *page);    // "%03i"
    // Fills row `row` from the reader's current point at `time` (on row 0 also
    // the page's date, weekday, time zone and page numbers). The pending notes
    // are the audio notes collected since the previous row. Always true.
    bool replace(int row, BookPage *page, const LogReader *reader, const QDateTime &time, int pendingCount,
                 const unsigned int *pendingFiles, const unsigned short *pendingInfos);
    // Blanks every row macro of a row that receives no record.
    void setempty(int row, BookPage *page);
    // Fills the summary macros of a finished page; the run and log starts move
    // on to the page's end.
    void setPageTotals(BookPage *page);
    // Whether the remembered engine-hours reading belongs to the current page.
    bool haveMotorhoursForThisPage();

private:
    // The jobs of replace, in its order. The page header only on a page's
    // first row; then the row time, the engine hours, the values the page
    // totals take from the latest row, the position, the row values and the
    // audio notes.
    void fillPageHeader(BookPage *page, qint64 startSeconds, const std::tm &t);
    void fillRowTime(int row, BookPage *page, const std::tm &t);
    void fillEngineHours(int row, BookPage *page, const LogReader &r);
    void takePageValues(const LogReader &r);
    void fillPosition(int row, BookPage *page, const LogReader &r);
    void fillRowValues(int row, BookPage *page, const LogReader &r);
    void fillAudioNotes(int row, BookPage *page, const LogReader &r, int pendingCount,
                        const unsigned int *pendingFiles, const unsigned short *pendingInfos);

protected:

    PageTemplate pageTemplate;         // templateBody cut once, by resetLogBookPages
    // The page state; -1 stands for none.
    qint64 pageStartTime = 0;          // zone-shifted seconds of the page's first row
    QString lastRowTime;               // "%02i:%02i" of the latest filled row
    double runStartLat = -1;           // where the page's run starts
    double runStartLon = -1;
    double lastLat = 0;                // the latest filled row's position
    double lastLon = 0;
    double cruiseRun = 0;              // runs of the finished pages, document distance unit
    double logStart = -1;              // log value where the page's day log starts
    double logLast = 0;                // log value of the latest row that had one
    double pageBattery1 = -1;          // V, at the latest filled row
    double pageBattery2 = -1;
    double freshLevel1 = -1;           // tank levels (percent) and capacities (litres)
    int freshCapacity1 = -1;           // at the latest filled row
    double freshLevel2 = -1;
    int freshCapacity2 = -1;
    double fuelLevel1 = -1;
    int fuelCapacity1 = -1;
    double fuelLevel2 = -1;
    int fuelCapacity2 = -1;
    int motorMinutes = -1;             // the remembered engine 1 hours reading, minutes
    qint64 motorTime = 0;              // its zone-shifted seconds
    int dayStartMotorMinutes = -1;     // engine 1 minutes at the start of the day or run
    // ==== end of the log book block ==========================================


public:
    QMutex flagsMutex;
    int controlFlags = 0;  // ControlFlag bits; every read and write holds flagsMutex
    QString resultText;    // the summary of a successful run; empty otherwise

private:
    // What a branch does with one usable input file. False ends the run: the
    // branch has reported why, and its output never replaces the previous one.
    using FileStep = std::function<bool(LogReader &reader, const QString &path)>;
    struct TrackRun;

    // --- output types, control flags and messages (converter.cpp) ------------
    // What the constructor's typeArg means for an output type.
    enum class TypeArgument {
        None,
        GpxFlavour,       // the writer format
        TableSeparators,  // the decimal separator choice; columnSeparator applies too
        TimeZone,         // the log book's time zone, minutes east; the template file applies too
    };

    // How the output file is written.
    enum class OutputWrite {
        Document,  // written once, front to back (GPX, the log book)
        Table,     // read back when its empty columns are taken out (CSV)
        Records,   // through the chunked output's own buffer (raw data)
    };

    // What an output type asks of a run.
    struct OutputType {
        void (Converter::*branch)();   // writes the output
        bool (Converter::*prepare)();  // its own checks at the start of a run, or none
        TypeArgument typeArg;
        bool needsInterval;      // the points lie on a grid that steps by the interval
        bool needsStartTime;     // an input file without a known start time is skipped
        bool dropsAisOptions;    // OptAisTracks and OptWaypoints mean nothing to it
        const char *noData;      // the "no data" ending
        bool noDataNamesOutput;  // the output file's path follows it
        OutputWrite write;
        // The raw-data types (branch runRaw), each: makes the format that
        // writes the messages. Null for the others.
        std::unique_ptr<RawFormat> (*rawFormat)(ChunkedOutput &out, const RawFormatOptions &options);
    };

    // The row of an output type code; null for an unknown code.
    static const OutputType *outputType(int type);
    int readFlags();
    void setFlags(int bits);
    bool stopRequested();
    // The point of no return, just before the output replaces the earlier
    // file: false when a stop came first; from then on no stop is taken.
    bool beginCommit();

    // --- the output, taken at the start and committed (converter_commit.cpp) ---
    // Finds the output where a plain open of its path would write, refusing
    // what such an open would refuse and an output that is one of the run's
    // own files (an input, the template). False after "Unable to open
    // output file:".
    bool findOutput();
    // Opens the new output file in the found output's folder: the output is
    // taken from now on. False after "Unable to open output file:".
    bool openOutput();
    using CommitOutcome = RunOutputs::Outcome;
    // The one commit of every output type: the point of no return, then the
    // pending repaired copies and the output on the disk, then their names.
    CommitOutcome commitOutput(ReplacingFile &file);
    // Where the earlier files that a failed commit could not put back are
    // kept, after the messages of what failed.
    void reportEarlierFilesKept();
    // The output and the repaired copies of the run, committed together.
    RunOutputs outputs;
    bool hasRange() const { return rangeValid; }
    void sendProgress(std::optional<int> value);
    // The "no data" ending: the message of the type, then the stop bit.
    void reportNoData();

    // --- the file loop (converter_files.cpp) ----------------------------------
    // Walks the input files through `sharedReader`, or through a fresh reader
    // per file when it is null. False when a step ended the run.
    bool readFiles(LogReader *sharedReader, const FileStep &step);
    // The earliest time a message may have to count for the range: one
    // window before its start for the point outputs.
    QDateTime messagesFrom() const;
    void askAboutFile(const LogReader &reader, int code);
    // Progress inside the current file after a window or a raw message.
    void fileProgress(const LogReader &reader);

    // --- GPX and CSV (converter_track.cpp) -------------------------------------
    void runTrack();
    bool trackFile(TrackRun &track, LogReader &reader, const QString &path);
    void finishTrack(TrackRun &track);
    // The writer makes a table: points without a position count when they hold data.
    bool tableOutput() const;
    // Whether the reader's current point becomes a point or row at all.
    bool pointWanted(const LogReader &reader) const;
    // The point of a completed window and the grid's step. False when the writer failed.
    bool windowPoint(TrackRun &track);
    // The unfinished window left by a file, when it holds more than
    // `minimumMs`. False when the writer failed.
    bool writePendingPoint(TrackRun &track, qint64 minimumMs);
    // The reader's current point, when it is one and its time lies in the
    // range. False when the writer failed.
    bool writePoint(TrackRun &track);
    // One track per AIS target, sorted by name. False when a write failed.
    bool writeAisTracks(TrackRun &track);
    static QString aisDescription(const AISVessel &vessel);
    // Every writer failure ends here: message, output removed.
    void writerFailed(XmlWriter &writer);

    // ==== Raw-data outputs, device list, repaired copies =========================
    // (converter_raw.cpp, converter_repair.cpp)
public:
    // Where the repaired copy of `input` goes: beside it, named after it
    // without its last extension, with ".R.DAT".
    static QString repairedCopyPath(const QString &input);

private:
    struct RawRun;
    void runRaw();
    bool rawFile(RawRun &raw, LogReader &reader, const QString &path);
    // Hands the reader's current message to the format; false when the
    // output could not take it.
    bool writeRawMessage(RawRun &raw, LogReader &reader);
    void finishRaw(RawRun &raw);
    void rawWriteFailed(RawRun &raw);
    // After the messages of a file: its repaired copy, when one is wanted,
    // written whole and left pending for the output's commit. False ends
    // the run (after its message).
    bool repairFile(LogReader &reader, const QString &path, long long &repaired);
    // "Unable to write repaired file (2):" for the copy at `path`.
    void reportCopyWriteFailed(const QString &path);
    // Before anything is written: whether every repaired copy the run may
    // write has a name of its own, and whether every copy the run will make
    // has a place a plain open would make it in. False after the message.
    bool repairedCopiesClear();
    // Whether the run will make a repaired copy of `input`, as far as its
    // header tells (a recording without an end record, or "/fixdate").
    bool copyWillBeMade(const QString &input);
    // The copy's first record, as a copy of what `reader` read starts:
    // above 0 when there is one.
    int copyStart(LogReader &reader, unsigned char *buffer) const;
    // ==== end of the raw-data block =============================================

    // === log book: filling and assembly (converter_book.cpp, converter_bookzip.cpp) ===
protected:
    // Builds the output document from the template and the content file,
    // open and flushed, into the output taken at the start. False after a
    // failure, which it has reported.
    bool doZip(QFile &contentFile);
    // Whether two times fall on different days of the log book time zone,
    // by month and day only; false when either is invalid.
    bool daysDiff(const QDateTime &a, const QDateTime &b) const;

private:
    struct BookRun;
    // Start of a log book run: the template checked again, the interval in
    // whole minutes, the option and unit bits, the page state. False when
    // the run ends here (after a message).
    bool prepareLogBook();
    void runLogBook();
    bool bookFile(BookRun &book, LogReader &reader);
    // After a complete window; false when a page could not be written.
    bool bookWindow(BookRun &book, LogReader &reader);
    // The row at the current row time from the reader's point, with the
    // midnight break before it and the page written when it is full.
    bool fillRow(BookRun &book, LogReader &reader);
    // The unfinished window left by a file, when it is long enough for a row.
    bool pendingRow(BookRun &book, LogReader &reader);
    // A row at the current row time, whose window held a position: filled
    // when the time lies in the range, else passed.
    bool rowAt(BookRun &book, LogReader &reader);
    // Engine hours and audio notes of a window that fills no row.
    void collectWindow(BookRun &book, const LogReader &reader);
    void collectAudio(BookRun &book, const LogReader &reader);
    // Blank rows below the last, the page's totals, then the page to the
    // content file; false after the message when it could not be written.
    bool finishPage(BookRun &book);
    bool writeContent(BookRun &book, const QByteArray &bytes);
    // Unpacks the whole template into `folder`, and lists its files in
    // `files`. False when it cannot be read whole, every entry of it, or
    // holds more than a template can.
    bool unpackTemplate(const ScratchFolder &folder, QStringList &files);
    // === end of the log book block ===

private:
    ProgressTracker progress;
    bool rangeValid = false;   // both ends valid
    qint64 rangeStartMs = 0;   // the ends as milliseconds since 1970 UTC
    qint64 rangeEndMs = 0;
    // The output is being given its name: from then on the run completes
    // and no stop is taken. Under flagsMutex, like the flags.
    bool committing = false;
    // Rung by requestStop once the stop is in the flags: a wait for another
    // program wakes to it.
    StopBell stopBell;
};
