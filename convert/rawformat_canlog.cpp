// The CAN log: 16-byte records in the recorder's format version 5, which the
// recorder can replay. A header record first, then every message (the
// recorder's service records included) cut into CAN frames as on the
// network, each frame's time counted from a base fixed by the first message.

#include "rawformat.h"

#include "logreader.h"
#include "recordformat.h"

#include <algorithm>
#include <cstring>

namespace {

// The CAN log record.
constexpr int RecordSize = 16;
constexpr int TimeWordOffset = 0;
constexpr int MsOffset = 2;
constexpr int IdOffset = 4;
constexpr int DataOffset = 8;
constexpr int FrameBytes = 8;
constexpr int MinuteModulo = 1024;
constexpr int LengthShift = 11;       // bits 11-13: data bytes - 1
constexpr uint16_t HeaderBit = 0x4000;
// The header record carries the recorder's own version 5 signature where a
// recording's signature record has it.
static_assert(DataOffset == SignatureRecord::V5SignatureOffset);
constexpr int FirstFramePayload = 6;  // sequence byte and length byte first
constexpr int LaterFramePayload = 7;  // sequence byte first
constexpr unsigned char Filler = 0xFF;
// The most records one message needs: 255 payload bytes.
constexpr int MaxRecordsPerMessage = 1 + (255 - FirstFramePayload + LaterFramePayload - 1) / LaterFramePayload;

class CanLogFormat final : public RawFormat
{
public:
    using RawFormat::RawFormat;

    void beginFile() override { previousElapsed = 0; }

    bool message(const RawMessage &m, const LogReader &reader) override
    {
        const bool first = written == 0;
        if (first)
            baseMs = m.timeMs - reader.MsFrom1stRecord();
        // A time before the base (an input overlapping an earlier one)
        // counts as the base itself; a negative difference taken as unsigned
        // would hold every later time.
        uint64_t elapsed = m.timeMs > baseMs ? uint64_t(m.timeMs - baseMs) : 0;
        // Within a file the reader's times go back only where its unsigned
        // 32-bit seconds wrap, in 2106: the log stays at the time reached.
        elapsed = std::max(elapsed, previousElapsed);
        previousElapsed = elapsed;
        const uint16_t minute = uint16_t((elapsed / MsPerMinute) % MinuteModulo);
        const uint16_t ms = uint16_t(elapsed % MsPerMinute);

        return writeMessage((MaxRecordsPerMessage + 1) * RecordSize, [&](char *to) {
            unsigned char *p = reinterpret_cast<unsigned char *>(to);
            auto record = [&](uint32_t id, int dataBytes, uint16_t flags) -> unsigned char * {
                plix::put16(p + TimeWordOffset, uint16_t(minute | ((dataBytes - 1) << LengthShift) | flags));
                plix::put16(p + MsOffset, ms);
                plix::put32(p + IdOffset, id);
                std::memset(p + DataOffset, Filler, FrameBytes);
                unsigned char *frame = p + DataOffset;
                p += RecordSize;
                return frame;
            };
            if (first)
                std::memcpy(record(ServiceId, FrameBytes, HeaderBit), SignatureRecord::V5Signature, FrameBytes);

            const int length = m.length;
            if (m.sequence < 0) {
                const int n = std::clamp(length, 1, FrameBytes);
                std::memcpy(record(m.id, n, 0), m.data, size_t(std::min(length, FrameBytes)));
            } else {
                // Cut into CAN frames as on the network; a message without
                // payload is one frame with length byte 0.
                unsigned char *frame = record(m.id, std::min(length + 2, FrameBytes), 0);
                uint8_t counter = uint8_t(m.sequence);
                frame[0] = counter;
                frame[1] = uint8_t(length);
                std::memcpy(frame + 2, m.data, size_t(std::min(length, FirstFramePayload)));
                int i = FirstFramePayload;
                while (length - i > 0) {
                    const int r = std::min(length - i, LaterFramePayload);
                    frame = record(m.id, r + 1, 0);
                    frame[0] = ++counter;
                    std::memcpy(frame + 1, m.data + i, size_t(r));
                    i += r;
                }
            }
            return reinterpret_cast<char *>(p);
        });
    }

private:
    // The base time, fixed by the first message written, and the elapsed
    // time of the previous message of the current file.
    int64_t baseMs = 0;
    uint64_t previousElapsed = 0;
};

} // namespace

std::unique_ptr<RawFormat> makeCanLogFormat(ChunkedOutput &out, const RawFormatOptions &)
{
    return std::make_unique<CanLogFormat>(out);
}
