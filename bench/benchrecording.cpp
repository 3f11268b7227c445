/*
 * Synthesizes a voyage recording with DatBuilder on a simulated clock. Each simulated second is
 * ten 100 ms ticks: every tick carries the fast messages, tick 0 adds the once-a-second messages,
 * and tick 5 adds the AIS reports due that second. Values are sine swings of the second count, and
 * the own position moves steadily north-east. The seconds run until the written bytes plus the
 * held bytes reach the goal, with the held bytes moved to the file whenever they reach 16 MiB and
 * once more after finish().
 */
#include "benchrecording.h"

#include "datbuilder.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
using B = DatBuilder;

// Held bytes at which a second's end moves them to the file, so memory stays near this size rather
// than the whole recording's.
constexpr int ChunkBytes = 16 * 1024 * 1024;
constexpr int TicksPerSecond = 10;
constexpr int TickMs = 100;
// The recorder is switched off for five minutes every three hours.
constexpr int SecondsBetweenPauses = 3 * 3600;
// Clock jump taken at the last second of each three-hour block (seconds 10799, 21599, ...),
// leaving a gap in the times.
constexpr qint64 PauseMs = 5 * 60000;

// Sources of the instruments.
constexpr uint8_t Gps = 3;
constexpr uint8_t Compass = 7;
constexpr uint8_t Engine = 0;
constexpr uint8_t Speed = 35;
constexpr uint8_t WindSensor = 130;
constexpr uint8_t Pilot = 172;
constexpr uint8_t Monitor = 80;
constexpr uint8_t AisReceiver = 43;

// AIS traffic: twelve targets in reach at a time, each for half an hour,
// then another one takes its place; class A reports every 10 s, class B
// (every third target) every 30 s, static data every six minutes.
constexpr int AisSlots = 12;
// Dividing the visit by the twelve slots gives a 150 s offset per slot, so targets are replaced
// one at a time rather than all at once.
constexpr int AisVisitSeconds = 1800;
constexpr int AisStaticSeconds = 360;
// A target's number is FirstMmsi plus visit × 12 + slot, so no two slot and visit pairs share one.
constexpr uint32_t FirstMmsi = 211000000;

// Own track: 2.5 m/s to the north-east from the Solent.
constexpr double StartLat = 50.7;
constexpr double StartLon = -1.3;
constexpr double DegreesPerSecond = 2.0e-5;

// Raw units of the payload fields.
constexpr double CentiKelvinAtZero = 27315;  // 0.01 K
constexpr double RadiansTo1e4 = 1e4;

// Adding 2π before fmod maps angles from -2π upward into [0, 2π): -0.1 rad becomes 6.1832 rad,
// stored as 61832.
uint16_t angle1e4(double radians)
{
    return uint16_t(std::lround(std::fmod(radians + 2 * M_PI, 2 * M_PI) * RadiansTo1e4));
}

// Kept signed with no wrapping, so 0.05 rad gives 500 and -0.1 rad gives -1000; callers cast it to
// uint16, keeping the two's-complement bits.
int16_t signedAngle1e4(double radians)
{
    return int16_t(std::lround(radians * RadiansTo1e4));
}

// Starts a payload with the given leading bytes; the bodies built on it here stay within the 32
// reserved bytes (engineDynamic's is 26).
QByteArray payload(std::initializer_list<uint8_t> head)
{
    QByteArray b;
    b.reserve(32);
    for (uint8_t v : head)
        B::put8(b, v);
    return b;
}

// A slowly varying value: base plus a swing of `amplitude` with a period of `period` seconds.
double swing(double t, double base, double amplitude, double period)
{
    return base + amplitude * std::sin(2 * M_PI * t / period);
}

// One tick's seven messages, each after a 4 ms clock step, so they span 28 ms of the tick's 100.
void tenHertz(B &b, double t, double lat, double lon)
{
    const double heading = swing(t, 0.8, 0.15, 97);
    QByteArray m = payload({0xFF});
    B::put16(m, angle1e4(heading));
    B::put16(m, 0x7FFF);
    B::put16(m, 0x7FFF);
    B::put8(m, 0xFC);  // true
    b.advance(4).message(127250, m, Compass, 2);

    m = payload({0xFF});
    B::put16(m, uint16_t(signedAngle1e4(swing(t, 0.0, 0.05, 13))));
    B::put16(m, uint16_t(signedAngle1e4(swing(t, 0.02, 0.04, 7))));
    B::put16(m, uint16_t(signedAngle1e4(swing(t, -0.1, 0.12, 5))));
    B::put8(m, 0xFF);
    b.advance(4).message(127257, m, Compass, 3);

    b.advance(4).message(129025, B::position129025(lat, lon), Gps, 2);

    m = payload({0xFF, 0xFC});
    B::put16(m, angle1e4(heading + 0.05));
    B::put16(m, uint16_t(std::lround(swing(t, 250, 40, 300))));
    B::put16(m, 0xFFFF);
    b.advance(4).message(129026, m, Gps, 2);

    m = payload({0xFF});
    B::put16(m, uint16_t(std::lround(swing(t, 800, 250, 31))));
    B::put16(m, angle1e4(swing(t, 0.9, 0.3, 41)));
    B::put8(m, 0xFA);  // apparent
    B::put16(m, 0xFFFF);
    b.advance(4).message(130306, m, WindSensor, 2);

    for (uint8_t engine = 0; engine < 2; ++engine) {
        m = payload({engine});
        B::put16(m, uint16_t(std::lround(swing(t, 8000 + 400 * engine, 300, 23))));
        B::put16(m, uint16_t(std::lround(swing(t, 1200, 100, 60))));
        B::put8(m, 0x7F);
        B::put16(m, 0xFFFF);
        b.advance(4).message(127488, m, Engine, 2);
    }
}

// Fills one engine per call; oneHertz alternates engine 0 and 1 by the parity of the second.
void engineDynamic(B &b, double t, uint8_t engine)
{
    QByteArray m = payload({engine});
    B::put16(m, uint16_t(std::lround(swing(t, 3500, 200, 90))));          // oil pressure, hPa
    B::put16(m, uint16_t(std::lround(3631 + swing(t, 0, 20, 600))));      // oil temperature, 0.1 K
    B::put16(m, uint16_t(std::lround(35315 + swing(t, 0, 150, 600))));    // engine temperature, 0.01 K
    B::put16(m, 1420);                                                    // alternator, 0.01 V
    B::put16(m, uint16_t(std::lround(swing(t, 180, 30, 120))));           // fuel rate, 0.1 L/h
    B::put32(m, uint32_t(3600000 + std::lround(t)));                      // engine hours, s
    B::put16(m, uint16_t(std::lround(swing(t, 1100, 50, 200))));          // coolant pressure, hPa
    B::put16(m, 0xFFFF);                                                  // fuel pressure
    B::put8(m, 0xFF);
    B::put16(m, 0);
    B::put16(m, 0);
    B::put8(m, uint8_t(std::lround(swing(t, 60, 15, 400))));              // load, %
    B::put8(m, 0x7F);
    b.message(127489, m, Engine, 2);
}

// Runs once a second, at tick 0. It writes nineteen messages, the first at the tick's own time and
// each later one after a 2 ms step, 36 ms in all. With tenHertz's 28 ms, the tick stays below its
// 100 ms.
void oneHertz(B &b, double t, double lat, double lon, qint64 second)
{
    b.message(126992, B::systemTime126992(b.clockMs()), Gps);
    b.advance(2).message(129029, B::gnssPosition129029(b.clockMs(), lat, lon), Gps);

    QByteArray m = payload({0xFF});
    B::put32(m, uint32_t(std::lround(swing(t, 1500, 600, 900))));  // depth, cm
    B::put16(m, uint16_t(int16_t(-400)));                         // transducer offset, mm
    B::put8(m, 0xFF);
    b.advance(2).message(128267, m, Speed);

    m = payload({0xFF});
    B::put16(m, uint16_t(std::lround(swing(t, 240, 30, 300))));
    B::put16(m, 0xFFFF);
    B::put8(m, 0x00);
    B::put16(m, 0xFFFF);
    B::put8(m, 0xFF);
    b.advance(2).message(128259, m, Speed);

    engineDynamic(b.advance(2), t, uint8_t(second % 2));

    m = payload({uint8_t(second % 2), 0x00});
    B::put16(m, uint16_t(std::lround(swing(t, 2000, 150, 300))));  // oil pressure, hPa
    B::put16(m, uint16_t(std::lround(3431 + swing(t, 0, 10, 600)))); // oil temperature, 0.1 K
    B::put8(m, 0xFF);
    B::put8(m, 0xFF);
    b.advance(2).message(127493, m, Engine);

    m = payload({0x00, 0xFF});
    B::put16(m, 0x7FFF);
    B::put16(m, uint16_t(signedAngle1e4(swing(t, 0.0, 0.2, 17))));
    B::put16(m, 0xFFFF);
    b.advance(2).message(127245, m, Pilot);

    m = payload({0xFF});
    // A signed swing of ±80000 goes through int32, so negative values keep their bits in the
    // unsigned field.
    B::put32(m, uint32_t(int32_t(std::lround(swing(t, 0, 80000, 50)))));
    B::put16(m, 0xFFFF);
    B::put8(m, 0xFF);
    b.advance(2).message(127251, m, Compass);

    m = payload({0xFF});
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1450, 50, 3600))));  // water
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1900, 300, 7200)))); // air
    B::put16(m, uint16_t(std::lround(swing(t, 1013, 4, 7200))));                        // hPa
    B::put8(m, 0xFF);
    b.advance(2).message(130310, m, Monitor);

    // Inside, engine room, fridge and freezer in turn; the exhaust every second.
    static const uint8_t sources[] = {2, 3, 7, 13};
    // The source cycles every four seconds: second 5 takes index 1, which is source 3.
    m = payload({0xFF, 0x00, sources[second % 4]});
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 2100, 200, 3600))));
    B::put16(m, 0xFFFF);
    B::put8(m, 0xFF);
    b.advance(2).message(130312, m, Monitor);
    m = payload({0xFF, uint8_t(second % 2), 14});
    // The value plus 273.15, times 1000, is stored in 24 bits, low byte first and then the next
    // 16. At 380 the value is 653150, giving 0x5E and then 0x09F7.
    const uint32_t exhaust = uint32_t(std::lround(1000 * (273.15 + swing(t, 380, 40, 300))));
    B::put8(m, uint8_t(exhaust));
    B::put16(m, uint16_t(exhaust >> 8));
    B::put16(m, 0xFFFF);
    b.advance(2).message(130316, m, Engine);

    m = payload({0xFF, 0x00, uint8_t(second % 2)});
    B::put16(m, uint16_t(std::lround(swing(t, 15000, 2000, 3600))));  // 0.004 %
    B::put16(m, 0x7FFF);
    B::put8(m, 0xFF);
    b.advance(2).message(130313, m, Monitor);

    m = payload({0xFF, 0x00, 0x00});
    B::put32(m, uint32_t(std::lround(swing(t, 1013250, 3000, 7200))));  // 0.1 Pa
    B::put8(m, 0xFF);
    b.advance(2).message(130314, m, Monitor);

    m = payload({uint8_t(second % 2)});
    B::put16(m, uint16_t(std::lround(swing(t, 1270, 40, 1800))));  // 0.01 V
    B::put16(m, 0x7FFF);
    B::put16(m, 0xFFFF);
    B::put8(m, 0xFF);
    b.advance(2).message(127508, m, Monitor);

    // Fuel, fresh and black water tanks, two of each, in turn.
    static const uint8_t fluids[] = {0x00, 0x01, 0x10, 0x11, 0x50, 0x51};
    m = payload({fluids[second % 6]});
    B::put16(m, uint16_t(std::lround(swing(t, 15000, 5000, 20000))));  // 0.004 %
    B::put32(m, 4000);                                                // 400 L, 0.1 L
    B::put8(m, 0xFF);
    b.advance(2).message(127505, m, Monitor);

    m = payload({});
    B::put16(m, B::daysOf(b.clockMs()));
    B::put32(m, B::unitsOf(b.clockMs()));
    // Both distances grow 2.5 per second, truncated to whole units by the cast.
    B::put32(m, uint32_t(20000000 + 2.5 * t));  // log, m
    B::put32(m, uint32_t(2.5 * t));             // trip, m
    b.advance(2).message(128275, m, Speed);

    m = payload({uint8_t(swing(t, 10, 5, 60)), uint8_t(swing(t, 12, 5, 70))});
    B::put32(m, 0xFFFFFFFF);
    b.advance(2).message(130576, m, Pilot);

    m = payload({});
    B::put16(m, 0x9A81);
    B::put8(m, uint8_t(second % 3));
    B::put8(m, 0xFF);
    B::put32(m, uint32_t(std::lround(swing(t, 800000, 100000, 30))));  // g
    b.advance(2).message(65293, m, 81);

    b.advance(2).message(59904, QByteArray("\x14\xF0\x01", 3), 1, 6, 0);
}

// A slot reports when second + slot is a multiple of its period, which spreads the reports over
// the seconds: slot 0 (class A) reports at 0, 10, 20, ... and slot 2 (class B) at 28, 58, ....
void aisTraffic(B &b, qint64 second, double lat, double lon)
{
    for (int slot = 0; slot < AisSlots; ++slot) {
        const bool classB = slot % 3 == 2;
        const int period = classB ? 30 : 10;
        if ((second + slot) % period != 0)
            continue;
        // Slot 1 keeps visit 0 up to second 1649 and takes visit 1 at 1650, since (1650 + 150) /
        // 1800 = 1; its number then becomes 211000013.
        const qint64 visit = (second + slot * (AisVisitSeconds / AisSlots)) / AisVisitSeconds;
        const uint32_t mmsi = FirstMmsi + uint32_t(visit * AisSlots + slot);
        const double t = double(second);
        // Targets wander within 0.02° of latitude and 0.03° of longitude around the own position,
        // with the slot number phasing each one differently.
        const double dLat = 0.02 * std::sin(slot + t / 2000);
        const double dLon = 0.03 * std::cos(slot + t / 2500);
        if (classB)
            b.message(129039, B::aisClassBPosition129039(mmsi, lat + dLat, lon + dLon, 1.0, 3.0), AisReceiver, 4);
        else
            b.message(129038, B::aisClassAPosition129038(mmsi, lat + dLat, lon + dLon, 2.0, 5.0), AisReceiver, 4);
        b.advance(2);
        // Static data goes only with the first report in each 360 s cycle. Since 360 is a multiple
        // of both periods, this test holds for exactly one report per cycle.
        if ((second + slot) % AisStaticSeconds >= period)
            continue;
        const QByteArray name = "TARGET " + QByteArray::number(mmsi % 100000);
        if (classB) {
            b.message(129809, B::aisClassBStaticA129809(mmsi, name), AisReceiver, 6);
            b.message(129810, B::aisClassBStaticB129810(mmsi, 37, "MB" + QByteArray::number(slot), 12, 4),
                      AisReceiver, 6);
        } else {
            b.message(129794, B::aisClassAStatic129794(mmsi, 9000000 + mmsi % 1000000, "CS" + QByteArray::number(slot),
                                                       name, 70, 120, 20, 7.5, "SOUTHAMPTON"),
                      AisReceiver, 6);
        }
        b.advance(2);
    }
}
// Moves what the builder holds into the file.
bool drain(B &b, QFile &out, qint64 &written)
{
    // written adds each chunk taken, so the loop's test sees the bytes already handed to the file
    // plus those still held.
    const QByteArray chunk = b.takeBytes();
    written += chunk.size();
    return out.write(chunk) == chunk.size();
}
} // namespace

// The loop stops at the first second boundary where written plus held bytes reach `bytes`, so the
// last second may carry the total past the goal.
bool writeBenchRecording(const QString &path, qint64 bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    B b;
    b.start(QDateTime(QDate(2021, 7, 1), QTime(6, 0), Qt::UTC));
    qint64 written = 0;
    for (qint64 second = 0; written + b.size() < bytes; ++second) {
        // The pause jump comes before the second's start is read, so that second's ticks are
        // measured from after the gap.
        if (second % SecondsBetweenPauses == SecondsBetweenPauses - 1)
            b.advance(PauseMs);
        const qint64 secondStart = b.clockMs();
        const double t = double(second);
        const double lat = StartLat + DegreesPerSecond * t;
        const double lon = StartLon + DegreesPerSecond * t;
        // Each tick ends with a step to secondStart + (tick + 1) × 100 ms; the max with 0 keeps
        // the clock from going back if a tick's messages ran longer.
        for (int tick = 0; tick < TicksPerSecond; ++tick) {
            // Latitude moves on by a tenth of its step each tick within the second; longitude
            // moves only from second to second.
            tenHertz(b, t + tick / double(TicksPerSecond), lat + DegreesPerSecond * tick / TicksPerSecond, lon);
            if (tick == 0)
                oneHertz(b, t, lat, lon, second);
            else if (tick == TicksPerSecond / 2)
                aisTraffic(b, second, lat, lon);
            // Each tick's messages take less than its 100 ms.
            b.advance(std::max<qint64>(0, secondStart + (tick + 1) * TickMs - b.clockMs()));
        }
        // Draining happens only between seconds, once 16 MiB are held; a failed write ends the run
        // with false.
        if (b.size() >= ChunkBytes && !drain(b, out, written))
            return false;
    }
    // finish() comes before the last drain so whatever it adds reaches the file; flush() then
    // reports a buffered write that fails.
    b.finish();
    return drain(b, out, written) && out.flush();
}
