#pragma once
// Composes version 4 recorder files record by record for tests and benchmarks.
//
// Two ways to use it, freely mixed:
//  - record calls with an explicit `time` field (signature, frame, fastPacket,
//    endRecord, minuteGap, ...), which write exactly the bytes asked for;
//  - the clock: start() writes the signature record at an absolute UTC time,
//    advance() moves the clock, message() writes a record at the clock (and a
//    minute gap record first when a minute or more passed since the last
//    record), finish() writes the end record with the elapsed whole minutes.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

class QTemporaryDir;

class DatBuilder
{
public:
    DatBuilder() = default;

    // --- records with explicit time fields -------------------------------
    DatBuilder &signature(uint16_t time, const QByteArray &sig = "PLIX v04", uint32_t idField = 0xFFFFFFFF);
    // Single-frame record; data shorter than 8 bytes is padded with 0xFF,
    // longer data is cut to 8.
    DatBuilder &frame(uint16_t time, uint32_t canId, const QByteArray &data);
    DatBuilder &isoRequest(uint16_t time, uint32_t canId, uint32_t requestedPgn);
    // Fast-packet record; payload of 0 to 255 bytes.
    DatBuilder &fastPacket(uint16_t time, uint32_t canId, uint8_t sequence, const QByteArray &payload);
    DatBuilder &endRecord(uint16_t time, uint16_t durationMin, uint32_t fatTime, int8_t zoneQuarters = 0);
    DatBuilder &minuteGap(uint16_t time, uint16_t counterNow, uint16_t counterPrev);
    DatBuilder &audioNote(uint16_t time, uint16_t partA, uint16_t partB, uint16_t info);
    DatBuilder &information(uint16_t time);
    // Any service record: kind letter and up to 7 more bytes (zero padded).
    DatBuilder &service(uint16_t time, char kind, const QByteArray &rest = QByteArray());
    // A record chosen by PGN: fast packet, ISO Request or single frame.
    DatBuilder &record(uint16_t time, uint32_t pgn, const QByteArray &payload, uint8_t source = 1,
                       uint8_t priority = 3, uint8_t destination = 0xFF);
    DatBuilder &raw(const QByteArray &bytes);

    // --- the clock ---------------------------------------------------------
    DatBuilder &start(const QDateTime &utc);
    DatBuilder &start(qint64 utcMs);
    DatBuilder &advance(qint64 ms);
    DatBuilder &message(uint32_t pgn, const QByteArray &payload, uint8_t source = 1, uint8_t priority = 3,
                        uint8_t destination = 0xFF);
    DatBuilder &audioNoteNow(uint16_t partA, uint16_t partB, uint16_t info);
    // End record at the clock: duration in whole minutes since start(),
    // end time the clock's UTC time (shifted by the zone for a non-zero zone).
    DatBuilder &finish(int8_t zoneQuarters = 0);
    qint64 clockMs() const { return m_clockMs; }
    qint64 startMs() const { return m_startMs; }

    // --- output --------------------------------------------------------------
    const QByteArray &bytes() const { return m_bytes; }
    int size() const { return m_bytes.size(); }
    void clear();
    // Hands out the bytes composed so far and forgets them, keeping the clock:
    // large recordings are written piece by piece.
    QByteArray takeBytes();
    bool writeTo(const QString &path) const;
    // Writes into the folder and returns the path (empty on failure).
    QString save(const QTemporaryDir &dir, const QString &name) const;

    // --- identifiers, times and payloads -------------------------------------
    static uint32_t canId(uint32_t pgn, uint8_t source = 1, uint8_t priority = 3, uint8_t destination = 0xFF);
    static uint32_t fatTime(int year, int month, int day, int hour, int minute, int second);
    static uint32_t fatTime(const QDateTime &dt);
    // Date (days since 1970) and time of day (0.0001 s units) of a UTC time in ms.
    static uint16_t daysOf(qint64 utcMs);
    static uint32_t unitsOf(qint64 utcMs);

    static QByteArray systemTime126992(uint16_t days, uint32_t units, uint8_t sid = 0, uint8_t timeSource = 0);
    static QByteArray systemTime126992(qint64 utcMs);
    // 43-byte GNSS position data; lat/lon in degrees.
    static QByteArray gnssPosition129029(uint16_t days, uint32_t units, double lat = 0, double lon = 0,
                                         uint8_t sid = 0);
    static QByteArray gnssPosition129029(qint64 utcMs, double lat = 0, double lon = 0);
    static QByteArray timeDate129033(uint16_t days, uint32_t units, int16_t localOffsetMin = 0);
    static QByteArray timeDate129033(qint64 utcMs, int16_t localOffsetMin = 0);
    static QByteArray position129025(double lat, double lon);

    // AIS payloads in the layouts receivers send; fields not named here are
    // 0xFF. lat/lon in degrees, cog in radians, sog in m/s, sizes in metres;
    // texts are padded with '@' (or cut) to their field.
    static QByteArray aisClassAPosition129038(uint32_t mmsi, double lat, double lon, double cogRad = 0,
                                              double sogMs = 0, uint8_t navStatus = 0, uint8_t messageId = 1);
    static QByteArray aisClassBPosition129039(uint32_t mmsi, double lat, double lon, double cogRad = 0,
                                              double sogMs = 0, uint8_t messageId = 18);
    static QByteArray aisClassBExtended129040(uint32_t mmsi, double lat, double lon, uint8_t shipType,
                                              double length, double beam, const QByteArray &name,
                                              uint8_t messageId = 19);
    static QByteArray aisClassAStatic129794(uint32_t mmsi, uint32_t imo, const QByteArray &callsign,
                                            const QByteArray &name, uint8_t shipType, double length, double beam,
                                            double draught, const QByteArray &destination, uint8_t messageId = 5);
    static QByteArray aisClassBStaticA129809(uint32_t mmsi, const QByteArray &name, uint8_t messageId = 24);
    static QByteArray aisClassBStaticB129810(uint32_t mmsi, uint8_t shipType, const QByteArray &callsign,
                                             double length, double beam, uint8_t messageId = 24);
    static QByteArray aisText(const QByteArray &text, int size);
    // Overwrites bytes of a composed payload (e.g. a "not available" value).
    static void set16(QByteArray &b, int offset, uint16_t v);
    static void set32(QByteArray &b, int offset, uint32_t v);

    // Little-endian field writers for composing other payloads.
    static void put8(QByteArray &b, uint8_t v) { b.append(char(v)); }
    static void put16(QByteArray &b, uint16_t v);
    static void put32(QByteArray &b, uint32_t v);
    static void put64(QByteArray &b, uint64_t v);

private:
    void appendHeader(uint16_t time, uint32_t id);
    uint16_t clockTimeField() const { return uint16_t(((m_clockMs % 60000) + 60000) % 60000); }
    void gapIfNeeded();

    QByteArray m_bytes;
    qint64 m_startMs = 0;
    qint64 m_clockMs = 0;
    qint64 m_lastRecordMs = 0;
    uint8_t m_sequence = 0;
};
