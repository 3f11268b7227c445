// LogReader: opening a file, the header check, the two record readers and the
// record stream of repaired and joined copies.
//
// Records are read as the recorder format suggests, "read 270 bytes, judge
// them, step back to the end of the record", but through BlockBuffer, so a
// step back is arithmetic on a block in memory and the logical position (and
// with it GetProgress) is exactly that of plain reads and seeks.

#include "logreader.h"

#include "bytes.h"
#include "nativepath.h"
#include "recordformat.h"
#include "recordstep.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr qint64 MinFileSize = SignatureRecord::Size + ServiceRecordSize; // a signature and an end record
constexpr int HeaderReadSize = 16;                                        // reaches the v5 signature
// A skipped record is passed over when the next one follows within this time.
constexpr uint16_t MaxSkipFollowMs = 49;

bool bytesEqual(const unsigned char *p, const char *text, int length)
{
    return std::memcmp(p, text, size_t(length)) == 0;
}

uint32_t saturatingAdd(uint32_t total, int64_t step)
{
    const int64_t sum = int64_t(total) + step;
    if (sum < 0)
        return 0;
    if (sum > int64_t(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(sum);
}
} // namespace

void LogReader::SetNewFile(const QString &path)
{
    file.close();
    startTime = 0;
    startMs = 0;
    durationMin = 0;
    endFatTime = 0;
    needsRepair = false;
    span = MessageSpan();
    startScanned = false;
    useTimeDate = useSystemTime = useGnssTime = false;
    aisFleet = nullptr;
    fileName = path;
    file.setFileName(path);
    // The block buffer does the buffering; Qt's own would only copy twice.
    // Text that cannot name a file opens none, rather than another file.
    if (nativePath(path))
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    fileSize = file.isOpen() ? file.size() : 0;
    block.attach(file.isOpen() ? &file : nullptr);
}

double LogReader::GetProgress() const
{
    if (!file.isOpen() || fileSize <= 0)
        return 0;
    return double(filePos()) / double(fileSize);
}

int LogReader::ValidateHeader()
{
    elapsedMs = 0;
    if (!file.isOpen())
        return HeaderNotOpen;
    if (fileSize < MinFileSize)
        return HeaderTooSmall;
    unsigned char head[HeaderReadSize];
    if (block.read(head, HeaderReadSize) < HeaderReadSize)
        return HeaderReadError;
    if (bytesEqual(head + SignatureRecord::V5SignatureOffset, SignatureRecord::V5Signature,
                   SignatureRecord::SignatureLength))
        return HeaderVersion5;
    if (!bytesEqual(head + SignatureRecord::SignatureOffset, SignatureRecord::Signature,
                    SignatureRecord::SignatureLength))
        return HeaderBadSignature;
    firstRecordTime = recordTime(head);

    // A read that fails ends the readable part of the recording where it
    // was met, here too: an end record beyond it, or one that cannot be
    // read, is a missing one, and the times are found up to the failure.
    // ReadFailed() then tells the caller that this is not the whole recording.
    unsigned char last[ServiceRecordSize];
    fileSeek(fileSize - ServiceRecordSize);
    if (block.read(last, ServiceRecordSize) == ServiceRecordSize && isServiceRecord(last)
        && serviceKind(last) == ServiceRecord::KindEnd)
        durationMin = onPlixE(&endFatTime, last);
    if (endFatTime == 0 || isInvalidFATTime(endFatTime)) {
        endFatTime = 0;
        needsRepair = true;
        fileSeek(SignatureRecord::Size);
        recoveryTimeData(durationMin, endFatTime);
    }
    fileSeek(SignatureRecord::Size);
    return HeaderUsable;
}

int LogReader::readRecordBytes(unsigned char *buffer, int size)
{
    // A record is judged on its first 14 bytes, a fast packet also on its
    // payload: reading no more than that gives the verdict of reading `size`
    // bytes, without copying the records behind it.
    int available;
    const unsigned char *bytes = block.peek(size, available);
    const int head = std::min(available, SingleFrameSize);
    int n = head;
    if (head >= FastPacketHeaderSize && recordId(bytes) != ServiceId && isFastPGN(getPGN(recordId(bytes))))
        n = std::max(head, std::min(available, FastPacketHeaderSize + int(bytes[FastPacketLengthOffset])));
    if (n > 0)
        std::memcpy(buffer, bytes, size_t(n));
    fileSeek(filePos() + n);
    return n;
}

qint64 LogReader::afterFullRead(qint64 start, int size) const
{
    return std::max(start, std::min(start + size, fileSize));
}

// Inline here so that the record loop below holds the common path whole;
// damage and skipped records leave it through passInvalidRecord.
inline int64_t LogReader::readOneMessage(int size, unsigned char *buffer)
{
    // Judged in the block: the verdict on the up to `size` bytes there is
    // the verdict on the bytes readRecordBytes would read, as none of the
    // length tests asks for more than those. A valid record then hands out
    // just those bytes.
    const qint64 start = filePos();
    int available;
    const unsigned char *bytes = block.peek(size, available);
    const RecordVerdict verdict = judgeRecord(available, bytes);
    if (verdict.validity != MessageValid)
        return passInvalidRecord(start, size, buffer);
    const int judged = std::min(available, std::max(verdict.size, SingleFrameSize));
    if (judged == SingleFrameSize)
        std::memcpy(buffer, bytes, SingleFrameSize); // most records: a copy of known size
    else
        std::memcpy(buffer, bytes, size_t(judged));
    fileSeek(start + verdict.size);
    return verdict.size;
}

int64_t LogReader::readNextMessage_nf(int size, unsigned char *buffer)
{
    return readOneMessage(size, buffer);
}

int64_t LogReader::passInvalidRecord(qint64 start, int size, unsigned char *buffer)
{
    fileSeek(start);
    const int validity = validateMessage(readRecordBytes(buffer, size), buffer);
    needsRepair = true;
    unreadableAt = start; // where the data ends, should this record end it
    if (validity == MessageDamaged) {
        fileSeek(afterFullRead(start, size));
        return 0;
    }

    // One skippable record is passed over when the next one follows in step.
    const uint16_t skippedTime = recordTime(buffer);
    const qint64 next = start + messageSize(buffer);
    fileSeek(next);
    const int m = readRecordBytes(buffer, size);
    if (validateMessage(m, buffer) != MessageValid) {
        fileSeek(afterFullRead(next, size));
        return 0;
    }
    const uint16_t followTime = recordTime(buffer);
    const int lag = int(followTime) - int(skippedTime) + (followTime < skippedTime ? MaxRecordTime : 0);
    if (lag > MaxSkipFollowMs)
        return 0;
    const int length = messageSize(buffer);
    fileSeek(next + length);
    return length;
}

int64_t LogReader::readNextMessage(int size, unsigned char *buffer)
{
    for (;;) {
        const int64_t length = readOneMessage(size, buffer);
        if (length == 0 || filterMode == FilterOff || filterPasses(recordId(buffer)))
            return length;
    }
}

void LogReader::DirtyHack()
{
    needsRepair = true;
    if (startTime == 0)
        startTime = 1;
    if (endFatTime == 0)
        endFatTime = 1;
}

int LogReader::GetFirstRecord(unsigned char *buffer)
{
    if (!needsRepair || startTime == 0 || endFatTime == 0)
        return 0;
    fileSeek(0);
    elapsedMs = 0;
    streamStop = StreamStop::Whole;
    if (fileSize < MinFileSize)
        return 0;
    if (block.read(buffer, SignatureRecord::Size) < SignatureRecord::Size)
        return 0;
    if (!bytesEqual(buffer + SignatureRecord::SignatureOffset, SignatureRecord::Signature,
                    SignatureRecord::SignatureLength))
        return 0;
    prevTime = firstRecordTime;
    copyState = CopyState();
    copyState.lastTime = firstRecordTime;
    setRunningTime(SecondsMs{startTime, startMs});
    return SignatureRecord::Size;
}

int LogReader::GetNextRecord(unsigned char *buffer)
{
    CopyState &copy = copyState;
    if (copy.gapMinutesDue > 0)
        return copyMinuteGap(buffer);
    if (copy.heldSize > 0) {
        const int size = copy.heldSize;
        std::memcpy(buffer, copy.held.data(), size_t(size));
        copy.heldSize = 0;
        copy.lastTime = recordTime(buffer);
        return size;
    }
    // Every record is copied as it was read, minute gaps and notes included.
    for (;;) {
        const RecordStep step = readRecordStep(buffer, prevTime, 0);
        elapsedMs = saturatingAdd(elapsedMs, step.ms);
        if (step.kind == RecordKind::Stop) {
            // A zero gap that marks the file cuts the copy there, and so does
            // damage; an end record or another 'Y' record ends the data.
            if (step.size == 0)
                streamStop = StreamStop::Unreadable;
            else if (isServiceRecord(buffer) && serviceKind(buffer) == ServiceRecord::KindMinuteGap)
                streamStop = StreamStop::ZeroGap;
            return 0; // the end record (a new one follows from GetLastRecord), a zero gap
                      // or the end of the readable data
        }
        prevTime = recordTime(buffer);
        const int64_t due = copy.pendingMs + step.ms;
        const bool gap = step.kind == RecordKind::MinuteGap;
        const int64_t counted = gap ? minuteGapStep(copy.lastTime, buffer) : onMessage(copy.lastTime, buffer);
        const int64_t missing = due - counted;
        if (missing > 0 && missing % MsPerMinute == 0) {
            if (gap) {
                // Its own minutes do not tell the time from the record handed
                // out last: gap records of the copy's own carry it.
                copy.pendingMs = due;
                continue;
            }
            copy.gapMinutesDue = missing / MsPerMinute;
            copy.pendingMs = 0;
            copy.heldSize = int(step.size);
            std::memcpy(copy.held.data(), buffer, size_t(step.size));
            return copyMinuteGap(buffer);
        }
        copy.pendingMs = 0;
        copy.lastTime = prevTime;
        return int(step.size);
    }
}

int LogReader::copyMinuteGap(unsigned char *buffer)
{
    using namespace MinuteGapRecord;
    CopyState &copy = copyState;
    const int64_t minutes = std::min<int64_t>(copy.gapMinutesDue, CounterModulo - 1);
    copy.gapMinutesDue -= minutes;
    const uint16_t before = copy.gapCounter;
    copy.gapCounter = uint16_t((before + minutes) % CounterModulo);
    // At the time of the record handed out last: the step is the minutes alone.
    std::memset(buffer, 0, ServiceRecordSize);
    plix::put16(buffer + RecordTimeOffset, copy.lastTime);
    plix::put32(buffer + RecordIdOffset, ServiceId);
    buffer[ServiceRecord::KindOffset] = ServiceRecord::KindMinuteGap;
    plix::put16(buffer + CounterNowOffset, copy.gapCounter);
    plix::put16(buffer + CounterPrevOffset, before);
    return ServiceRecordSize;
}

qint64 LogReader::bytesLeftFrom(qint64 at)
{
    unsigned char last[ServiceRecordSize];
    qint64 dataEnd = fileSize;
    fileSeek(fileSize - ServiceRecordSize);
    if (at <= fileSize - ServiceRecordSize && block.read(last, ServiceRecordSize) == ServiceRecordSize
        && isServiceRecord(last) && serviceKind(last) == ServiceRecord::KindEnd)
        dataEnd -= ServiceRecordSize;
    return std::max<qint64>(0, dataEnd - at);
}

LogReader::CutTail LogReader::LeftAfterCut()
{
    CutTail left;
    const StreamStop stop = streamStop;
    streamStop = StreamStop::Whole;
    if (stop == StreamStop::Unreadable) {
        left.bytes = bytesLeftFrom(unreadableAt);
        return left;
    }
    if (stop != StreamStop::ZeroGap)
        return left;
    unsigned char record[RecordReadSize];
    uint16_t previous = prevTime; // GetLastRecord takes its time from prevTime
    for (;;) {
        const RecordStep step = readRecordStep(record, previous, StepZeroGapContinues | StepEndRecord);
        if (step.kind == RecordKind::End) {
            // An end record that follows the cut is no end of the file's data.
            left.bytes = bytesLeftFrom(filePos());
            return left;
        }
        if (step.kind == RecordKind::Stop) {
            // What follows does not read as records, or another 'Y' record
            // ends the data: its bytes.
            left.bytes = bytesLeftFrom(step.size == 0 ? unreadableAt : filePos() - step.size);
            return left;
        }
        ++left.records;
        previous = recordTime(record);
    }
}

int LogReader::GetLastRecord(unsigned char *buffer)
{
    if (endFatTime == 0)
        return 0;
    plix::put16(buffer + RecordTimeOffset, copyState.lastTime);
    plix::put32(buffer + RecordIdOffset, ServiceId);
    buffer[ServiceRecord::KindOffset] = ServiceRecord::KindEnd;
    plix::put16(buffer + EndRecord::DurationOffset, durationMin);
    plix::put32(buffer + EndRecord::FatTimeOffset, endFatTime);
    buffer[EndRecord::ZoneOffset] = 0; // the end time is already UTC
    return ServiceRecordSize;
}
