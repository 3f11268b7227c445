// The CanBoat / Signal K LOG file: one line per message of the NMEA 2000
// network, its time, priority, PGN, source, destination, length and payload
// bytes, separated by commas; no head, no tail.

#include "rawformat.h"

#include "rawtext.h"
#include "recordformat.h"

namespace {

// A whole line never needs more: 255 bytes of payload in three characters
// each, the time and the numbers.
constexpr int MaxLineBytes = 2048;

class CanBoatFormat final : public RawFormat
{
public:
    using RawFormat::RawFormat;

    bool message(const RawMessage &m, const LogReader &) override
    {
        using namespace rawtext;
        // The recorder's own service records are no NMEA 2000 messages.
        if (m.id == ServiceId)
            return true;
        uint8_t source = 0;
        uint8_t destination = 0;
        uint8_t priority = 0;
        const uint32_t pgn = getPGN(m.id, &source, &destination, &priority);
        // In locals: the stores through `p` may alias anything else.
        const int length = m.length;
        const unsigned char *const data = m.data;
        return writeMessage(MaxLineBytes, [&](char *p) {
            p = time.put(p, m.timeMs);
            *p++ = ',';
            p = putUnsigned(p, priority);
            *p++ = ',';
            p = putUnsigned(p, pgn);
            *p++ = ',';
            p = putUnsigned(p, source);
            *p++ = ',';
            p = putUnsigned(p, destination);
            *p++ = ',';
            p = putUnsigned(p, uint32_t(length));
            for (int i = 0; i < length; ++i) {
                *p++ = ',';
                p = putHexLower(p, data[i]);
            }
            return putText(p, "\r\n");
        });
    }

private:
    TimeText time{'-'};
};

} // namespace

std::unique_ptr<RawFormat> makeCanBoatFormat(ChunkedOutput &out, const RawFormatOptions &)
{
    return std::make_unique<CanBoatFormat>(out);
}
