// The OpenSkipper XML file: a head line, one N2kMsg element per message of
// the NMEA 2000 network, a tail line; every line ends with "\r\n".

#include "rawformat.h"

#include "pgnnames.h"
#include "rawtext.h"
#include "recordformat.h"

namespace {

const char XmlHead[] = "<?xml version=\"1.0\"?>\r\n";
const char XmlTail[] = "</xml>\r\n";

// A whole line never needs more: the longest name, 255 bytes of payload in
// two characters each, the time and the numbers.
constexpr int MaxLineBytes = 2048;

class OpenSkipperFormat final : public RawFormat
{
public:
    using RawFormat::RawFormat;

    bool begin() override { return write(XmlHead, int(sizeof XmlHead - 1)); }

    bool message(const RawMessage &m, const LogReader &) override
    {
        using namespace rawtext;
        // The recorder's own service records are no NMEA 2000 messages.
        if (m.id == ServiceId)
            return true;
        uint8_t source = 0;
        const uint32_t pgn = getPGN(m.id, &source);
        // In locals: the stores through `p` may alias anything else.
        const int length = m.length;
        const unsigned char *const data = m.data;
        return writeMessage(MaxLineBytes, [&](char *p) {
            p = putText(p, "<N2kMsg TimeStamp=\"");
            p = time.put(p, m.timeMs);
            p = putText(p, "Z\" Name=\"");
            for (const char *c = pgnName(pgn); *c; ++c) {
                if (*c == '&')
                    p = putText(p, "&amp;");
                else
                    *p++ = *c;
            }
            p = putText(p, "\" Sender=\"");
            p = putHexUpper(p, source);
            *p++ = '"';
            if (m.sequence >= 0) {
                p = putText(p, " Seq=\"");
                p = putHexUpper(p, uint8_t(m.sequence));
                *p++ = '"';
            }
            *p++ = '>';
            for (int shift = 24; shift >= 0; shift -= 8)
                p = putHexUpper(p, uint8_t(m.id >> shift));
            for (int i = 0; i < length; ++i)
                p = putHexUpper(p, data[i]);
            return putText(p, "</N2kMsg>\r\n");
        });
    }

    bool end() override { return write(XmlTail, int(sizeof XmlTail - 1)); }

private:
    TimeText time{'T'};
};

} // namespace

std::unique_ptr<RawFormat> makeOpenSkipperFormat(ChunkedOutput &out, const RawFormatOptions &)
{
    return std::make_unique<OpenSkipperFormat>(out);
}
