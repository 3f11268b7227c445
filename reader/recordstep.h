#pragma once
// What one record means for time, read the same way by every walk over the
// records of a file.

#include "logreader.h"
#include "recordformat.h"

inline LogReader::RecordStep LogReader::classifyRecord(const unsigned char *record, int64_t size,
                                                       uint16_t previousTime, unsigned flags, bool kept)
{
    if (!isServiceRecord(record))
        return {RecordKind::Data, size, onMessage(previousTime, record)};
    switch (serviceKind(record)) {
    case ServiceRecord::KindMinuteGap: {
        // A zero gap marks the file when it is read, not when the filter drops it.
        const int64_t ms = kept ? onPlixT(previousTime, record) : minuteGapStep(previousTime, record);
        if (ms == 0 && !(flags & StepZeroGapContinues))
            return {RecordKind::Stop, size, 0};
        return {RecordKind::MinuteGap, size, ms};
    }
    case ServiceRecord::KindEnd:
        return {(flags & StepEndRecord) ? RecordKind::End : RecordKind::Stop, size, 0};
    case ServiceRecord::KindY:
        if ((flags & StepUntimedInformation) && serviceSubKind(record) == ServiceRecord::SubKindInformation)
            return {RecordKind::Untimed, size, 0};
        if (isAudioOrInformation(record))
            return {RecordKind::Note, size, onMessage(previousTime, record)};
        return {RecordKind::Stop, size, 0};
    default:
        // Validation passes no other service record on.
        return {RecordKind::Stop, size, 0};
    }
}

// Reads the next record into `record` (RecordReadSize bytes), through the
// filter, and tells what it is with its step from the record whose `time`
// field is `previousTime`. Every walk runs this once per record, so it is inline.
inline LogReader::RecordStep LogReader::readRecordStep(unsigned char *record, uint16_t previousTime,
                                                        unsigned flags)
{
    int64_t droppedMs = 0; // steps of the records the filter dropped before this one
    for (;;) {
        const int64_t size = readNextMessage_nf(RecordReadSize, record);
        if (size == 0)
            return {RecordKind::Stop, 0, droppedMs};
        const bool kept = filterMode == FilterOff || filterPasses(recordId(record));
        RecordStep step = classifyRecord(record, size, previousTime, flags, kept);
        // An untimed record adds nothing and is not the record before.
        if (step.kind == RecordKind::Untimed)
            continue;
        if (kept) {
            step.ms += droppedMs;
            return step;
        }
        // A dropped record counts as it would have counted: the end of the
        // data adds nothing, and is not the record before.
        if (step.kind == RecordKind::Stop || step.kind == RecordKind::End)
            continue;
        if (flags & StepFilteredRecords) {
            if (step.kind != RecordKind::MinuteGap)
                step.kind = RecordKind::Filtered;
            return step;
        }
        droppedMs += step.ms;
        previousTime = recordTime(record);
    }
}
