#pragma once
// The version 4 recorder data file: record layouts and the functions that
// interpret a single record.

#include "bytes.h"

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

// FAT date-time fields (date in the high half).
namespace FatTime {
constexpr int YearShift = 25, MonthShift = 21, DayShift = 16, HourShift = 11, MinuteShift = 5;
constexpr uint32_t YearMask = 0x7F, MonthMask = 0x0F, DayMask = 0x1F, HourMask = 0x1F, MinuteMask = 0x3F,
                   SecondsMask = 0x1F;
constexpr int BaseYear = 1980;
} // namespace FatTime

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

// Parameter group number from a 29-bit CAN identifier; source, destination
// and priority go to the pointers that are not null.
uint32_t getPGN(uint32_t id, uint8_t *source = nullptr, uint8_t *destination = nullptr,
                uint8_t *priority = nullptr);

// Whether the PGN is stored as one reassembled fast-packet message.
bool isFastPGN(uint32_t pgn);

// Stored size of the record at `record`; needs its first 8 bytes.
int messageSize(const unsigned char *record);

// Judges `bytesRead` bytes read for one record: MessageValid, MessageSkippable
// or MessageDamaged. Never looks beyond `bytesRead`.
int validateMessage(int bytesRead, const unsigned char *record);

// True when a FAT date-time has a month, day, hour, minute or seconds field
// out of range; the year is not tested.
bool isInvalidFATTime(uint32_t fatTime);
