#pragma once
// LogReader reads one recorder data file at a time: it checks the header and
// the end record, applies the record filter of "filters.ini", walks the
// records while it keeps their absolute time, recovers the times of a file
// without a valid end record, and hands out the records of repaired and
// joined copies.
//
// Code by concern:
//   logreader.cpp       construction, record filter, texts
//   logreader_file.cpp  opening, header check, record readers, record stream
//   logreader_time.cpp  time steps, end record, time messages, recovery scans
//   logreader_stats.cpp point statistics: updates, arcs, medians, reset, completion
//   logreader_handlers.cpp  dispatch table and NMEA 2000 message handlers
//   logreader_wind.cpp  wind: apparent, received and derived true wind
//   logreader_windows.cpp  point windows: one interval of records per point

#include "blockbuffer.h"
#include "loadcells.h"
#include "mediane.h"
#include "recordformat.h"
#include "statrecord.h"
#include "timemessages.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

class AISFleet;
class QDateTime;
struct N2kPayload;

// One record filter pair: a record matches when its identifier agrees with
// `value` in every bit set in `mask`.
struct FilterPair {
    uint32_t value = 0;
    uint32_t mask = 0;
};

constexpr int MaxFilterPairs = 100;

enum FilterMode { FilterOff = 1, FilterAllow = 2, FilterBlock = 3 };

// Results of LogReader::ValidateHeader and the codes of LogReader::ErrorMessage.
enum HeaderResult {
    HeaderUsable = 0,
    HeaderNotOpen = 1,
    HeaderTooSmall = 2,
    HeaderReadError = 3,
    HeaderBadSignature = 4,
    HeaderVersion5 = 5,
    ErrorTooShortForInterval = 6, // the conversion's own code, never the header's
};

constexpr int EngineCount = 4;
constexpr int RudderCount = 2;
constexpr int MaxAudioNotes = 100;
constexpr uint8_t NoVoltSource = 255;

// Order of the tank arrays.
enum TankIndex { TankFuel1, TankFuel2, TankWater1, TankWater2, TankBlackWater1, TankBlackWater2, TankCount };

// Records one window reads at most before it is closed at the record read last.
constexpr int64_t MaxRecordsPerWindow = 0x600000;

// Start of files without a known start time, for the raw stream and the windows.
constexpr int64_t DefaultStartTime = 1420070400; // 2015-01-01 00:00:00 UTC

class LogReader : QObject
{
public:
    // Reads the record filter from "filters.ini" in the program's folder.
    explicit LogReader(uint64_t mask);
    // Reads the record filter from the given INI file instead.
    LogReader(uint64_t mask, const QString &filtersIni);
    ~LogReader() override;

    static QString defaultFiltersPath();

    // --- the file -------------------------------------------------------------
    void SetNewFile(const QString &path);
    // HeaderReadError when the header itself cannot be read. A read that
    // fails further on (the end record's, or the recovery scan's of a file
    // without a valid end record) ends the readable part there: the file is
    // usable, with the times of that part, and ReadFailed() tells of it.
    int ValidateHeader();
    // A read of the file failed (an I/O error, or the file ended before its
    // size): what was read before stands, nothing after it is read, and the
    // file was not read to its end. Until the next SetNewFile.
    bool ReadFailed() const { return block.failed(); }
    QString ErrorMessage(int code) const;
    QString addFileName(const QString &text) const;
    double GetProgress() const;
    QString Duration() const;
    QString LastRecordTimeGmt() const;
    QString LastRecordTimeLocal() const;
    QString GetFilterModeString() const;
    unsigned GetFiltersNumber() const;

    // --- record stream: repaired and joined copies ------------------------------
    void DirtyHack();
    int GetFirstRecord(unsigned char *buffer);
    int GetNextRecord(unsigned char *buffer);
    int GetLastRecord(unsigned char *buffer);
    // After GetNextRecord returned 0: what the stream left out by stopping
    // short of the file's end. At a minute gap with a zero difference, which
    // marks the rest of the file for repair: the records to an end record or
    // to damage, then the bytes behind (the file's own end record not
    // counted). At damage: the bytes from it to the end of the file, the same
    // way. Nothing when it stopped at an end record, another 'Y' record or
    // the file's end. Reads on to count them: the stream hands out nothing
    // more, and GetLastRecord is as before.
    struct CutTail {
        int64_t records = 0;
        int64_t bytes = 0;
        bool any() const { return records > 0 || bytes > 0; }
    };
    CutTail LeftAfterCut();

    // --- time model -------------------------------------------------------------
    void initGmtStartTime(int64_t fallback);
    QDateTime GetStartRecordGmtDateTime();
    // Whether the recording may hold messages from `from` to `to`, both
    // included, at the times the outputs give them, whatever its clocks do:
    // false only when none of its messages can lie there; true when either
    // bound is invalid (no range). A recording farther from the range than
    // a time message can move its clock is decided by its header; nearer,
    // its start and first message are read, and a range beyond the pace of
    // its start has its messages walked once to their last. The file is then
    // read from its first record again. A recording without a message is
    // decided by the recorder's own clock.
    bool CheckDateRange(const QDateTime &from, const QDateTime &to);
    int MsFrom1stRecord() const;
    void ForceRepair();

    // --- raw-message stream: every message with its absolute time -----------------
    // Each returns the data length of the message handed out (the payload of a
    // fast packet, 8 for any other record, 3 valid bytes of an ISO Request), or
    // 0 at the end. A fast packet may carry no payload and so also give 0:
    // DataEnded() tells the two apart. Any pointer may be null; `data` holds
    // at least 255 bytes. Minute gap records are never handed out.
    int GetFirstData(uint32_t *id, int *sequence, QDateTime *time, unsigned char *data);
    int GetNextData(uint32_t *id, int *sequence, QDateTime *time, unsigned char *data);
    bool DataEnded() const { return dataEnded; }
    // The time of the message handed out last, in milliseconds since 1970
    // UTC: the instant GetNextData's `time` holds, without building it.
    int64_t DataTimeMs() const { return int64_t(uint32_t(curTime)) * 1000 + curMs; }

private:
    bool dataEnded = false; // the raw-message stream has reached its end
    // The times of the file's first and last messages (NoMessage when it
    // has none), found once each by CheckDateRange; the last one only
    // `toTheLast`, as it takes a walk over the whole file.
    static constexpr int64_t NoMessage = INT64_MIN;
    struct MessageSpan {
        std::optional<int64_t> first;
        std::optional<int64_t> last;
    };
    MessageSpan messageSpan(bool toTheLast);
    MessageSpan span;
    bool startScanned = false; // the quick scan ran and found no start
    // Where the record stream stopped, for LeftAfterCut.
    enum class StreamStop : uint8_t {
        Whole,      // at an end record or another 'Y' record
        ZeroGap,    // at a zero minute gap: records may follow
        Unreadable, // at damage or at the end of the file, at `unreadableAt`
                    // (at the end, nothing follows)
    };
    StreamStop streamStop = StreamStop::Whole;
    // Where the record readers last met damage: the start of the record
    // that did not read, or the end of the file.
    qint64 unreadableAt = 0;
    // The bytes from `at` to the end of the file, its own end record not counted.
    qint64 bytesLeftFrom(qint64 at);
    int endData();

public:
    // --- point windows: one interval of recorded time per output point -----------
    // After ValidateHeader (0) and the start-time checks: ProcessFirstData, then,
    // while it and each following call return true, read the point, ResetVars
    // and ProcessNextData. Each call reads records until one lies beyond the
    // window's end (that record is read again by the next window), or until
    // MaxRecordsPerWindow records (the window then ends at the last of them),
    // completes the point and returns true; false at the end of the data, at
    // damage, at an end record or a zero minute gap, with the unfinished
    // window's samples left in the point and pointAccMs telling how far it
    // got. The interval may change from call to call; below 1 ms it counts
    // as 1 ms. A pause in the recording is skipped in whole intervals,
    // without empty windows.
    bool ProcessFirstData(int64_t intervalMs);
    bool ProcessNextData(int64_t intervalMs);
    // Where the window read last ended, milliseconds since 1970 UTC. After a
    // skipped pause it lies whole windows beyond the end the caller expected.
    int64_t windowEndMs() const;
    // The recorded time the window read last had left when the record limit
    // ended it; 0 when it ended at its end. A window of that length, read
    // next, ends where the whole window would have ended.
    int64_t WindowCutShortBy() const { return cutShortMs; }
    // The record limit of the readers made from now on: lowered, it cuts the
    // windows of a small recording as millions of records cut a large one's.
    static void setWindowRecordLimit(int64_t records) { newReadersRecordLimit = records; }

    // --- state read by the users --------------------------------------------------
    bool needsRepair = false;      // damaged or unsynchronised records, or no valid end record
    uint32_t elapsedMs = 0;        // time recorded up to the end of the record stream, dropped records' included
    int64_t startTime = 0;         // start of the recording, seconds since 1970 UTC; 0 unknown
    uint16_t startMs = 0;
    int64_t pointAccMs = 0;        // milliseconds accumulated in the current window
    AISFleet *aisFleet = nullptr;  // where AIS messages go; not owned

    // --- point data: the statistics of the current point ----------------------------
    // Every value array is a statistics record indexed by StatSlot: StatSlotsMedian
    // slots when a Mediane collects its samples, StatSlotsPlain otherwise. Its slots
    // mean something only while its validity flag is set. Arrays of EngineCount are
    // indexed by engine or transmission instance. Units are the reader's own:
    // speeds m/s, angles degrees, temperatures degrees Celsius, pressures kPa
    // (atmospheric hPa), levels and humidity percent, distances nautical miles.
    // Each array's validity flag and collector, and how the point uses them,
    // are listed once in pointquantities.h.

    double lat = 0;        // degrees; lat and lon both 0: the point has no position
    double lon = 0;
    int64_t posTime = 0;   // the point's time, seconds since 1970 UTC, and its milliseconds
    uint16_t posMs = 0;

    double depth[StatSlotsPlain] = {};                       // m, transducer offset included
    bool depthValid = false;
    double loadCell[LoadCellCount][StatSlotsPlain] = {};     // kg; index as dy_names
    bool loadCellValid[LoadCellCount] = {};
    bool hasLoadCells = false;
    double tws[StatSlotsMedian] = {};                        // true wind speed, m/s
    double twd[StatSlotsMedian] = {};                        // true wind direction, arc
    bool trueWindValid = false;
    double twa[StatSlotsMedian] = {};                        // true wind angle to the bow, arc
    bool twaValid = false;
    double aws[StatSlotsMedian] = {};                        // apparent wind speed, m/s
    double awa[StatSlotsMedian] = {};                        // apparent wind angle, arc
    bool apparentWindValid = false;
    double stw[StatSlotsMedian] = {};
    bool stwValid = false;
    double sog[StatSlotsMedian] = {};
    bool sogValid = false;
    double cog[StatSlotsMedian] = {};
    bool cogValid = false;
    double heading[StatSlotsMedian] = {};
    bool headingValid = false;
    double battery1[StatSlotsMedian] = {};                   // V
    bool battery1Valid = false;
    double battery2[StatSlotsMedian] = {};
    bool battery2Valid = false;
    double atmPressure[StatSlotsPlain] = {};                 // hPa
    bool atmPressureValid = false;
    double airTemp[StatSlotsPlain] = {};
    bool airTempValid = false;
    double waterTemp[StatSlotsPlain] = {};
    bool waterTempValid = false;
    double insideTemp[StatSlotsPlain] = {};
    bool insideTempValid = false;
    double fridgeTemp[StatSlotsPlain] = {};
    bool fridgeTempValid = false;
    double freezerTemp[StatSlotsPlain] = {};
    bool freezerTempValid = false;
    double liveWellTemp[StatSlotsPlain] = {};
    bool liveWellTempValid = false;
    double baitWellTemp[StatSlotsPlain] = {};
    bool baitWellTempValid = false;
    double engineRoomTemp[StatSlotsPlain] = {};
    bool engineRoomTempValid = false;
    double heatingTemp[StatSlotsPlain] = {};
    bool heatingTempValid = false;
    double mainCabinTemp[StatSlotsPlain] = {};
    bool mainCabinTempValid = false;
    double humidityInside[StatSlotsPlain] = {};
    bool humidityInsideValid = false;
    double humidityOutside[StatSlotsPlain] = {};
    bool humidityOutsideValid = false;
    double logTotal[StatSlotsPlain] = {};                    // nautical miles
    double logTrip[StatSlotsPlain] = {};
    bool logValid = false;
    double tankLevel[TankCount][StatSlotsPlain] = {};        // percent; index TankIndex
    bool tankLevelValid[TankCount] = {};
    int tankCapacity[TankCount] = {-1, -1, -1, -1, -1, -1};  // whole litres; -1 unknown
    double yaw[StatSlotsMedian] = {};                        // signed degrees
    bool yawValid = false;
    double pitch[StatSlotsMedian] = {};
    bool pitchValid = false;
    double roll[StatSlotsMedian] = {};
    bool rollValid = false;
    double engineRpm[EngineCount][StatSlotsMedian] = {};
    bool engineRpmValid[EngineCount] = {};
    double engineHours[EngineCount][StatSlotsPlain] = {};    // whole minutes
    bool engineHoursValid[EngineCount] = {};
    int64_t engineHoursTime[EngineCount] = {};               // seconds since 1970 UTC of the first sample
    double fuelRate[EngineCount][StatSlotsMedian] = {};      // L/h
    bool fuelRateValid[EngineCount] = {};
    double exhaustTemp[EngineCount][StatSlotsPlain] = {};
    bool exhaustTempValid[EngineCount] = {};
    double boostPressure[EngineCount][StatSlotsPlain] = {};
    bool boostPressureValid[EngineCount] = {};
    double oilPressure[EngineCount][StatSlotsPlain] = {};
    bool oilPressureValid[EngineCount] = {};
    double oilTemp[EngineCount][StatSlotsPlain] = {};
    bool oilTempValid[EngineCount] = {};
    double engineTemp[EngineCount][StatSlotsPlain] = {};
    bool engineTempValid[EngineCount] = {};
    double coolantPressure[EngineCount][StatSlotsPlain] = {};
    bool coolantPressureValid[EngineCount] = {};
    double engineLoad[EngineCount][StatSlotsPlain] = {};     // percent
    bool engineLoadValid[EngineCount] = {};
    double gearOilPressure[EngineCount][StatSlotsPlain] = {};
    bool gearOilPressureValid[EngineCount] = {};
    double gearOilTemp[EngineCount][StatSlotsPlain] = {};
    bool gearOilTempValid[EngineCount] = {};
    double rudder[RudderCount][StatSlotsMedian] = {};        // signed degrees
    bool rudderValid[RudderCount] = {};
    double trimTabPort[StatSlotsPlain] = {};                 // signed percent as sent
    bool trimTabPortValid = false;
    double trimTabStbd[StatSlotsPlain] = {};
    bool trimTabStbdValid = false;
    double rot[StatSlotsMedian] = {};                        // degrees per minute
    bool rotValid = false;

    int audioCount = 0;                        // the point's audio notes
    uint32_t audioFile[MaxAudioNotes] = {};
    uint16_t audioInfo[MaxAudioNotes] = {};

    // Handler state. pressureFromEnv and the humidity flags outlive the point:
    // they matter only while their array holds samples of it.
    bool deriveTrueWind = true;       // no true wind message in the point yet
    uint8_t voltSource = NoVoltSource; // sender whose proprietary battery message feeds battery1
    bool rudder0Seen = false;         // rudder instance 0 reported: instance 255 is ignored
    bool pressureFromEnv = false;     // atmPressure samples came from the environment messages
    bool humidityInsideFromEnv = false;
    bool humidityOutsideFromEnv = false;

    // The 25 collectors. They keep their storage from point to point.
    Mediane twsMedian, twdMedian, twaMedian, awsMedian, awaMedian;
    Mediane stwMedian, sogMedian, cogMedian, headingMedian;
    Mediane battery1Median, battery2Median;
    Mediane yawMedian, pitchMedian, rollMedian;
    Mediane engineRpmMedian[EngineCount];
    Mediane fuelRateMedian[EngineCount];
    Mediane rudderMedian[RudderCount];
    Mediane rotMedian;

    // --- point statistics ------------------------------------------------------------
    // Clears the point for the next window; slot values, posTime, engineHoursTime
    // and the handlers' source flags stay. A new reader starts in this state.
    void ResetVars();
    // Whether the point holds a position or any value a table row would show.
    bool HasData() const;
    // Completes the point at the end of a window of `intervalMs`: the values at
    // the point when no position came, then every collected median and average.
    void CalcValues(int64_t intervalMs);

    // Sample updates on one statistics record; every decoded sample goes
    // through them, so they are inline.
    static void initArrayValues(double *stat, double v)
    {
        stat[StatMin] = stat[StatMax] = stat[StatLast] = stat[StatAtPoint] = v;
    }
    static void valueMinMax(double *stat, double v)
    {
        if (v < stat[StatMin])
            stat[StatMin] = v;
        if (v > stat[StatMax])
            stat[StatMax] = v;
        stat[StatLast] = v;
    }
    // Samples that are not finite are dropped: they would stick in the minimum
    // and maximum for the rest of the point.
    static void setArrayValue(bool *valid, double *stat, double v)
    {
        if (!std::isfinite(v))
            return;
        if (*valid) {
            valueMinMax(stat, v);
            return;
        }
        initArrayValues(stat, v);
        *valid = true;
    }
    // Signed difference from `from` to `to` in degrees, -180 to 180.
    static double angleDist(double from, double to);
    // Grows the arc from StatMin clockwise to StatMax so that it holds v.
    static void windAngleMinMax(double *stat, double v);
    static void setMedAvg(double *stat, Mediane *collector);

protected:
    // The position record (rapid update, single frame): a position that is not
    // available is ignored; otherwise it sets lat and lon, the point's time
    // (the running time plus `ms`) and every valid array's value at the point.
    void onPosition129025(int64_t ms, const unsigned char *record);
    // The running time, curTime and curMs, as one time.
    SecondsMs runningTime() const { return SecondsMs{curTime, curMs}; }
    void setRunningTime(const SecondsMs &t)
    {
        curTime = t.seconds;
        curMs = uint16_t(t.ms);
    }
    // An audio note record with a valid file number and note information
    // joins the point's notes: a repeat of the last note updates its
    // information, and a full list takes it in its last slot.
    void onAudio(const unsigned char *record);

    // Hands one data record of `size` bytes, read inside the current window at
    // `pointAccMs`, to its handler when the data mask selects it: the position
    // always, AIS messages to the attached fleet, every other supported PGN
    // to its message handler. Other PGNs are not decoded.
    void dispatchMessage(const unsigned char *record, int size);
    // The same for a record whose PGN the caller has already taken from it.
    void dispatchMessage(const unsigned char *record, int size, uint32_t pgn);

    // Record readers: read up to `size` bytes (the buffer holds at least as
    // many) and return the size of the record now at its start; 0 at the end
    // of the data or at damage, which marks the file.
    int64_t readNextMessage_nf(int size, unsigned char *buffer);
    // readNextMessage_nf's body, defined where the record readers are.
    [[gnu::always_inline]] inline int64_t readOneMessage(int size, unsigned char *buffer);
    // The rest of readNextMessage_nf for the record at `start` that was
    // judged damaged or skippable.
    int64_t passInvalidRecord(qint64 start, int size, unsigned char *buffer);
    // Reads the record at the position into `buffer`: the bytes that judge
    // it, at most `size`; returns how many.
    int readRecordBytes(unsigned char *buffer, int size);
    // Where a plain read of `size` bytes from `start` leaves the file: a
    // damaged record leaves the position there.
    qint64 afterFullRead(qint64 start, int size) const;
    int64_t readNextMessage(int size, unsigned char *buffer);

    // Time steps from the record before (its `time` field) to `record`.
    uint16_t onMessage(uint16_t previousTime, const unsigned char *record) const
    {
        const uint16_t time = recordTime(record);
        return uint16_t(time - previousTime + (time < previousTime ? MaxRecordTime : 0));
    }
    int64_t onPlixT(uint16_t previousTime, const unsigned char *record);
    // onPlixT's step alone, without marking the file at a zero gap.
    static int64_t minuteGapStep(uint16_t previousTime, const unsigned char *record);
    // Decodes an end record: its duration, and its end as a UTC FAT date-time
    // in `fatOut` (0 when refused).
    uint16_t onPlixE(uint32_t *fatOut, const unsigned char *record) const;

    // One record of a walk and what it means for time (recordstep.h). Every
    // walk (record stream, recovery scan, raw stream, point windows) reads
    // its records through readRecordStep; the flags are where they differ.
    //
    // The record filter chooses the records a walk gets, never their time:
    // the steps of the records it drops count in the step of the next one
    // (or, with StepFilteredRecords, come as records of their own).
    enum class RecordKind : uint8_t {
        Data,      // a message
        Note,      // an audio note or information record, timed like a message
        MinuteGap, // the step holds the minutes that passed
        End,       // the end record (only with StepEndRecord)
        Untimed,   // an information record that adds no time (with StepUntimedInformation):
                   // readRecordStep passes over it
        Filtered,  // a record the filter drops: only its step counts (only with StepFilteredRecords)
        Stop,      // the end of the readable data: damage, the end of the file, a zero
                   // minute gap, another 'Y' record, the end record without StepEndRecord
    };
    struct RecordStep {
        RecordKind kind;
        int64_t size; // of the record now in the buffer; 0 when nothing was read
        // From the record before, whose `time` field was given, the records
        // the filter dropped between included. At a Stop or an End: the
        // steps of the records the filter dropped before it.
        int64_t ms;
    };
    enum RecordStepFlag : unsigned {
        // The recovery scan takes the end record's own times when no time message came before it.
        StepEndRecord = 1,
        // The recovery scan reads on past a zero minute gap: it only marks the file.
        StepZeroGapContinues = 2,
        // The recovery scan passes over information records: no time, and not the record before.
        StepUntimedInformation = 4,
        // The point windows take the records the filter drops one by one, so
        // that a window can end between them: a minute gap as MinuteGap, a
        // message or note as Filtered.
        StepFilteredRecords = 8,
    };
    // What the record in the buffer means for time, read `previousTime` after
    // the record before; `kept` tells whether the filter keeps it (only a kept
    // zero minute gap marks the file).
    inline RecordStep classifyRecord(const unsigned char *record, int64_t size, uint16_t previousTime, unsigned flags,
                                     bool kept);
    inline RecordStep readRecordStep(unsigned char *record, uint16_t previousTime, unsigned flags);

    // The time of a message received `sinceMs` after the message before it,
    // which has the time `previous`. A time message of the kind the start
    // time came from, a system time (126992) or a time and date (129033),
    // re-synchronises it: it lies at its own time, but never before
    // `previous`, since a time message is stamped when its sender took the
    // time, a little before the recorder received it. Any other message, GNSS
    // position data (129029) included, lies `sinceMs` after `previous`. The
    // raw-message stream and the point windows both time their messages by
    // it, so a point lies at the time its position message has in the raw
    // outputs.
    SecondsMs messageTime(const SecondsMs &previous, int64_t sinceMs, const unsigned char *record, uint32_t pgn);
    // Time messages: seconds since 1970 and the milliseconds in `ms`, or 0
    // when the message is not used.
    bool is_valid_time(uint16_t date, uint32_t ms) const;
    int64_t onSysTime126992(const unsigned char *record, int *ms);
    int64_t onSysTime129029(const unsigned char *record, int *ms);
    int64_t onSysTime(const unsigned char *record, int *ms);
    // Recovery scans rebuild the times of a recording from its time messages,
    // read from the current position: the scan collects them, then the picks
    // choose the start and the end, each by the kinds' priority.
    struct TimeScan;
    enum class ScanStop { AtTheEnd, AtFirstSystemStart };
    TimeScan scanTimeMessages(ScanStop stop);
    // The start of the first kind that has one, and its use flag; nothing when none has.
    void pickStartTime(const TimeScan &scan);
    // The end of the first kind seen whose end converts, as a UTC FAT date-time,
    // and its use flag; 0 when none does.
    uint32_t pickEndTime(const TimeScan &scan);
    // Sets the use flag of one time kind and clears the other two.
    void useTimeKind(int kind);
    // Full scan: the start time, and the duration and end (0 when unknown) in
    // the outputs; true when a time message was used. An end record before
    // any time message gives its own times and false.
    bool recoveryTimeData(uint16_t &durationOut, uint32_t &endOut);
    // Quick scan: the start time only, read no further than the first system
    // time message that gives one.
    void quickRecoveryScan();

    // Logical file position, as plain reads and seeks would leave it.
    qint64 filePos() const { return block.pos(); }
    void fileSeek(qint64 pos) { block.seek(pos); }

    uint64_t dataMask = 0;
    QFile file;
    int filterMode = FilterOff;
    std::array<FilterPair, MaxFilterPairs + 1> filters{}; // valid pairs, then {0, 0}
    uint16_t firstRecordTime = 0;  // `time` of the signature record
    uint16_t durationMin = 0;
    uint32_t endFatTime = 0;       // end of the recording, FAT date-time in UTC; 0 unknown
    bool useTimeDate = false;      // which time message gave the start time
    bool useSystemTime = false;
    bool useGnssTime = false;
    bool timeDateSeen = false;     // a first 129033 was seen since the last reset
    std::array<unsigned char, 8> lastTimeBytes{};
    uint16_t prevTime = 0;         // `time` of the record read last
    int64_t curTime = 0;           // running time, seconds since 1970 UTC
    uint16_t curMs = 0;
    uint16_t lastDataTime = 0;
    uint16_t nextPointTime = 0;    // ms in the minute of the next window's start
    // Whole minutes from the record read last to the next window's start
    // beyond what nextPointTime and prevTime tell: a window longer than a
    // minute can end more than a minute after its last record, when the
    // recording paused inside it.
    int64_t boundaryMinutesAhead = 0;
    // Milliseconds from the last message the windows consumed to the record
    // consumed last (minute gaps after it), so that a time message is timed
    // from the message before it, as the raw-message stream times it.
    int64_t sinceMessageMs = 0;
    // The time of the last point completed at its window's end: no message
    // read after it lies before it.
    SecondsMs pointFloor;
    // Records one window call consumes at most: the window is closed there,
    // so that one call stays bounded while the reading goes on.
    inline static int64_t newReadersRecordLimit = MaxRecordsPerWindow;
    int64_t windowRecordLimit = newReadersRecordLimit;
    int64_t cutShortMs = 0;

private:
    void takeValuesAtPoint();

    // --- record stream (logreader_file.cpp) ---
    // A reader of the copy counts each record's step from the record handed
    // out before it, by its time field. Where the filter dropped records,
    // that count can miss whole minutes: minute gap records of the copy's
    // own carry them, so that every record of the copy keeps its time.
    struct CopyState {
        uint16_t lastTime = 0;     // `time` of the record handed out last
        int64_t pendingMs = 0;     // time read since then that the copy does not carry yet
        int64_t gapMinutesDue = 0; // minutes still to hand out as gap records, before `held`
        uint16_t gapCounter = 0;   // minute counter of those gap records
        std::array<unsigned char, RecordReadSize> held{}; // the record that follows them
        int heldSize = 0;
    };
    CopyState copyState;
    // Hands out the next gap record of the copy's own.
    int copyMinuteGap(unsigned char *buffer);

    // --- point windows (logreader_windows.cpp) ---
    // Milliseconds from the record read last to the current window's start.
    int64_t windowLead() const;
    // Times a time message just consumed, `stepMs` after the record before
    // it, by messageTime: the running time moves so that the message lies there.
    void resynchronise(const unsigned char *record, uint32_t pgn, int64_t stepMs);
    // Completes the point of a window of `windowMs` (CalcValues) and keeps
    // its time as the floor for the messages after it.
    void completePoint(int64_t windowMs);

    // --- message handlers (logreader_handlers.cpp, wind in logreader_wind.cpp) ---
    struct HandlerRow;
    static const HandlerRow *handlerRow(uint32_t pgn);
    void onPositionMessage(const N2kPayload &m);
    void onAisMessage(const N2kPayload &m);
    void onSpeed128259(const N2kPayload &m);
    void onCOGSOG129026(const N2kPayload &m);
    void onRudder127245(const N2kPayload &m);
    void onTrimTab130576(const N2kPayload &m);
    void onFluid127505(const N2kPayload &m);
    void onDiverseYachts65293(const N2kPayload &m);
    void onAttitude127257(const N2kPayload &m);
    void onTransmission127493(const N2kPayload &m);
    void onEngine127488(const N2kPayload &m);
    void onEngine127489(const N2kPayload &m); // at pointAccMs into the window
    void onTemperature130316(const N2kPayload &m);
    void onTemperature130312(const N2kPayload &m);
    void onDiverseYachts126720(const N2kPayload &m);
    void onRot127251(const N2kPayload &m);
    void onDirectionData130577(const N2kPayload &m);
    void onVesselHeading127250(const N2kPayload &m);
    void onRaymarine130846(const N2kPayload &m);
    void onBatteryStatus127508(const N2kPayload &m);
    void onLog128275(const N2kPayload &m);
    void onPressure130314(const N2kPayload &m);
    void onEnvironmental130310(const N2kPayload &m);
    void onHumidity130313(const N2kPayload &m);
    void onEnvironmental130311(const N2kPayload &m);
    void onDepth128267(const N2kPayload &m);
    void onWind130306(const N2kPayload &m);

    void setSTW(unsigned short raw);
    void setSOG(unsigned short raw);
    void setHeading(unsigned short raw);
    void setCOG(const N2kPayload &m, int referenceOffset, int referenceShift, int cogOffset);
    // A temperature of a source of the temperature messages; sources beyond
    // `lastSource` or without an array are ignored.
    void setSourceTemperature(unsigned source, unsigned lastSource, double celsius);
    void setPressureFromEnvironment(double hPa);
    void setHumidityFromEnvironment(unsigned source, double percent);
    // True wind: a received or derived speed and direction, then the angle to the bow.
    void feedTrueWind(double speed, double direction);
    void addTrueWindAngle();

    void loadFilters(const QString &filtersIni);
    bool filterPasses(uint32_t id) const;
    // A date (u16) and time of day (u32) of 126992 or 129029, as those decoders use it:
    // the time, and the bytes that tell a repeated 129033.
    int64_t decodeDateTime(const unsigned char *dateTime, int *ms);
    int64_t dateTimeSeconds(const unsigned char *dateTime, int *ms) const;
    // 129033: whether it repeats the time message used last, and the time it
    // tells when it is not the first since a reset and not a repeat.
    bool isRepeatedTimeDate(const unsigned char *record) const;
    int64_t timeDateSeconds(const unsigned char *record, int *ms) const;

    QString fileName;   // as given to SetNewFile
    qint64 fileSize = 0;
    BlockBuffer block;
};
