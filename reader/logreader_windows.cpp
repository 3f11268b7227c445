// LogReader: the point windows. A track, table or log book conversion reads a
// file one interval of recorded time at a time; the messages of a window are
// decoded into the statistics of one output point.
//
// A window is measured from the record consumed last before it: the distance
// D from that record to the window's start, plus the interval I. Records are
// consumed while the milliseconds accumulated since that record (pointAccMs)
// stay within I + D; the first record beyond is put back for the next window.
// The running time is the time of that record, so a message is at the running
// time plus pointAccMs, and the window's end at the running time plus I + D.
// Time messages of the kind the start time came from move it so that each
// message has the time the raw-message stream gives it (messageTime): a
// point's time is that of its position message in the raw outputs, and
// points never run backwards.
//
// Clocks and windows. Windows are counted on the recorder's clock alone:
// each lasts its interval of recorded time, whatever the time messages say.
// A network clock that drifts from the recorder's by tenths of a second
// therefore moves no window, and a file read with a date range is read in
// the very windows it is read in without one (the grid's phase aside,
// gridalign.h). The time messages set the times the messages, and so the
// points, show: a clock that jumps (a time source that finds its fix, a
// change to summer time) moves those times and with them what a range
// selects, as a range selects points by the time they show. Where the
// network's clock runs a whole window ahead of the grid (a jump, or a pause
// skipped in whole intervals), windowEndMs tells the caller, and the log
// book's rows follow it.

#include "logreader.h"

#include "recordformat.h"
#include "recordstep.h"
#include "timemessages.h"

#include <algorithm>

namespace {
constexpr uint16_t MinAudioPart = 1;
constexpr uint16_t MaxAudioPart = 9999;

// The time messages that may re-synchronise the running time.
bool isTimeMessage(uint32_t pgn)
{
    return pgn == PgnTimeDate || pgn == PgnSystemTime;
}
} // namespace

int64_t LogReader::windowLead() const
{
    // Within 0 to 59999 also after a signature record whose `time` lies
    // beyond the minute: a negative distance would keep a record out of
    // every window, and the windows would never end.
    const int64_t withinMinute = ((int64_t(nextPointTime) - prevTime) % MsPerMinute + MsPerMinute) % MsPerMinute;
    return withinMinute + boundaryMinutesAhead * MsPerMinute;
}

void LogReader::resynchronise(const unsigned char *record, uint32_t pgn, int64_t stepMs)
{
    const SecondsMs stepped = runningTime().plusMs(pointAccMs);
    const int64_t sinceMs = sinceMessageMs + stepMs;
    SecondsMs t = messageTime(stepped.plusMs(-sinceMs), sinceMs, record, pgn);
    // A point without a position lies at its window's end, later than the
    // messages before it: the next window's messages stay behind it.
    if (pointFloor.isLaterThan(t))
        t = pointFloor;
    if (t.totalMs() != stepped.totalMs())
        setRunningTime(t.plusMs(-pointAccMs));
}

int64_t LogReader::windowEndMs() const
{
    return runningTime().plusMs(windowLead()).totalMs();
}

bool LogReader::ProcessFirstData(int64_t intervalMs)
{
    // Without a known start the windows start at 2015-01-01 00:00:00 UTC.
    initGmtStartTime(DefaultStartTime);
    timeDateSeen = false;
    prevTime = nextPointTime = firstRecordTime;
    boundaryMinutesAhead = 0;
    sinceMessageMs = 0;
    pointFloor = SecondsMs();
    setRunningTime(SecondsMs{startTime, startMs});
    return ProcessNextData(intervalMs);
}

bool LogReader::ProcessNextData(int64_t intervalMs)
{
    const int64_t interval = std::max<int64_t>(intervalMs, 1);
    int64_t lead = windowLead();
    pointAccMs = 0;
    cutShortMs = 0;
    unsigned char record[RecordReadSize];
    int64_t consumed = 0;
    for (;;) {
        // A window holds messages, notes and gaps, and anything else ends the
        // reading; the records the filter drops come one by one for their
        // time, so that the window can end between them.
        const RecordStep step = readRecordStep(record, prevTime, StepFilteredRecords);
        if (step.kind == RecordKind::Stop)
            return false; // the end of the data, the end record or a zero gap (the file is marked)
        const int64_t accBefore = pointAccMs;
        if (step.kind == RecordKind::MinuteGap && consumed == 0 && step.ms > interval + lead) {
            // The recording resumes after this window's end: the window
            // starts whole intervals later and holds the record.
            const int64_t skipped = (step.ms - lead) / interval * interval;
            pointAccMs = step.ms - skipped - lead;
            // Counted from the window's new start from here on.
            setRunningTime(runningTime().plusMs(lead + skipped));
            // The boundary moves with the skip, so that later windows
            // again last one interval.
            nextPointTime = uint16_t((nextPointTime + skipped) % MsPerMinute);
            boundaryMinutesAhead = 0;
            lead = 0;
        } else {
            pointAccMs += step.ms;
        }

        if (pointAccMs > interval + lead) {
            // The record belongs to the next window: read it again there,
            // and only there does it count, a time message's time included.
            fileSeek(filePos() - step.size);
            // A point without a position lies at the window's end.
            completePoint(interval + lead);
            setRunningTime(runningTime().plusMs(accBefore));
            const int64_t nextLead = interval + lead - accBefore;
            nextPointTime = uint16_t((nextPointTime + interval) % MsPerMinute);
            boundaryMinutesAhead = nextLead / MsPerMinute;
            return true;
        }

        if (step.kind == RecordKind::Data) {
            const uint32_t pgn = getPGN(recordId(record));
            if (isTimeMessage(pgn))
                resynchronise(record, pgn, step.ms);
            dispatchMessage(record, int(step.size), pgn);
            sinceMessageMs = 0;
        } else if (step.kind == RecordKind::Note) {
            onAudio(record);
            sinceMessageMs = 0;
        } else {
            sinceMessageMs += step.ms; // a minute gap, or a record the filter drops, is no message
        }
        prevTime = recordTime(record);
        if (++consumed >= windowRecordLimit) {
            // The window ends at the record consumed last, and the next one
            // starts there; the caller may read what it had left.
            cutShortMs = interval + lead - pointAccMs;
            completePoint(pointAccMs);
            setRunningTime(runningTime().plusMs(pointAccMs));
            nextPointTime = uint16_t(prevTime % MsPerMinute);
            boundaryMinutesAhead = 0;
            return true;
        }
    }
}

void LogReader::completePoint(int64_t windowMs)
{
    CalcValues(windowMs);
    const SecondsMs at{posTime, posMs};
    if (at.isLaterThan(pointFloor))
        pointFloor = at;
}

void LogReader::onAudio(const unsigned char *record)
{
    using namespace AudioNoteRecord;
    if (!isServiceRecord(record) || serviceKind(record) != ServiceRecord::KindY
        || serviceSubKind(record) != ServiceRecord::SubKindAudio)
        return;
    const uint16_t partA = plix::le16(record + PartAOffset);
    const uint16_t partB = plix::le16(record + PartBOffset);
    const uint16_t info = plix::le16(record + InfoOffset);
    if (partA < MinAudioPart || partA > MaxAudioPart || partB < MinAudioPart || partB > MaxAudioPart || info == 0)
        return;
    const uint32_t fileNumber = partA * PartFactor + partB;
    if (audioCount > 0 && audioFile[audioCount - 1] == fileNumber) {
        audioInfo[audioCount - 1] = info; // the note grew longer or was finished
        return;
    }
    const int slot = std::min(audioCount, MaxAudioNotes - 1);
    audioFile[slot] = fileNumber;
    audioInfo[slot] = info;
    if (audioCount < MaxAudioNotes)
        ++audioCount;
}
