// The device list: every message of the NMEA 2000 network goes to the device
// that sent it; the table of devices is written whole at the end, in
// Latin-1, one row per device.

#include "rawformat.h"

#include "nmeadevices.h"
#include "recordformat.h"

#include <QString>

namespace {

class DeviceListFormat final : public RawFormat
{
public:
    DeviceListFormat(ChunkedOutput &out, bool semicolon) : RawFormat(out), semicolon(semicolon) {}

    bool message(const RawMessage &m, const LogReader &) override
    {
        // The recorder's own service records are no NMEA 2000 messages.
        if (m.id != ServiceId) {
            uint8_t source = 0;
            const uint32_t pgn = getPGN(m.id, &source);
            devices.AddMessage(source, pgn, m.length, m.data);
        }
        return true;
    }

    bool end() override
    {
        const QString text = devices.SaveCSV(semicolon, &written);
        return written == 0 || write(text.toLatin1());
    }

private:
    bool semicolon;
    NMEADevices devices;
};

} // namespace

std::unique_ptr<RawFormat> makeDeviceListFormat(ChunkedOutput &out, const RawFormatOptions &options)
{
    return std::make_unique<DeviceListFormat>(out, options.semicolon);
}
