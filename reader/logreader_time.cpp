// LogReader: the time model. Record times are milliseconds within the minute;
// absolute time comes from the end record and from the time messages on the
// network, which a recovery scan turns into start, end and duration when the
// end record is missing or refused.

#include "logreader.h"

#include "bytes.h"
#include "dostime.h"
#include "messagetimes.h"
#include "platformtime.h"
#include "recordformat.h"
#include "recordstep.h"
#include "timemessages.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {
// End records dated 2015-01-01 come from a recorder whose clock was never set.
constexpr uint16_t UnsetClockFatDate = 0x4621;
constexpr int ZoneQuarterMinutes = 15;
constexpr int64_t SecondsPerZoneQuarter = ZoneQuarterMinutes * 60;
constexpr int MinEndYear = 1990;
constexpr int MaxEndYear = 2080;
constexpr int MaxMsFromFirstRecord = 5000;
// A FAT date-time keeps the seconds in steps of two, rounded down.
constexpr int64_t FatSecondsStep = 2;
// How near a range may come to the end of a recording that runs at the pace
// of its start before its last message is looked for.
constexpr int64_t RangeEdgeMs = 2 * MsPerMinute;

// Time kinds of the recovery scan, in the order of their priority.
enum TimeKind { KindSystemTime, KindGnss, KindTimeDate, TimeKindCount };

struct KindTimes {
    bool hasStart = false;
    SecondsMs start;
    bool seen = false;
    SecondsMs last;          // the last message used
    int64_t lastElapsed = 0; // the time recorded up to it
};

DosFields fieldsOf(const std::tm &t)
{
    DosFields f;
    f.year = t.tm_year + 1900;
    f.month = t.tm_mon + 1;
    f.day = t.tm_mday;
    f.hour = t.tm_hour;
    f.minute = t.tm_min;
    f.second = t.tm_sec;
    return f;
}

uint16_t saturatedMinutes(int64_t ms)
{
    return uint16_t(std::clamp<int64_t>(ms / MsPerMinute, 0, UINT16_MAX));
}
} // namespace

int64_t LogReader::minuteGapStep(uint16_t previousTime, const unsigned char *record)
{
    using namespace MinuteGapRecord;
    const uint16_t now = plix::le16(record + CounterNowOffset);
    const uint16_t before = plix::le16(record + CounterPrevOffset);
    const int minutes = int(now) - int(before) + (now < before ? CounterModulo : 0);
    return minutes == 0 ? 0 : int64_t(recordTime(record)) - previousTime + int64_t(minutes) * MsPerMinute;
}

int64_t LogReader::onPlixT(uint16_t previousTime, const unsigned char *record)
{
    const int64_t step = minuteGapStep(previousTime, record);
    // Every reader stops at a step of 0, so the file is marked whatever gave it:
    // equal counters, or a time field that cancels the minutes exactly.
    if (step == 0)
        needsRepair = true;
    return step;
}

uint16_t LogReader::onPlixE(uint32_t *fatOut, const unsigned char *record) const
{
    *fatOut = 0;
    uint32_t fat = plix::le32(record + EndRecord::FatTimeOffset);
    if (dosDateHalf(fat) == UnsetClockFatDate)
        return 0;
    // isInvalidFATTime leaves dates such as 31 February through; they would
    // become invalid times for every user of the end time.
    if (!isCalendarDosDateTime(fat))
        return 0;
    const int zone = int8_t(record[EndRecord::ZoneOffset]);
    if (zone != 0) {
        if (zone * ZoneQuarterMinutes < -MaxLocalOffsetMinutes || zone * ZoneQuarterMinutes > MaxLocalOffsetMinutes)
            return 0;
        // Through the C library's local time: the net effect is the wall
        // time minus the zone offset, off by a daylight-saving change of this
        // computer only right around one.
        const DosFields f = dosFields(fat);
        std::tm local{};
        local.tm_year = f.year - 1900;
        local.tm_mon = f.month - 1;
        local.tm_mday = f.day;
        local.tm_hour = f.hour;
        local.tm_min = f.minute;
        local.tm_sec = f.second;
        local.tm_isdst = -1;
        int64_t seconds;
        std::tm shifted{};
        if (!localToSeconds(local, &seconds)
            || !localBrokenDown(seconds - int64_t(zone) * SecondsPerZoneQuarter, &shifted)
            || !packFatTime(fieldsOf(shifted), &fat))
            return 0;
    }
    const DosFields end = dosFields(fat);
    if (end.month == 0 || end.year < MinEndYear || end.year > MaxEndYear)
        return 0;
    *fatOut = fat;
    return plix::le16(record + EndRecord::DurationOffset);
}

bool LogReader::is_valid_time(uint16_t date, uint32_t ms) const
{
    int64_t endSeconds;
    if (endFatTime == 0 || !dosToUnixSeconds(endFatTime, &endSeconds))
        return true;
    const int64_t endMinuteMs = (endSeconds - endSeconds % 60) * MsPerSecond;
    const int64_t t = int64_t(date) * MsPerDay + ms;
    return believedTimes(endMinuteMs, durationMin).meets(t, t);
}

int64_t LogReader::dateTimeSeconds(const unsigned char *dateTime, int *ms) const
{
    const uint16_t date = plix::le16(dateTime);
    const uint32_t units = plix::le32(dateTime + DateBytes);
    if (date == DateNotAvailable || units == TimeOfDayNotAvailable)
        return 0;
    const uint32_t msOfDay = units / TimeUnitsPerMs;
    if (!is_valid_time(date, msOfDay))
        return 0;
    *ms = int(msOfDay % MsPerSecond);
    return int64_t(date) * SecondsPerDay + msOfDay / MsPerSecond;
}

int64_t LogReader::decodeDateTime(const unsigned char *dateTime, int *ms)
{
    const int64_t seconds = dateTimeSeconds(dateTime, ms);
    if (seconds != 0) {
        lastTimeBytes.fill(0);
        std::memcpy(lastTimeBytes.data(), dateTime, DateTimeBytes);
    }
    return seconds;
}

int64_t LogReader::onSysTime126992(const unsigned char *record, int *ms)
{
    return decodeDateTime(record + SystemTime::DateOffset, ms);
}

int64_t LogReader::onSysTime129029(const unsigned char *record, int *ms)
{
    // A shorter payload does not reach the time: the bytes behind it belong
    // to no message.
    if (record[FastPacketLengthOffset] < GnssPosition::TimePayloadLength)
        return 0;
    return decodeDateTime(record + GnssPosition::DateOffset, ms);
}

bool LogReader::isRepeatedTimeDate(const unsigned char *record) const
{
    return std::memcmp(lastTimeBytes.data(), record + TimeDate::CompareOffset, TimeDate::CompareLength) == 0;
}

int64_t LogReader::timeDateSeconds(const unsigned char *record, int *ms) const
{
    const uint16_t date = plix::le16(record + TimeDate::DateOffset);
    const uint32_t msOfDay = plix::le32(record + TimeDate::TimeOffset) / TimeUnitsPerMs;
    *ms = int(msOfDay % MsPerSecond);
    if (!is_valid_time(date, msOfDay))
        return 0;
    int16_t offsetMin = plix::le16s(record + TimeDate::LocalOffsetOffset);
    if (offsetMin == TimeDate::LocalOffsetNotAvailable)
        offsetMin = 0;
    // No time zone lies further off: such a message would move the clock
    // days away, where no date range could expect its recording.
    if (offsetMin < -MaxLocalOffsetMinutes || offsetMin > MaxLocalOffsetMinutes)
        return 0;
    // The sender's local time, used as if it were UTC.
    return int64_t(date) * SecondsPerDay + msOfDay / MsPerSecond + int64_t(offsetMin) * 60;
}

int64_t LogReader::onSysTime(const unsigned char *record, int *ms)
{
    const unsigned char *bytes = record + TimeDate::CompareOffset;
    if (!timeDateSeen) {
        // The first message after a reset may be stale: it is only remembered.
        timeDateSeen = true;
        std::memcpy(lastTimeBytes.data(), bytes, TimeDate::CompareLength);
        return 0;
    }
    if (isRepeatedTimeDate(record))
        return 0;
    std::memcpy(lastTimeBytes.data(), bytes, TimeDate::CompareLength);
    return timeDateSeconds(record, ms);
}

SecondsMs LogReader::messageTime(const SecondsMs &previous, int64_t sinceMs, const unsigned char *record,
                                 uint32_t pgn)
{
    int ms = 0;
    int64_t seconds = 0;
    if (pgn == PgnTimeDate && useTimeDate)
        seconds = onSysTime(record, &ms);
    else if (pgn == PgnSystemTime && useSystemTime)
        seconds = onSysTime126992(record, &ms);
    if (seconds == 0)
        return previous.plusMs(sinceMs);
    const SecondsMs told{seconds, ms};
    return told.isLaterThan(previous) ? told : previous;
}

struct LogReader::TimeScan {
    KindTimes kinds[TimeKindCount];
    int64_t elapsed = 0;          // ms recorded since the signature record
    bool anyUsed = false;         // a time message of any kind was used
    bool untimedEnd = false;      // an end record came before any time message
    unsigned char endRecord[ServiceRecordSize] = {};
    bool systemStart = false;     // stopped at the first system time that gave a start
};

void LogReader::useTimeKind(int kind)
{
    useSystemTime = kind == KindSystemTime;
    useGnssTime = kind == KindGnss;
    useTimeDate = kind == KindTimeDate;
}

LogReader::TimeScan LogReader::scanTimeMessages(ScanStop stop)
{
    TimeScan scan;
    timeDateSeen = false;
    uint16_t previous = firstRecordTime;
    unsigned char record[RecordReadSize];
    // The end record and information records mean something of their own
    // here, and a zero gap does not end the scan.
    constexpr unsigned flags = StepEndRecord | StepZeroGapContinues | StepUntimedInformation;
    for (;;) {
        const RecordStep step = readRecordStep(record, previous, flags);
        if (step.kind == RecordKind::Stop || step.kind == RecordKind::End)
            scan.elapsed += step.ms; // what the filter dropped before it
        if (step.kind == RecordKind::Stop)
            return scan;
        if (step.kind == RecordKind::End) {
            if (!scan.anyUsed) {
                scan.untimedEnd = true;
                std::memcpy(scan.endRecord, record, ServiceRecordSize);
            }
            return scan;
        }
        scan.elapsed += step.ms;
        previous = recordTime(record);
        if (step.kind != RecordKind::Data)
            continue;

        int kind;
        int ms = 0;
        int64_t seconds;
        switch (getPGN(recordId(record))) {
        case PgnSystemTime:
            kind = KindSystemTime;
            seconds = onSysTime126992(record, &ms);
            break;
        case PgnGnssPosition:
            kind = KindGnss;
            seconds = onSysTime129029(record, &ms);
            break;
        case PgnTimeDate:
            kind = KindTimeDate;
            seconds = onSysTime(record, &ms);
            break;
        default:
            continue;
        }
        if (seconds == 0)
            continue;
        KindTimes &k = scan.kinds[kind];
        if (!k.hasStart) {
            // A start at or before 1970 would read as "unknown" or worse.
            const SecondsMs start = SecondsMs{seconds, ms}.plusMs(-scan.elapsed);
            if (start.seconds > 0) {
                k.start = start;
                k.hasStart = true;
            }
        }
        k.seen = true;
        k.last = SecondsMs{seconds, ms};
        k.lastElapsed = scan.elapsed;
        scan.anyUsed = true;
        if (stop == ScanStop::AtFirstSystemStart && kind == KindSystemTime && k.hasStart) {
            scan.systemStart = true;
            return scan;
        }
    }
}

void LogReader::pickStartTime(const TimeScan &scan)
{
    for (int kind = 0; kind < TimeKindCount; ++kind) {
        if (scan.kinds[kind].hasStart) {
            startTime = scan.kinds[kind].start.seconds;
            startMs = uint16_t(scan.kinds[kind].start.ms);
            useTimeKind(kind);
            return;
        }
    }
}

uint32_t LogReader::pickEndTime(const TimeScan &scan)
{
    for (int kind = 0; kind < TimeKindCount; ++kind) {
        const KindTimes &k = scan.kinds[kind];
        if (!k.seen)
            continue;
        // The last message of the kind, moved on by the time recorded after it.
        const int64_t endSeconds = k.last.plusMs(scan.elapsed - k.lastElapsed).seconds;
        std::tm utc{};
        uint32_t fat;
        if (!utcBrokenDown(endSeconds, &utc) || !packFatTime(fieldsOf(utc), &fat))
            continue; // not storable: the next kind may be
        useTimeKind(kind);
        return fat;
    }
    return 0;
}

bool LogReader::recoveryTimeData(uint16_t &durationOut, uint32_t &endOut)
{
    // Cleared before the scan: with the end unknown (the callers pass
    // endFatTime), every time message is believed.
    endOut = 0;
    const TimeScan scan = scanTimeMessages(ScanStop::AtTheEnd);
    if (scan.untimedEnd) {
        durationOut = onPlixE(&endOut, scan.endRecord);
        return false;
    }
    pickStartTime(scan);
    durationOut = saturatedMinutes(scan.elapsed);
    endOut = pickEndTime(scan);
    return scan.anyUsed;
}

void LogReader::quickRecoveryScan()
{
    const TimeScan scan = scanTimeMessages(ScanStop::AtFirstSystemStart);
    if (scan.untimedEnd)
        return;
    pickStartTime(scan);
    if (!scan.systemStart)
        pickEndTime(scan); // only to name the kind the times come from
}

void LogReader::initGmtStartTime(int64_t fallback)
{
    if (startTime != 0)
        return;
    // A recording without a time message is scanned once, not at each ask.
    if (!startScanned)
        quickRecoveryScan();
    startScanned = true;
    if (startTime == 0)
        startTime = fallback;
    fileSeek(SignatureRecord::Size);
}

QDateTime LogReader::GetStartRecordGmtDateTime()
{
    initGmtStartTime(0);
    if (startTime == 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(int64_t(uint32_t(startTime)) * MsPerSecond + startMs, Qt::UTC);
}

LogReader::MessageSpan LogReader::messageSpan(bool toTheLast)
{
    if (span.first && (span.last || !toTheLast))
        return span;
    // The raw-message stream itself: its times are the messages' times, and
    // they never run back, so the first is the earliest and the last the
    // latest. Without a start it starts at the fallback, as it will, but the
    // start stays unknown to everyone else.
    const bool noStart = startTime == 0;
    if (noStart)
        startTime = DefaultStartTime;
    fileSeek(SignatureRecord::Size);
    GetFirstData(nullptr, nullptr, nullptr, nullptr);
    if (dataEnded) {
        span.first = span.last = NoMessage;
    } else {
        span.first = DataTimeMs();
        if (toTheLast) {
            int64_t last = *span.first;
            while (!dataEnded) {
                last = DataTimeMs();
                GetNextData(nullptr, nullptr, nullptr, nullptr);
            }
            span.last = last;
        }
    }
    dataEnded = false;
    if (noStart)
        startTime = 0;
    fileSeek(SignatureRecord::Size);
    return span;
}

bool LogReader::CheckDateRange(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return true;
    const int64_t fromMs = from.toMSecsSinceEpoch();
    const int64_t toMs = to.toMSecsSinceEpoch();
    int64_t endSeconds = 0;
    const bool endKnown = endFatTime != 0 && dosToUnixSeconds(endFatTime, &endSeconds);
    const int64_t endMinuteMs = (endSeconds - endSeconds % 60) * MsPerSecond;

    // From the header alone: where the network's clock can take the
    // messages, and where they lie when no time message gives a start. A
    // recording far from both is decided without reading it.
    const bool nearRecording = endKnown && possibleMessageTimes(endMinuteMs, durationMin).meets(fromMs, toMs);
    if (!nearRecording && !fallbackMessageTimes(DefaultStartTime * MsPerSecond, durationMin).meets(fromMs, toMs))
        return false;

    // The start, and with it which time messages move the clock.
    initGmtStartTime(0);
    const MessageSpan first = messageSpan(false);
    if (*first.first == NoMessage) {
        // Nothing to time: the recorder's own clock decides, so that such a
        // recording in the range is still read, and reported.
        const int64_t recorderEndMs = (endSeconds + FatSecondsStep) * MsPerSecond;
        const int64_t recorderStartMs = endSeconds * MsPerSecond - (int64_t(durationMin) + 1) * MsPerMinute;
        return endKnown && TimeSpanMs{recorderStartMs, recorderEndMs}.meets(fromMs, toMs);
    }
    const int64_t firstMs = *first.first;
    if (toMs < firstMs)
        return false;
    if (fromMs <= firstMs)
        return true;
    const ClockMover mover = !endKnown       ? ClockMover::None
                             : useSystemTime ? ClockMover::SystemTime
                             : useTimeDate   ? ClockMover::TimeDate
                                             : ClockMover::None;
    if (fromMs > latestMessageTime(firstMs, mover, endMinuteMs, durationMin))
        return false;
    // Well within a recording that keeps the pace of its first message its
    // messages go on; nearer its end, or beyond, its last message decides.
    if (fromMs <= firstMs + int64_t(durationMin) * MsPerMinute - RangeEdgeMs)
        return true;
    return fromMs <= *messageSpan(true).last;
}

int LogReader::MsFrom1stRecord() const
{
    const int d = int(prevTime) - int(firstRecordTime) + (prevTime < firstRecordTime ? MaxRecordTime : 0);
    return d <= MaxMsFromFirstRecord ? d : 0;
}

void LogReader::ForceRepair()
{
    fileSeek(SignatureRecord::Size);
    recoveryTimeData(durationMin, endFatTime);
    needsRepair = true;
}
