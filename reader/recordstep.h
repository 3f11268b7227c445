#pragma once
// What one record means for time, read the same way by every walk over the
// records of a file.

#include "logreader.h"
#include "recordformat.h"

// Reads the next record into `record` (RecordReadSize bytes), through the
// filter, and tells what it is with its step from the record whose `time`
// field is `previousTime`. Every walk runs this once per record, so it is inline.
inline LogReader::RecordStep LogReader::readRecordStep(unsigned char *record, uint16_t previousTime,
                                                        unsigned flags)
{
    const int64_t size = readNextMessage(RecordReadSize, record);
    if (size == 0)
        return {RecordKind::Stop, 0, 0};
    if (!isServiceRecord(record))
        return {RecordKind::Data, size, onMessage(previousTime, record)};
    switch (serviceKind(record)) {
    case ServiceRecord::KindMinuteGap: {
        const int64_t ms = onPlixT(previousTime, record); // a zero gap marks the file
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
