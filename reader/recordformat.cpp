#include "recordformat.h"

#include "bytes.h"

#include <algorithm>
#include <array>

bool doAnypgn = false;

namespace {

// Single-frame PGNs accepted without "/anypgn": 59392..65440 and 126208 up.
constexpr uint32_t LowestAcceptedPgn = 59392;
constexpr uint32_t FirstRefusedProprietaryPgn = 65441;
constexpr uint32_t LastRefusedProprietaryPgn = 126207;

} // namespace

int validateMessage(int bytesRead, const unsigned char *record)
{
    // The length is judged before any field is read, so nothing beyond the
    // bytes read is ever touched; the results are those of the time check first.
    if (bytesRead < MinJudgedRecordBytes)
        return MessageDamaged;
    if (plix::le16(record + RecordTimeOffset) > MaxRecordTime)
        return MessageDamaged;
    const uint32_t id = plix::le32(record + RecordIdOffset);
    if (id == ServiceId) {
        const char kind = char(record[ServiceRecord::KindOffset]);
        if (kind == ServiceRecord::KindEnd || kind == ServiceRecord::KindMinuteGap || kind == ServiceRecord::KindY)
            return bytesRead < ServiceRecordSize ? MessageSkippable : MessageValid;
        return MessageSkippable;
    }
    const uint32_t pgn = getPGN(id);
    if (isFastPGN(pgn))
        return bytesRead < FastPacketHeaderSize + record[FastPacketLengthOffset] ? MessageDamaged : MessageValid;
    if (pgn == PgnIsoRequest)
        return MessageValid;
    if (bytesRead < SingleFrameSize)
        return MessageDamaged;
    if (doAnypgn)
        return MessageValid;
    if (pgn < LowestAcceptedPgn || (pgn >= FirstRefusedProprietaryPgn && pgn <= LastRefusedProprietaryPgn))
        return MessageSkippable;
    return MessageValid;
}

bool isInvalidFATTime(uint32_t fatTime)
{
    using namespace FatTime;
    const uint32_t month = (fatTime >> MonthShift) & MonthMask;
    const uint32_t day = (fatTime >> DayShift) & DayMask;
    const uint32_t hour = (fatTime >> HourShift) & HourMask;
    const uint32_t minute = (fatTime >> MinuteShift) & MinuteMask;
    const uint32_t seconds2 = fatTime & SecondsMask;
    return month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || seconds2 > 29;
}
