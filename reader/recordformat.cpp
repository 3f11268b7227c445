#include "recordformat.h"

#include "bytes.h"

#include <algorithm>
#include <array>

bool doAnypgn = false;

namespace {

// PGNs stored as reassembled fast-packet messages, ascending.
constexpr std::array<uint32_t, 94> FastPGN = {
    65240, 126208, 126464, 126720, 126983, 126984, 126985, 126986,
    126987, 126988, 126996, 126998, 127233, 127237, 127489, 127496,
    127497, 127498, 127503, 127504, 127506, 127507, 127509, 127510,
    127511, 127512, 127513, 127514, 128275, 128520, 129029, 129038,
    129039, 129040, 129041, 129044, 129045, 129284, 129285, 129301,
    129302, 129538, 129540, 129541, 129542, 129545, 129547, 129549,
    129551, 129556, 129792, 129793, 129794, 129795, 129796, 129797,
    129798, 129799, 129800, 129801, 129802, 129803, 129804, 129805,
    129806, 129807, 129808, 129809, 129810, 130052, 130053, 130054,
    130060, 130061, 130064, 130065, 130066, 130067, 130068, 130069,
    130070, 130071, 130072, 130073, 130074, 130320, 130321, 130322,
    130323, 130324, 130567, 130577, 130578, 130816,
};

constexpr bool isAscending()
{
    for (size_t i = 1; i < FastPGN.size(); ++i)
        if (FastPGN[i - 1] >= FastPGN[i])
            return false;
    return true;
}
static_assert(isAscending(), "the fast-packet table is searched by bisection");

// PDU formats from 240 up are broadcast: the PS byte is part of the PGN.
constexpr uint32_t Pdu2FirstFormat = 240;

// Single-frame PGNs accepted without "/anypgn": 59392..65440 and 126208 up.
constexpr uint32_t LowestAcceptedPgn = 59392;
constexpr uint32_t FirstRefusedProprietaryPgn = 65441;
constexpr uint32_t LastRefusedProprietaryPgn = 126207;

} // namespace

uint32_t getPGN(uint32_t id, uint8_t *source, uint8_t *destination, uint8_t *priority)
{
    if (id == ServiceId) {
        if (source)
            *source = 0xFF;
        if (destination)
            *destination = 0xFF;
        if (priority)
            *priority = 0;
        return ServiceId;
    }
    const uint32_t ps = (id >> 8) & 0xFF;
    const uint32_t pf = (id >> 16) & 0xFF;
    const uint32_t dp = (id >> 24) & 0x1;
    if (source)
        *source = uint8_t(id & 0xFF);
    if (priority)
        *priority = uint8_t((id >> 26) & 0x7);
    if (pf < Pdu2FirstFormat) {
        if (destination)
            *destination = uint8_t(ps);
        return dp * 65536 + pf * 256;
    }
    if (destination)
        *destination = 0xFF;
    return dp * 65536 + pf * 256 + ps;
}

bool isFastPGN(uint32_t pgn)
{
    return std::binary_search(FastPGN.begin(), FastPGN.end(), pgn);
}

int messageSize(const unsigned char *record)
{
    const uint32_t pgn = getPGN(plix::le32(record + RecordIdOffset));
    if (pgn != ServiceId && isFastPGN(pgn))
        return FastPacketHeaderSize + record[FastPacketLengthOffset];
    if (pgn == PgnIsoRequest)
        return IsoRequestSize;
    return SingleFrameSize;
}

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
