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

#include "blockbuffer.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class AISFleet;
class QDateTime;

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
    int ValidateHeader();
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

    // --- time model -------------------------------------------------------------
    void initGmtStartTime(int64_t fallback);
    QDateTime GetStartRecordGmtDateTime();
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

private:
    bool dataEnded = false; // the raw-message stream has reached its end
    int endData();

public:
    // --- point windows (ProcessFirstData, ProcessNextData, onAudio,
    //     onPosition129025): added with them --------------------------------------

    // --- state read by the users --------------------------------------------------
    bool needsRepair = false;      // damaged or unsynchronised records, or no valid end record
    uint32_t elapsedMs = 0;        // time steps of the records GetNextRecord handed out
    int64_t startTime = 0;         // start of the recording, seconds since 1970 UTC; 0 unknown
    uint16_t startMs = 0;
    int64_t pointAccMs = 0;        // milliseconds accumulated in the current window
    AISFleet *aisFleet = nullptr;  // where AIS messages go; not owned

    // --- point data: position, value arrays with their validity flags, the 25
    //     Mediane collectors, audio notes, tank capacities and the handlers'
    //     state; added with the point statistics. -----------------------------------

protected:
    // Record readers: read up to `size` bytes (the buffer holds at least as
    // many) and return the size of the record now at its start; 0 at the end
    // of the data or at damage, which marks the file.
    int64_t readNextMessage_nf(int size, unsigned char *buffer);
    int64_t readNextMessage(int size, unsigned char *buffer);

    // Time steps from the record before (its `time` field) to `record`.
    uint16_t onMessage(uint16_t previousTime, const unsigned char *record) const;
    int64_t onPlixT(uint16_t previousTime, const unsigned char *record);
    // Decodes an end record: its duration, and its end as a UTC FAT date-time
    // in `fatOut` (0 when refused).
    uint16_t onPlixE(uint32_t *fatOut, const unsigned char *record) const;

    // Time messages: seconds since 1970 and the milliseconds in `ms`, or 0
    // when the message is not used.
    bool is_valid_time(uint16_t date, uint32_t ms) const;
    int64_t onSysTime126992(const unsigned char *record, int *ms);
    int64_t onSysTime129029(const unsigned char *record, int *ms);
    int64_t onSysTime(const unsigned char *record, int *ms);
    // Full scan with both outputs, quick scan with neither.
    bool recoveryTimeData(uint16_t *durationOut, uint32_t *endOut);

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
    uint16_t nextPointTime = 0;

private:
    void loadFilters(const QString &filtersIni);
    bool filterPasses(uint32_t id) const;
    // A date (u16) and time of day (u32) of 126992 or 129029, as those decoders use it.
    int64_t decodeDateTime(const unsigned char *dateTime, int *ms);

    QString fileName;   // as given to SetNewFile
    qint64 fileSize = 0;
    BlockBuffer block;
};
