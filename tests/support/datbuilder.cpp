/*
 * Composes a recorder file in memory as a little-endian byte stream in which every record starts
 * with a 16-bit time field and a 32-bit identifier, followed by its body. The explicit record
 * methods append exactly what they are given. The clock methods (start, advance, message,
 * audioNoteNow, finish) share m_clockMs, m_lastRecordMs and m_sequence to derive time fields,
 * insert minute gap records and number fast packets. Static helpers build CAN identifiers, FAT
 * timestamps and PGN payloads, which are then handed to record or message. The bytes leave through
 * bytes, takeBytes, writeTo or save.
 */
#include "datbuilder.h"

#include "recordformat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {
constexpr qint64 MsPerMinute = 60000;
constexpr qint64 MsPerDay = 86400000;
constexpr int MinuteCounterModulo = 14400;
// Identifier field of every service record: endRecord, minuteGap, audioNote, information and
// service all write it after the time field.
constexpr uint32_t ServiceIdentifier = 0xFFFFFFFF;

} // namespace

// Low byte first, so 0x1234 becomes 0x34, 0x12; put32 and put64 build on this, so every multi-byte
// field is little-endian.
void DatBuilder::put16(QByteArray &b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void DatBuilder::put32(QByteArray &b, uint32_t v)
{
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}

void DatBuilder::put64(QByteArray &b, uint64_t v)
{
    put32(b, uint32_t(v));
    put32(b, uint32_t(v >> 32));
}

// Every record begins with these 6 bytes. The service record methods each bring their body to 8
// bytes, so those records are 14 bytes long.
void DatBuilder::appendHeader(uint16_t time, uint32_t id)
{
    put16(m_bytes, time);
    put32(m_bytes, id);
}

DatBuilder &DatBuilder::signature(uint16_t time, const QByteArray &sig, uint32_t idField)
{
    appendHeader(time, idField);
    // The signature is cut or zero-padded to exactly 8 bytes; the default "PLIX v04" fills it with
    // no padding.
    m_bytes.append(sig.left(8).leftJustified(8, '\0'));
    return *this;
}

DatBuilder &DatBuilder::frame(uint16_t time, uint32_t canId, const QByteArray &data)
{
    appendHeader(time, canId);
    // Padding uses 0xFF, unlike the zero padding in signature and service records; a 3-byte
    // payload gets five 0xFF bytes.
    m_bytes.append(data.left(8).leftJustified(8, char(0xFF)));
    return *this;
}

DatBuilder &DatBuilder::isoRequest(uint16_t time, uint32_t canId, uint32_t requestedPgn)
{
    appendHeader(time, canId);
    // Only the low 24 bits of the requested PGN are written, low byte first, giving a 9-byte
    // record.
    m_bytes.append(char(requestedPgn & 0xFF));
    m_bytes.append(char((requestedPgn >> 8) & 0xFF));
    m_bytes.append(char((requestedPgn >> 16) & 0xFF));
    return *this;
}

DatBuilder &DatBuilder::fastPacket(uint16_t time, uint32_t canId, uint8_t sequence, const QByteArray &payload)
{
    appendHeader(time, canId);
    // A payload over 255 bytes is cut so that its length fits the one-byte count; the record is
    // then 8 bytes plus the payload.
    const QByteArray p = payload.left(255);
    m_bytes.append(char(sequence));
    m_bytes.append(char(uint8_t(p.size())));
    m_bytes.append(p);
    return *this;
}

// The body is the letter 'E', the duration in minutes, the FAT time and the zone in quarter hours
// as a signed byte.
DatBuilder &DatBuilder::endRecord(uint16_t time, uint16_t durationMin, uint32_t fatTime, int8_t zoneQuarters)
{
    appendHeader(time, ServiceIdentifier);
    m_bytes.append('E');
    put16(m_bytes, durationMin);
    put32(m_bytes, fatTime);
    m_bytes.append(char(zoneQuarters));
    return *this;
}

DatBuilder &DatBuilder::minuteGap(uint16_t time, uint16_t counterNow, uint16_t counterPrev)
{
    appendHeader(time, ServiceIdentifier);
    m_bytes.append('T');
    put16(m_bytes, counterNow);
    put16(m_bytes, counterPrev);
    m_bytes.append(QByteArray(3, '\0'));
    return *this;
}

DatBuilder &DatBuilder::audioNote(uint16_t time, uint16_t partA, uint16_t partB, uint16_t info)
{
    appendHeader(time, ServiceIdentifier);
    m_bytes.append('Y');
    m_bytes.append('W');
    put16(m_bytes, partA);
    put16(m_bytes, partB);
    put16(m_bytes, info);
    return *this;
}

DatBuilder &DatBuilder::information(uint16_t time)
{
    appendHeader(time, ServiceIdentifier);
    m_bytes.append('Y');
    m_bytes.append('I');
    m_bytes.append(QByteArray(6, '\0'));
    return *this;
}

DatBuilder &DatBuilder::service(uint16_t time, char kind, const QByteArray &rest)
{
    appendHeader(time, ServiceIdentifier);
    m_bytes.append(kind);
    m_bytes.append(rest.left(7).leftJustified(7, '\0'));
    return *this;
}

DatBuilder &DatBuilder::record(uint16_t time, uint32_t pgn, const QByteArray &payload, uint8_t source,
                               uint8_t priority, uint8_t destination)
{
    const uint32_t id = canId(pgn, source, priority, destination);
    // The record type depends only on the PGN; source, priority and destination only enter through
    // canId.
    if (isFastPGN(pgn)) {
        // Sequence counter in the top three bits, as the recorder stores it.
        m_sequence = uint8_t((m_sequence + 0x20) & 0xE0);
        return fastPacket(time, id, m_sequence, payload);
    }
    if (pgn == PgnIsoRequest) {
        // Here the ISO Request payload is cut or zero-padded to 3 bytes, whereas isoRequest takes
        // the PGN as a number.
        const QByteArray p = payload.left(3).leftJustified(3, '\0');
        appendHeader(time, id);
        m_bytes.append(p);
        return *this;
    }
    return frame(time, id, payload);
}

DatBuilder &DatBuilder::raw(const QByteArray &bytes)
{
    m_bytes.append(bytes);
    return *this;
}

DatBuilder &DatBuilder::start(const QDateTime &utc)
{
    return start(utc.toMSecsSinceEpoch());
}

DatBuilder &DatBuilder::start(qint64 utcMs)
{
    // All three clock values start at the same instant, so the first message after start() gets a
    // gap record only if advance() has moved the clock by a minute or more.
    m_startMs = m_clockMs = m_lastRecordMs = utcMs;
    // The signature's time field is the clock's millisecond within its minute, as for every
    // clock-driven record.
    return signature(clockTimeField());
}

DatBuilder &DatBuilder::advance(qint64 ms)
{
    // A negative value moves the clock back. clockTimeField stays in range because it normalises
    // the remainder, but gapIfNeeded then sees a negative difference and writes no gap.
    m_clockMs += ms;
    return *this;
}

void DatBuilder::gapIfNeeded()
{
    // Example: with the last record at 0 ms and the clock at 125000 ms, a gap record with counters
    // 2 and 0 is written before the next record. A difference of 59999 ms writes none.
    if (m_clockMs - m_lastRecordMs >= MsPerMinute) {
        // Whole minutes since the epoch, wrapped by MinuteCounterModulo.
        const auto counter = [](qint64 ms) { return uint16_t((ms / MsPerMinute) % MinuteCounterModulo); };
        minuteGap(clockTimeField(), counter(m_clockMs), counter(m_lastRecordMs));
    }
    // Updated on every call, with or without a gap, so the next gap is measured from this record.
    m_lastRecordMs = m_clockMs;
}

DatBuilder &DatBuilder::message(uint32_t pgn, const QByteArray &payload, uint8_t source, uint8_t priority,
                                uint8_t destination)
{
    gapIfNeeded();
    return record(clockTimeField(), pgn, payload, source, priority, destination);
}

DatBuilder &DatBuilder::audioNoteNow(uint16_t partA, uint16_t partB, uint16_t info)
{
    gapIfNeeded();
    return audioNote(clockTimeField(), partA, partB, info);
}

DatBuilder &DatBuilder::finish(int8_t zoneQuarters)
{
    gapIfNeeded();
    // The end time is shifted by 15 minutes per zone quarter: zoneQuarters 4 moves it one hour
    // forward, and -2 moves it half an hour back.
    const qint64 localMs = m_clockMs + qint64(zoneQuarters) * 15 * MsPerMinute;
    // Reading the shifted value as UTC keeps the machine's own time zone out of the date and time
    // fields that fatTime reads.
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(localMs, Qt::UTC);
    // The duration truncates: 150000 ms since start() gives 2 minutes.
    return endRecord(clockTimeField(), uint16_t((m_clockMs - m_startMs) / MsPerMinute), fatTime(end),
                     zoneQuarters);
}

void DatBuilder::clear()
{
    m_bytes.clear();
    // Unlike takeBytes, this also resets the clock and the fast-packet counter.
    m_startMs = m_clockMs = m_lastRecordMs = 0;
    m_sequence = 0;
}

QByteArray DatBuilder::takeBytes()
{
    QByteArray out;
    // The swap leaves m_bytes empty while the clock, the last record time and the sequence counter
    // carry on, so the next chunk continues the same recording.
    out.swap(m_bytes);
    return out;
}

bool DatBuilder::writeTo(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Fails on open, on a short write or on a failed flush; an existing file is truncated first.
    return f.write(m_bytes) == m_bytes.size() && f.flush();
}

QString DatBuilder::save(const QTemporaryDir &dir, const QString &name) const
{
    const QString path = QDir(dir.path()).filePath(name);
    return writeTo(path) ? path : QString();
}

uint32_t DatBuilder::canId(uint32_t pgn, uint8_t source, uint8_t priority, uint8_t destination)
{
    const uint32_t dp = (pgn >> 16) & 1;
    const uint32_t pf = (pgn >> 8) & 0xFF;
    // For a PDU format below 240, the PS byte holds the destination; otherwise it holds the PGN's
    // own low byte. Example: PGN 0x1F805 with source 1 and priority 3 gives dp 1, pf 0xF8 and ps
    // 0x05, so the identifier is 0x0DF80501. PGN 0xEA00 gives pf 0xEA, so ps is the destination
    // 0xFF and the identifier is 0x0CEAFF01.
    const uint32_t ps = pf < 240 ? destination : (pgn & 0xFF);
    // Priority is masked to 3 bits, and PGN bits above the data page bit are dropped.
    return (uint32_t(priority & 7) << 26) | (dp << 24) | (pf << 16) | (ps << 8) | source;
}

uint32_t DatBuilder::fatTime(int year, int month, int day, int hour, int minute, int second)
{
    // The year since 1980 starts at bit 25, the month at 21, the day at 16, the hour at 11 and the
    // minute at 5, with halved seconds in the low bits, so 59 seconds is stored as 29. No input is
    // range-checked.
    return (uint32_t(year - 1980) << 25) | (uint32_t(month) << 21) | (uint32_t(day) << 16) | (uint32_t(hour) << 11)
           | (uint32_t(minute) << 5) | uint32_t(second / 2);
}

uint32_t DatBuilder::fatTime(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return fatTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

uint16_t DatBuilder::daysOf(qint64 utcMs)
{
    // Integer division: 90000000 ms gives day 1, and unitsOf gives (90000000 - 86400000) * 10 =
    // 36000000, which is one hour in 0.0001 s units. The cast wraps any day above 65535.
    return uint16_t(utcMs / MsPerDay);
}

uint32_t DatBuilder::unitsOf(qint64 utcMs)
{
    return uint32_t((utcMs % MsPerDay) * 10);
}

QByteArray DatBuilder::systemTime126992(uint16_t days, uint32_t units, uint8_t sid, uint8_t timeSource)
{
    QByteArray b;
    put8(b, sid);
    put8(b, timeSource);
    put16(b, days);
    put32(b, units);
    return b;
}

QByteArray DatBuilder::systemTime126992(qint64 utcMs)
{
    return systemTime126992(daysOf(utcMs), unitsOf(utcMs));
}

QByteArray DatBuilder::gnssPosition129029(uint16_t days, uint32_t units, double lat, double lon, uint8_t sid)
{
    QByteArray b;
    put8(b, sid);
    put16(b, days);
    put32(b, units);
    // Degrees are scaled by 1e16 and rounded, so 1.5 degrees becomes 15000000000000000; 180
    // degrees still fits in a signed 64-bit field.
    put64(b, uint64_t(int64_t(std::llround(lat * 1e16))));
    put64(b, uint64_t(int64_t(std::llround(lon * 1e16))));
    put64(b, uint64_t(int64_t(0)));                  // altitude, 1e-6 m
    put8(b, 0x43);                                   // GNSS type GPS+SBAS, method GNSS fix
    put8(b, 0xFC);                                   // integrity: no checking
    put8(b, 8);                                      // satellites
    put16(b, uint16_t(int16_t(100)));                // HDOP 1.00
    put16(b, uint16_t(int16_t(200)));                // PDOP 2.00
    put32(b, 0);                                     // geoidal separation
    put8(b, 0);                                      // reference stations
    return b;                                        // 43 bytes
}

QByteArray DatBuilder::gnssPosition129029(qint64 utcMs, double lat, double lon)
{
    return gnssPosition129029(daysOf(utcMs), unitsOf(utcMs), lat, lon);
}

QByteArray DatBuilder::timeDate129033(uint16_t days, uint32_t units, int16_t localOffsetMin)
{
    QByteArray b;
    put16(b, days);
    put32(b, units);
    // A negative offset is stored as its two's complement; -60 minutes becomes 0xFFC4.
    put16(b, uint16_t(localOffsetMin));
    return b;
}

QByteArray DatBuilder::timeDate129033(qint64 utcMs, int16_t localOffsetMin)
{
    return timeDate129033(daysOf(utcMs), unitsOf(utcMs), localOffsetMin);
}

QByteArray DatBuilder::position129025(double lat, double lon)
{
    QByteArray b;
    // Unlike the AIS helpers, latitude comes first here, in units of 1e-7 degree.
    put32(b, uint32_t(int32_t(std::lround(lat * 1e7))));
    put32(b, uint32_t(int32_t(std::lround(lon * 1e7))));
    return b;
}

namespace {

constexpr double AisCoordinateUnits = 1e7;       // per degree
constexpr double AisCogUnits = 1e4;              // per radian
constexpr double AisSogUnits = 100;              // per m/s
constexpr double AisSizeUnits = 10;              // per metre
constexpr char AisPad = '@';
constexpr char Filler = char(0xFF);

void putAisHead(QByteArray &b, uint8_t messageId, uint32_t mmsi)
{
    DatBuilder::put8(b, messageId);
    DatBuilder::put32(b, mmsi);
}

void putCoordinates(QByteArray &b, double lat, double lon)
{
    // AIS payloads store longitude before latitude, both in units of 1e-7 degree.
    DatBuilder::put32(b, uint32_t(int32_t(std::lround(lon * AisCoordinateUnits))));
    DatBuilder::put32(b, uint32_t(int32_t(std::lround(lat * AisCoordinateUnits))));
}

void putCourse(QByteArray &b, double cogRad, double sogMs)
{
    // 3.14159 rad gives 31416 and 5 m/s gives 500; a negative value wraps in the unsigned cast.
    DatBuilder::put16(b, uint16_t(std::lround(cogRad * AisCogUnits)));
    DatBuilder::put16(b, uint16_t(std::lround(sogMs * AisSogUnits)));
}

void putSize(QByteArray &b, double metres)
{
    DatBuilder::put16(b, uint16_t(std::lround(metres * AisSizeUnits)));
}

void fill(QByteArray &b, int count)
{
    b.append(QByteArray(count, Filler));
}

} // namespace

QByteArray DatBuilder::aisText(const QByteArray &text, int size)
{
    // A longer text is cut and a shorter one is padded with '@'; an empty text becomes size '@'
    // bytes, as in the vendor field of aisClassBStaticB129810.
    return text.left(size).leftJustified(size, AisPad);
}

void DatBuilder::set16(QByteArray &b, int offset, uint16_t v)
{
    // Writes in place without growing b, so offset + 1 (offset + 3 for set32) must lie inside the
    // payload.
    b[offset] = char(v & 0xFF);
    b[offset + 1] = char(v >> 8);
}

void DatBuilder::set32(QByteArray &b, int offset, uint32_t v)
{
    set16(b, offset, uint16_t(v));
    set16(b, offset + 2, uint16_t(v >> 16));
}

QByteArray DatBuilder::aisClassAPosition129038(uint32_t mmsi, double lat, double lon, double cogRad, double sogMs,
                                               uint8_t navStatus, uint8_t messageId)
{
    QByteArray b;
    putAisHead(b, messageId, mmsi);
    putCoordinates(b, lat, lon);
    fill(b, 1);                                      // accuracy, RAIM, time stamp
    putCourse(b, cogRad, sogMs);
    fill(b, 7);                                      // communication state, transceiver, heading, rate of turn
    put8(b, navStatus);
    fill(b, 1);
    return b;                                        // 27 bytes
}

QByteArray DatBuilder::aisClassBPosition129039(uint32_t mmsi, double lat, double lon, double cogRad, double sogMs,
                                               uint8_t messageId)
{
    QByteArray b;
    putAisHead(b, messageId, mmsi);
    putCoordinates(b, lat, lon);
    fill(b, 1);
    putCourse(b, cogRad, sogMs);
    fill(b, 8);                                      // communication state, transceiver, heading, flags
    return b;                                        // 26 bytes
}

QByteArray DatBuilder::aisClassBExtended129040(uint32_t mmsi, double lat, double lon, uint8_t shipType,
                                               double length, double beam, const QByteArray &name,
                                               uint8_t messageId)
{
    QByteArray b;
    putAisHead(b, messageId, mmsi);
    putCoordinates(b, lat, lon);
    fill(b, 1);
    // The caller supplies no course or speed for this report, so zero is written for both.
    putCourse(b, 0, 0);
    fill(b, 2);
    put8(b, shipType);
    fill(b, 3);                                      // heading, regional bits
    putSize(b, length);
    putSize(b, beam);
    fill(b, 4);                                      // reference points
    b.append(aisText(name, 20));
    fill(b, 2);
    return b;                                        // 54 bytes
}

QByteArray DatBuilder::aisClassAStatic129794(uint32_t mmsi, uint32_t imo, const QByteArray &callsign,
                                             const QByteArray &name, uint8_t shipType, double length, double beam,
                                             double draught, const QByteArray &destination, uint8_t messageId)
{
    QByteArray b;
    putAisHead(b, messageId, mmsi);
    put32(b, imo);
    b.append(aisText(callsign, 7));
    b.append(aisText(name, 20));
    put8(b, shipType);
    putSize(b, length);
    putSize(b, beam);
    fill(b, 10);                                     // reference points, ETA
    putSize(b, draught);
    b.append(aisText(destination, 20));
    fill(b, 2);
    return b;                                        // 75 bytes
}

QByteArray DatBuilder::aisClassBStaticA129809(uint32_t mmsi, const QByteArray &name, uint8_t messageId)
{
    QByteArray b;
    putAisHead(b, messageId, mmsi);
    b.append(aisText(name, 20));
    fill(b, 1);
    return b;                                        // 26 bytes
}

QByteArray DatBuilder::aisClassBStaticB129810(uint32_t mmsi, uint8_t shipType, const QByteArray &callsign,
                                              double length, double beam, uint8_t messageId)
{
    QByteArray b;
    putAisHead(b, messageId, mmsi);
    put8(b, shipType);
    b.append(aisText(QByteArray(), 7));              // vendor
    b.append(aisText(callsign, 7));
    putSize(b, length);
    putSize(b, beam);
    fill(b, 10);                                     // reference points, mothership
    return b;                                        // 34 bytes
}
