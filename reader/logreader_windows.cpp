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

#include "logreader.h"

#include "recordformat.h"
#include "recordstep.h"
#include "timemessages.h"

#include <algorithm>
#include <limits>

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

SecondsMs LogReader::timeMessageTime(const unsigned char *record, uint32_t pgn, int64_t stepMs, TimeMessageUse use)
{
    const SecondsMs stepped = runningTime().plusMs(pointAccMs);
    const int64_t sinceMs = sinceMessageMs + stepMs;
    const SecondsMs previous = stepped.plusMs(-sinceMs);
    const SecondsMs t = use == TimeMessageUse::Take ? messageTime(previous, sinceMs, record, pgn)
                             : timeOfMessage(previous, sinceMs, toldTime(record, pgn));
    // A point without a position lies at its window's end, later than the
    // messages before it: the next window's messages stay behind it.
    return pointFloor.isLaterThan(t) ? pointFloor : t;
}

void LogReader::resynchronise(const unsigned char *record, uint32_t pgn, int64_t stepMs)
{
    const SecondsMs stepped = runningTime().plusMs(pointAccMs);
    const SecondsMs t = timeMessageTime(record, pgn, stepMs, TimeMessageUse::Take);
    if (t.totalMs() != stepped.totalMs())
        setRunningTime(t.plusMs(-pointAccMs));
}

int64_t LogReader::windowEndMs() const
{
    return runningTime().plusMs(windowLead()).totalMs();
}

void LogReader::startWindows()
{
    // Without a known start the windows start at 2015-01-01 00:00:00 UTC.
    initGmtStartTime(DefaultStartTime);
    timeDateSeen = false;
    prevTime = nextPointTime = firstRecordTime;
    boundaryMinutesAhead = 0;
    sinceMessageMs = 0;
    pointFloor = SecondsMs();
    setRunningTime(SecondsMs{startTime, startMs});
}

bool LogReader::ProcessFirstData(int64_t intervalMs)
{
    startWindows();
    return ProcessNextData(intervalMs);
}

bool LogReader::ProcessFirstLeadIn(int64_t untilMs)
{
    startWindows();
    return ProcessLeadIn(untilMs);
}

bool LogReader::ProcessNextData(int64_t intervalMs)
{
    return readWindow<WindowEnd::Interval>(std::max<int64_t>(intervalMs, 1), 0);
}

bool LogReader::ProcessLeadIn(int64_t untilMs)
{
    // As long as it takes: only the messages' own time ends it.
    return readWindow<WindowEnd::LeadIn>(std::numeric_limits<int64_t>::max() / 4, untilMs);
}

void LogReader::endLeadIn(int64_t untilMs, int64_t accBefore, const SecondsMs &nextTime, int64_t nextStepMs)
{
    // The record read last lies at or before `untilMs`, the next one after
    // it. The next window starts at `untilMs`, or, when the clock jumped past
    // it on the way to the next record, at that record: it ends one interval
    // later on the messages' clock.
    const int64_t toUntil = untilMs - (nextTime.totalMs() - nextStepMs);
    const int64_t lead = toUntil >= 0 ? toUntil : nextStepMs;
    completePoint(accBefore + lead);
    setRunningTime(runningTime().plusMs(accBefore));
    nextPointTime = uint16_t((prevTime + lead) % MsPerMinute);
    boundaryMinutesAhead = lead / MsPerMinute;
    leadInDone = true;
}

template <LogReader::WindowEnd End>
bool LogReader::readWindow(int64_t interval, int64_t untilMs)
{
    leadInDone = false;
    int64_t lead = windowLead();
    pointAccMs = 0;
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
        // Taken once here for the time check and the handler.
        const uint32_t pgn = step.kind == RecordKind::Data ? getPGN(recordId(record)) : ServiceId;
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

        if constexpr (End == WindowEnd::LeadIn) {
            // A lead-in ends before the first record whose own time lies
            // after its end: that record is not taken, and read again.
            const SecondsMs own = step.kind == RecordKind::Data && isTimeMessage(pgn)
                                      ? timeMessageTime(record, pgn, step.ms, TimeMessageUse::Look)
                                      : runningTime().plusMs(pointAccMs);
            if (own.totalMs() > untilMs) {
                fileSeek(filePos() - step.size);
                endLeadIn(untilMs, accBefore, own, step.ms);
                return true;
            }
        } else if (pointAccMs > interval + lead) {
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
            // starts there.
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
