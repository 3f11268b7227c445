// LogReader: the raw-message stream. Every message of the file (through the
// record filter) with its identifier, fast-packet sequence byte, absolute time
// and data bytes, for the raw-data outputs and the device list.
//
// The running time advances by the record steps; time messages of the kind
// the start time came from re-synchronise it, never back (messageTime).

#include "logreader.h"

#include "recordformat.h"
#include "recordstep.h"
#include "timemessages.h"

#include <QDateTime>

#include <cstring>

namespace {
// Minute gap records read in a row before one message is given up on.
constexpr int64_t MaxMinuteGapsPerMessage = 0x600000;
// Sequence reported for records that are not fast packets.
constexpr int NoSequence = -1;
// Data bytes handed out for any record that is not a fast packet.
constexpr int PlainDataBytes = 8;
} // namespace

int LogReader::endData()
{
    dataEnded = true;
    return 0;
}

int LogReader::GetFirstData(uint32_t *id, int *sequence, QDateTime *time, unsigned char *data)
{
    initGmtStartTime(DefaultStartTime);
    prevTime = firstRecordTime;
    timeDateSeen = false;
    setRunningTime(SecondsMs{startTime, startMs});
    dataEnded = false;
    return GetNextData(id, sequence, time, data);
}

int LogReader::GetNextData(uint32_t *id, int *sequence, QDateTime *time, unsigned char *data)
{
    // Once ended, the stream stays ended: reading on would pass a zero gap
    // or the end record.
    if (dataEnded)
        return 0;

    // Only a record cut short at the end of the file leaves bytes unread, and
    // only within its first frame: a fast packet is read whole or not handed
    // out. Clearing that frame gives every message the bytes it always had,
    // without clearing the whole buffer for each one.
    unsigned char record[RecordReadSize];
    std::memset(record, 0, SingleFrameSize);
    int64_t stepMs = 0; // since the message handed out last
    int64_t gapBudget = MaxMinuteGapsPerMessage;
    RecordStep step;
    for (;;) {
        step = readRecordStep(record, prevTime, 0);
        if (step.size != 0)
            lastDataTime = recordTime(record);
        if (step.kind == RecordKind::Stop)
            return endData(); // also at a zero gap: the file is marked
        // Minute gaps are never handed out: they move the next message's time.
        if (step.kind != RecordKind::MinuteGap)
            break;
        stepMs += step.ms;
        prevTime = recordTime(record);
        if (--gapBudget == 0)
            return endData();
    }

    stepMs += step.ms;
    const uint32_t pgn = getPGN(recordId(record));
    setRunningTime(messageTime(runningTime(), stepMs, record, pgn));
    prevTime = recordTime(record);

    if (id)
        *id = recordId(record);
    if (time)
        *time = QDateTime::fromMSecsSinceEpoch(DataTimeMs(), Qt::UTC);
    if (isFastPGN(pgn)) {
        const int length = record[FastPacketLengthOffset];
        if (sequence)
            *sequence = record[FastPacketSequenceOffset];
        if (data)
            std::memcpy(data, record + FastPacketHeaderSize, size_t(length));
        return length;
    }
    if (sequence)
        *sequence = NoSequence;
    if (data)
        std::memcpy(data, record + RecordDataOffset, PlainDataBytes);
    return int(step.size) - RecordDataOffset; // the record's stored size
}
