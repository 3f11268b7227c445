#pragma once
// The version 4 recorder data file: record layouts and the functions that
// interpret a single record.

#include "bytes.h"
#include "dostime.h"

#include <array>
#include <cstdint>

// Set by "/anypgn" before any reader exists; read by validateMessage.
extern bool doAnypgn;

// Every record starts with a 2-byte time in the minute and a 4-byte identifier.
constexpr int RecordTimeOffset = 0;
constexpr int RecordIdOffset = 2;
constexpr int RecordDataOffset = 6;
constexpr int RecordHeaderSize = 6;

constexpr uint16_t MaxRecordTime = 60000;        // ms in a minute; 60000 itself is allowed
constexpr uint32_t ServiceId = 0xFFFFFFFF;       // identifier of service records
constexpr int SingleFrameSize = 14;
constexpr int IsoRequestSize = 9;
constexpr int FastPacketHeaderSize = 8;          // time, id, sequence byte, length byte
constexpr int FastPacketSequenceOffset = 6;
constexpr int FastPacketLengthOffset = 7;
constexpr int ServiceRecordSize = 14;
constexpr int MaxRecordSize = FastPacketHeaderSize + 255;
constexpr int RecordReadSize = 270;              // readers read this much per record
constexpr uint32_t PgnIsoRequest = 59904;

// Smallest count of bytes that can be judged at all (validateMessage step 2).
constexpr int MinJudgedRecordBytes = 9;

// SignatureRecord: first record of every file.
namespace SignatureRecord {
constexpr int Size = 14;
constexpr int SignatureOffset = 6;
constexpr int SignatureLength = 8;
constexpr const char Signature[] = "PLIX v04";
// A version 5 CAN log carries its signature at bytes 8-15.
constexpr int V5SignatureOffset = 8;
constexpr const char V5Signature[] = "PLIX v05";
} // namespace SignatureRecord

// Service records: id 0xFFFFFFFF, 14 bytes, kind letter at byte 6.
namespace ServiceRecord {
constexpr int KindOffset = 6;
constexpr char KindEnd = 'E';
constexpr char KindMinuteGap = 'T';
constexpr char KindY = 'Y';
constexpr int SubKindOffset = 7;                 // for 'Y' records
constexpr char SubKindAudio = 'W';
constexpr char SubKindInformation = 'I';
} // namespace ServiceRecord

namespace EndRecord {
constexpr int DurationOffset = 7;                // u16 minutes
constexpr int FatTimeOffset = 9;                 // u32 FAT date-time, recorder's local time
constexpr int ZoneOffset = 13;                   // int8, 15-minute units, east positive
constexpr int MaxZoneQuarters = 56;              // +-14 hours
} // namespace EndRecord

namespace MinuteGapRecord {
constexpr int CounterNowOffset = 7;              // u16 minutes modulo CounterModulo
constexpr int CounterPrevOffset = 9;
constexpr int CounterModulo = 14400;             // ten days of minutes
} // namespace MinuteGapRecord

namespace AudioNoteRecord {
constexpr int PartAOffset = 8;                   // u16, 1 to 9999
constexpr int PartBOffset = 10;                  // u16, 1 to 9999
constexpr int InfoOffset = 12;                   // u16: bits 0-14 seconds, bit 15 finished
constexpr uint32_t PartFactor = 10000;           // file number = A * 10000 + B
constexpr uint16_t LengthMask = 0x7FFF;
constexpr uint16_t FinishedBit = 0x8000;
constexpr const char FileNameFormat[] = "%08i.WAV";
} // namespace AudioNoteRecord

// Field access on a record whose first 8 bytes are in memory.
inline uint16_t recordTime(const unsigned char *record) { return plix::le16(record + RecordTimeOffset); }
inline uint32_t recordId(const unsigned char *record) { return plix::le32(record + RecordIdOffset); }
inline bool isServiceRecord(const unsigned char *record) { return recordId(record) == ServiceId; }
inline char serviceKind(const unsigned char *record) { return char(record[ServiceRecord::KindOffset]); }
inline char serviceSubKind(const unsigned char *record) { return char(record[ServiceRecord::SubKindOffset]); }
// Audio note ('Y'+'W') and information ('Y'+'I') records: timed, never the end of the data.
inline bool isAudioOrInformation(const unsigned char *record)
{
    return serviceKind(record) == ServiceRecord::KindY
           && (serviceSubKind(record) == ServiceRecord::SubKindAudio
               || serviceSubKind(record) == ServiceRecord::SubKindInformation);
}

// Results of validateMessage.
enum MessageValidity { MessageValid = 0, MessageSkippable = 1, MessageDamaged = 2 };

// Both below are asked several times for every record read, so they live here.
namespace FastPacketTable {
// PGNs stored as reassembled fast-packet messages, ascending.
inline constexpr std::array<uint32_t, 94> Pgns = {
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

constexpr bool ascending()
{
    for (size_t i = 1; i < Pgns.size(); ++i)
        if (Pgns[i - 1] >= Pgns[i])
            return false;
    return true;
}
static_assert(ascending(), "the fast-packet table is sorted");

// The table as a bit set over its PGN range.
inline constexpr uint32_t First = Pgns.front();
inline constexpr uint32_t Last = Pgns.back();
inline constexpr int BitsPerWord = 64;
using BitSet = std::array<uint64_t, (Last - First) / BitsPerWord + 1>;
inline constexpr BitSet Bits = [] {
    BitSet bits{};
    for (uint32_t pgn : Pgns)
        bits[(pgn - First) / BitsPerWord] |= uint64_t(1) << ((pgn - First) % BitsPerWord);
    return bits;
}();
} // namespace FastPacketTable

// PDU formats from 240 up are broadcast: the PS byte is part of the PGN.
constexpr uint32_t Pdu2FirstFormat = 240;

// Parameter group number from a 29-bit CAN identifier; source, destination
// and priority go to the pointers that are not null.
inline uint32_t getPGN(uint32_t id, uint8_t *source = nullptr, uint8_t *destination = nullptr,
                       uint8_t *priority = nullptr)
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

// Whether the PGN is stored as one reassembled fast-packet message.
inline bool isFastPGN(uint32_t pgn)
{
    using namespace FastPacketTable;
    if (pgn < First || pgn > Last)
        return false;
    const uint32_t bit = pgn - First;
    return (Bits[bit / BitsPerWord] >> (bit % BitsPerWord)) & 1;
}

// Stored size of the record at `record`; needs its first 8 bytes.
inline int messageSize(const unsigned char *record)
{
    const uint32_t pgn = getPGN(plix::le32(record + RecordIdOffset));
    if (pgn != ServiceId && isFastPGN(pgn))
        return FastPacketHeaderSize + record[FastPacketLengthOffset];
    if (pgn == PgnIsoRequest)
        return IsoRequestSize;
    return SingleFrameSize;
}

// Single-frame PGNs accepted without "/anypgn": 59392..65440 and 126208 up.
constexpr uint32_t LowestAcceptedPgn = 59392;
constexpr uint32_t FirstRefusedProprietaryPgn = 65441;
constexpr uint32_t LastRefusedProprietaryPgn = 126207;

// What judging the bytes read for one record tells.
struct RecordVerdict {
    int validity;  // MessageValid, MessageSkippable or MessageDamaged
    int size;      // the record's stored size, as messageSize; 0 when no identifier was judged
};

// Judges `bytesRead` bytes read for one record, from one look at its
// identifier. Never looks beyond `bytesRead`.
[[gnu::always_inline]] inline RecordVerdict judgeRecord(int bytesRead, const unsigned char *record)
{
    // The length is judged before any field is read, so nothing beyond the
    // bytes read is ever touched; the results are those of the time check first.
    if (bytesRead < MinJudgedRecordBytes || plix::le16(record + RecordTimeOffset) > MaxRecordTime)
        return {MessageDamaged, 0};
    const uint32_t id = plix::le32(record + RecordIdOffset);
    if (id == ServiceId) {
        const char kind = char(record[ServiceRecord::KindOffset]);
        if (kind == ServiceRecord::KindEnd || kind == ServiceRecord::KindMinuteGap || kind == ServiceRecord::KindY)
            return {bytesRead < ServiceRecordSize ? MessageSkippable : MessageValid, ServiceRecordSize};
        return {MessageSkippable, ServiceRecordSize};
    }
    const uint32_t pgn = getPGN(id);
    if (isFastPGN(pgn)) {
        const int stored = FastPacketHeaderSize + record[FastPacketLengthOffset];
        return {bytesRead < stored ? MessageDamaged : MessageValid, stored};
    }
    if (pgn == PgnIsoRequest)
        return {MessageValid, IsoRequestSize};
    if (bytesRead < SingleFrameSize)
        return {MessageDamaged, SingleFrameSize};
    if (!doAnypgn
        && (pgn < LowestAcceptedPgn || (pgn >= FirstRefusedProprietaryPgn && pgn <= LastRefusedProprietaryPgn)))
        return {MessageSkippable, SingleFrameSize};
    return {MessageValid, SingleFrameSize};
}

// Judges `bytesRead` bytes read for one record: MessageValid, MessageSkippable
// or MessageDamaged. Never looks beyond `bytesRead`.
inline int validateMessage(int bytesRead, const unsigned char *record)
{
    return judgeRecord(bytesRead, record).validity;
}

// True when a FAT date-time has a month, day, hour, minute or seconds field
// out of range; the year is not tested.
bool isInvalidFATTime(uint32_t fatTime);

// Packs calendar fields as a FAT date-time; false, and *fatTime untouched,
// when the year lies outside 1980 to 2107.
bool packFatTime(const DosFields &f, uint32_t *fatTime);
