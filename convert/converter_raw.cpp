// The raw-data outputs: every recorded message in range, in file order, as
// an OpenSkipper XML file, a CanBoat / Signal K LOG file or a CAN log of
// 16-byte records, or the list of the devices that sent them.
//
// Lines are composed straight into a large output buffer: no text object,
// date object or allocation per message. The time text is rebuilt only when
// the second changes.

#include "converter.h"

#include "chunkedoutput.h"
#include "logreader.h"
#include "nmeadevices.h"
#include "pgnnames.h"
#include "platformtime.h"
#include "recordformat.h"
#include "repairflags.h"
#include "replacingfile.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned PollEveryMessages = 256;

const char XmlHead[] = "<?xml version=\"1.0\"?>\r\n";
const char XmlTail[] = "</xml>\r\n";

// A whole line never needs more: the longest name, 255 bytes of payload in
// three characters each, the time and the numbers.
constexpr int MaxLineBytes = 2048;

// The CAN log record.
namespace CanLog {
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
} // namespace CanLog

struct HexDigits {
    std::array<std::array<char, 2>, 256> upper;
    std::array<std::array<char, 2>, 256> lower;
};

constexpr HexDigits makeHexDigits()
{
    HexDigits h{};
    const char *u = "0123456789ABCDEF";
    const char *l = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
        h.upper[size_t(i)] = {u[i >> 4], u[i & 15]};
        h.lower[size_t(i)] = {l[i >> 4], l[i & 15]};
    }
    return h;
}
constexpr HexDigits Hex = makeHexDigits();

char *putHex(char *p, unsigned char byte, bool upper)
{
    const std::array<char, 2> &digits = upper ? Hex.upper[byte] : Hex.lower[byte];
    p[0] = digits[0];
    p[1] = digits[1];
    return p + 2;
}

char *putText(char *p, const char *text)
{
    const size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

char *putUnsigned(char *p, uint32_t value)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

char *putDigits(char *p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

// "yyyy-MM-dd?HH:mm:ss.zzz" in UTC with the given date-time separator; the
// text up to the seconds is kept while the second stays the same.
class TimeText
{
public:
    explicit TimeText(char separator) : separator(separator) {}

    char *put(char *p, int64_t utcMs)
    {
        const int64_t seconds = floorDiv(utcMs, 1000);
        if (seconds != cachedSecond || !cachedValid)
            rebuild(seconds);
        std::memcpy(p, text, TextSize);
        p += TextSize;
        *p++ = '.';
        return putDigits(p, int(utcMs - seconds * 1000), 3);
    }

private:
    static constexpr int TextSize = 19;

    static int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b) < 0 ? 1 : 0); }

    void rebuild(int64_t seconds)
    {
        std::tm t{};
        if (!utcBrokenDown(seconds, &t))
            t = std::tm{};
        char *p = text;
        p = putDigits(p, t.tm_year + 1900, 4);
        *p++ = '-';
        p = putDigits(p, t.tm_mon + 1, 2);
        *p++ = '-';
        p = putDigits(p, t.tm_mday, 2);
        *p++ = separator;
        p = putDigits(p, t.tm_hour, 2);
        *p++ = ':';
        p = putDigits(p, t.tm_min, 2);
        *p++ = ':';
        putDigits(p, t.tm_sec, 2);
        cachedSecond = seconds;
        cachedValid = true;
    }

    char separator;
    char text[TextSize] = {};
    int64_t cachedSecond = 0;
    bool cachedValid = false;
};
} // namespace

struct Converter::RawRun {
    explicit RawRun(const QString &path) : file(path) {}

    // Replaces the output only when the run completes.
    ReplacingFile file;
    std::unique_ptr<ChunkedOutput> out;
    TimeText xmlTime{'T'};
    TimeText logTime{'-'};
    NMEADevices devices;
    long long messages = 0;
    long long repaired = 0;
    // The CAN log: the base time, fixed by the first message written, and
    // the elapsed time of the previous message of the current file.
    int64_t baseMs = 0;
    uint64_t previousElapsed = 0;
    // The message being written: its bytes are in `data`.
    uint32_t id = 0;
    int sequence = 0;
    int length = 0;
    unsigned char data[RecordReadSize] = {};
};

void Converter::runRaw()
{
    RawRun raw(outputFile);
    // Unbuffered: the output buffer gathers the chunks, and each chunk's
    // write reports what reached the file.
    if (!raw.file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        emit ShowMessage(tr("Unable to open output file:\r\n") + outputFile);
        return;
    }
    raw.out = std::make_unique<ChunkedOutput>(raw.file.device());
    if (fileType == FileTypeOpenSkipper && !raw.out->append(XmlHead, int(sizeof XmlHead - 1))) {
        rawWriteFailed(raw);
        return;
    }
    const bool finished = readFiles(nullptr, [this, &raw](LogReader &reader, const QString &path) {
        return rawFile(raw, reader, path);
    });
    if (finished)
        finishRaw(raw);
}

bool Converter::rawFile(RawRun &raw, LogReader &reader, const QString &path)
{
    raw.previousElapsed = 0;
    raw.length = reader.GetFirstData(&raw.id, &raw.sequence, nullptr, raw.data);
    if (raw.length == 0 && reader.DataEnded()) {
        askAboutFile(reader, ErrorTooShortForInterval);
        return true;  // no messages, no repaired copy
    }
    for (unsigned tick = 0;; ++tick) {
        // Progress and the stop bit are looked at every few hundred
        // messages: a lock and a division per message would cost more than
        // writing it, and a percent or a stop is never that close.
        const bool poll = tick % PollEveryMessages == 0;
        if (poll)
            fileProgress(reader);
        if (inRange(reader.DataTimeMs()) && !writeRawMessage(raw, reader)) {
            rawWriteFailed(raw);
            return false;
        }
        if (poll && stopRequested())
            break;
        raw.length = reader.GetNextData(&raw.id, &raw.sequence, nullptr, raw.data);
        if (raw.length == 0 && reader.DataEnded())
            break;
    }
    // A run that ends here leaves no output: the previous one stays.
    return repairFile(reader, path, raw.repaired);
}

bool Converter::writeRawMessage(RawRun &raw, LogReader &reader)
{
    const int64_t timeMs = reader.DataTimeMs();
    uint8_t source = 0;
    uint8_t destination = 0;
    uint8_t priority = 0;
    const uint32_t pgn = getPGN(raw.id, &source, &destination, &priority);
    const int length = std::clamp(raw.length, 0, MaxRecordSize);

    if (fileType == FileTypeDevices) {
        if (raw.id != ServiceId)
            raw.devices.AddMessage(source, pgn, length, raw.data);
        return true;
    }
    if (fileType == FileTypeCanLog)
        return writeCanLogMessage(raw, reader, timeMs);

    // The recorder's own service records are no NMEA 2000 messages.
    if (raw.id == ServiceId)
        return true;
    if (!raw.out->reserve(MaxLineBytes))
        return false;
    char *const start = raw.out->end();
    char *p = start;
    if (fileType == FileTypeOpenSkipper) {
        p = putText(p, "<N2kMsg TimeStamp=\"");
        p = raw.xmlTime.put(p, timeMs);
        p = putText(p, "Z\" Name=\"");
        for (const char *c = pgnName(pgn); *c; ++c) {
            if (*c == '&')
                p = putText(p, "&amp;");
            else
                *p++ = *c;
        }
        p = putText(p, "\" Sender=\"");
        p = putHex(p, source, true);
        *p++ = '"';
        if (raw.sequence >= 0) {
            p = putText(p, " Seq=\"");
            p = putHex(p, uint8_t(raw.sequence), true);
            *p++ = '"';
        }
        *p++ = '>';
        for (int shift = 24; shift >= 0; shift -= 8)
            p = putHex(p, uint8_t(raw.id >> shift), true);
        for (int i = 0; i < length; ++i)
            p = putHex(p, raw.data[i], true);
        p = putText(p, "</N2kMsg>\r\n");
    } else {
        p = raw.logTime.put(p, timeMs);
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
            p = putHex(p, raw.data[i], false);
        }
        p = putText(p, "\r\n");
    }
    raw.out->commit(int(p - start));
    ++raw.messages;
    return true;
}

bool Converter::writeCanLogMessage(RawRun &raw, LogReader &reader, int64_t timeMs)
{
    using namespace CanLog;
    const bool first = raw.messages == 0;
    if (first)
        raw.baseMs = timeMs - reader.MsFrom1stRecord();
    // A time before the base (an input overlapping an earlier one, or a
    // step back early in the first file) counts as the base itself; a
    // negative difference taken as unsigned would hold every later time.
    uint64_t elapsed = timeMs > raw.baseMs ? uint64_t(timeMs - raw.baseMs) : 0;
    elapsed = std::max(elapsed, raw.previousElapsed);
    raw.previousElapsed = elapsed;
    const uint16_t minute = uint16_t((elapsed / MsPerMinute) % MinuteModulo);
    const uint16_t ms = uint16_t(elapsed % MsPerMinute);

    if (!raw.out->reserve((MaxRecordsPerMessage + 1) * RecordSize))
        return false;
    unsigned char *const start = reinterpret_cast<unsigned char *>(raw.out->end());
    unsigned char *p = start;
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

    const int length = std::clamp(raw.length, 0, MaxRecordSize);
    if (raw.sequence < 0) {
        const int n = std::clamp(length, 1, FrameBytes);
        std::memcpy(record(raw.id, n, 0), raw.data, size_t(std::min(length, FrameBytes)));
    } else {
        // Cut into CAN frames as on the network; a message without payload
        // is one frame with length byte 0.
        unsigned char *frame = record(raw.id, std::min(length + 2, FrameBytes), 0);
        uint8_t counter = uint8_t(raw.sequence);
        frame[0] = counter;
        frame[1] = uint8_t(length);
        std::memcpy(frame + 2, raw.data, size_t(std::min(length, FirstFramePayload)));
        int i = FirstFramePayload;
        while (length - i > 0) {
            const int r = std::min(length - i, LaterFramePayload);
            frame = record(raw.id, r + 1, 0);
            frame[0] = ++counter;
            std::memcpy(frame + 1, raw.data + i, size_t(r));
            i += r;
        }
    }
    raw.out->commit(int(p - start));
    ++raw.messages;
    return true;
}

void Converter::finishRaw(RawRun &raw)
{
    bool written = true;
    if (fileType == FileTypeDevices) {
        const QString text = raw.devices.SaveCSV(semicolon, &raw.messages);
        if (raw.messages != 0)
            written = raw.out->append(text.toLatin1());
    } else if (fileType == FileTypeOpenSkipper) {
        written = raw.out->append(XmlTail, int(sizeof XmlTail - 1));
    }
    if (!written || !raw.out->flush()) {
        rawWriteFailed(raw);
        return;
    }
    if (raw.messages == 0)
        reportNoData();
    if (stopRequested())
        return;  // the output is discarded, the previous one stays
    if (!raw.file.commit()) {
        rawWriteFailed(raw);
        return;
    }
    resultText = QString::asprintf("%lld messages are saved. Output file size is %lld bytes.", raw.messages,
                                   QFileInfo(outputFile).size());
    if (doRepair)
        resultText += QString::asprintf(" %lld file(s) are repaired.", raw.repaired);
}

void Converter::rawWriteFailed(RawRun &raw)
{
    // A cut-off output is no output: the previous one stays.
    raw.file.discard();
    emit ShowMessage(tr("Error writing to output file."));
}
