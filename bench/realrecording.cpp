/*
 * Builds a long recording by replaying one capture's messages again and again. readCapture loads
 * every message with its time, and writeRealRecording then feeds them through a DatBuilder, one
 * pass per repetition, each pass shifted later by the capture's span plus a second.
 * shiftTimeFields moves the date and time inside time messages by the same shift. Builder output
 * is drained to the file between repetitions, once it reaches ChunkBytes, so the buffer stays
 * bounded. Whole repetitions are written until the bytes written plus buffered reach the requested
 * size.
 */
#include "realrecording.h"

#include "bytes.h"
#include "datbuilder.h"
#include "logreader.h"
#include "recordformat.h"
#include "timemessages.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <vector>

namespace {
using B = DatBuilder;

// Checked only between repetitions, so a drained chunk can exceed this by up to one repetition's
// bytes.
constexpr int ChunkBytes = 16 * 1024 * 1024;
constexpr qint64 MsBetweenRepetitions = 1000;
// Days and time units are combined into one count on this scale, so a shift can carry over into
// the next day.
constexpr qint64 UnitsPerDay = MsPerDay * TimeUnitsPerMs;

struct Message {
    qint64 timeMs;
    uint32_t id;
    QByteArray data;
};

// Date (days since 1970) and time of day fields of a time message's data, by PGN.
struct TimeFields {
    uint32_t pgn;
    int daysOffset;
    int timeOffset;
};
// A PGN not listed here leaves the data unchanged.
constexpr TimeFields TimeMessages[] = {
    {PgnSystemTime, 2, 4},
    {PgnGnssPosition, 1, 3},
    {PgnTimeDate, 0, 2},
};

// Moves the date and time a time message carries by `shiftMs`; fields that
// say "not available" stay so.
void shiftTimeFields(uint32_t pgn, QByteArray &data, qint64 shiftMs)
{
    for (const TimeFields &f : TimeMessages) {
        // Requiring the 4-byte time field also covers the 2-byte days field, which always lies
        // before it.
        if (f.pgn != pgn || data.size() < f.timeOffset + 4)
            continue;
        const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
        const uint16_t days = plix::le16(bytes + f.daysOffset);
        const uint32_t units = plix::le32(bytes + f.timeOffset);
        if (days == DateNotAvailable || units >= uint32_t(UnitsPerDay))
            return;
        // Example: days 100, units UnitsPerDay - 1, shift 1 ms gives 101 * UnitsPerDay +
        // TimeUnitsPerMs - 1, so day 101 with units TimeUnitsPerMs - 1.
        const qint64 total = qint64(days) * UnitsPerDay + units + shiftMs * TimeUnitsPerMs;
        B::set16(data, f.daysOffset, uint16_t(total / UnitsPerDay));
        B::set32(data, f.timeOffset, uint32_t(total % UnitsPerDay));
        return;
    }
}

// Appends every message of the capture to `messages`; on failure `error` holds the reason.
bool readCapture(const QString &capture, std::vector<Message> &messages, QString &error)
{
    LogReader reader(0);
    reader.SetNewFile(capture);
    // The start time is required as well as a usable header; without either the capture is
    // refused.
    if (reader.ValidateHeader() != HeaderUsable || !reader.GetStartRecordGmtDateTime().isValid()) {
        error = QStringLiteral("not a usable recording with a start time: ") + capture;
        return false;
    }
    uint32_t id = 0;
    unsigned char data[RecordReadSize] = {};
    // Reading ends only when a read returns no data and the reader reports the end as well.
    for (int length = reader.GetFirstData(&id, nullptr, nullptr, data); length > 0 || !reader.DataEnded();
         length = reader.GetNextData(&id, nullptr, nullptr, data))
        messages.push_back({reader.DataTimeMs(), id, QByteArray(reinterpret_cast<const char *>(data), length)});
    // An empty capture fails here, which also keeps front() and back() valid in
    // writeRealRecording.
    if (messages.empty()) {
        error = QStringLiteral("no messages in ") + capture;
        return false;
    }
    return true;
}

// Counts the taken bytes even when the write fails; the caller then stops with an error.
bool drain(B &b, QFile &out, qint64 &written)
{
    const QByteArray chunk = b.takeBytes();
    written += chunk.size();
    return out.write(chunk) == chunk.size();
}
} // namespace

bool writeRealRecording(const QString &capture, const QString &path, qint64 bytes, QString &error)
{
    std::vector<Message> messages;
    if (!readCapture(capture, messages, error))
        return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    const qint64 first = messages.front().timeMs;
    // Example: messages from 5000 to 65000 ms give a period of 61000, so repetition 1 starts at
    // 66000, one second after the last message.
    const qint64 period = messages.back().timeMs - first + MsBetweenRepetitions;
    B b;
    b.start(first);
    qint64 written = 0;
    // b.size() counts bytes not yet drained, so the total is the file size so far.
    for (qint64 repetition = 0; written + b.size() < bytes; ++repetition) {
        const qint64 shift = repetition * period;
        for (const Message &m : messages) {
            // The capture's messages may step back a little; the recorder's times never do.
            b.advance(std::max<qint64>(0, m.timeMs + shift - b.clockMs()));
            uint8_t source = 0;
            uint8_t destination = 0;
            uint8_t priority = 0;
            const uint32_t pgn = getPGN(m.id, &source, &destination, &priority);
            // A copy, so the capture keeps its original times for the following repetitions.
            QByteArray data = m.data;
            shiftTimeFields(pgn, data, shift);
            b.message(pgn, data, source, priority, destination);
        }
        if (b.size() >= ChunkBytes && !drain(b, out, written)) {
            error = QStringLiteral("cannot write ") + path;
            return false;
        }
    }
    // finish() must come before the last drain so its bytes reach the file, and the flush is
    // checked too.
    b.finish();
    if (!drain(b, out, written) || !out.flush()) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}
