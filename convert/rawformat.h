#pragma once
// The raw-data outputs: the recorded messages themselves, in one format per
// output type. The conversion (converter_raw.cpp) walks the inputs and hands
// every message in range to the format chosen by the output type's row
// (Converter::outputType); the format composes its bytes straight into the
// run's output buffer. Adding a format is one implementation of RawFormat in
// a file of its own, with its maker declared below, and one row.
//
// Every write is checked: begin(), message() and end() return false when the
// output could not take what they wrote, and the run then ends with its
// message and leaves no output.

#include "chunkedoutput.h"

#include <cstdint>
#include <memory>

class LogReader;

// One message as the reader handed it out; getPGN() takes its identifier
// apart where a format needs the parts.
struct RawMessage {
    uint32_t id;  // ServiceId for the recorder's own service records
    int sequence;  // the fast-packet sequence byte, or -1 for a single frame
    int length;    // payload bytes in `data`, 0 to MaxRecordSize
    const unsigned char *data;
    int64_t timeMs;  // UTC, milliseconds since 1970
};

// What the run's arguments ask of a format.
struct RawFormatOptions {
    bool semicolon = false;  // a table's columns are separated by ";", else by ","
};

class RawFormat
{
public:
    explicit RawFormat(ChunkedOutput &out) : out(out) {}
    virtual ~RawFormat() = default;
    RawFormat(const RawFormat &) = delete;
    RawFormat &operator=(const RawFormat &) = delete;

    // Before the first input file.
    virtual bool begin() { return true; }
    // At the start of each input file's messages.
    virtual void beginFile() {}
    // One message in range, just returned by `reader`.
    virtual bool message(const RawMessage &message, const LogReader &reader) = 0;
    // After the last file, also after a stop.
    virtual bool end() { return true; }

    // What the summary counts: the messages written, or the rows of a table
    // that is written whole by end().
    long long count() const { return written; }

protected:
    // Writes one message of at most `maxBytes`: `compose(to)` puts its bytes
    // at `to` and returns their end. The message counts once.
    template <typename Compose>
    bool writeMessage(int maxBytes, Compose compose)
    {
        if (!out.reserve(maxBytes))
            return false;
        char *const start = out.end();
        out.commit(int(compose(start) - start));
        ++written;
        return true;
    }
    bool write(const char *bytes, int size) { return out.append(bytes, size); }
    bool write(const QByteArray &bytes) { return out.append(bytes); }

    ChunkedOutput &out;
    long long written = 0;
};

// One maker per format, each in its own file (rawformat_*.cpp).
std::unique_ptr<RawFormat> makeOpenSkipperFormat(ChunkedOutput &out, const RawFormatOptions &options);
std::unique_ptr<RawFormat> makeCanBoatFormat(ChunkedOutput &out, const RawFormatOptions &options);
std::unique_ptr<RawFormat> makeCanLogFormat(ChunkedOutput &out, const RawFormatOptions &options);
std::unique_ptr<RawFormat> makeDeviceListFormat(ChunkedOutput &out, const RawFormatOptions &options);
