#include "voyage.h"

#include "datbuilder.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {
using B = DatBuilder;

constexpr int ChunkBytes = 16 * 1024 * 1024;
constexpr int TicksPerSecond = 10;
constexpr int TickMs = 100;
// The recorder is switched off for five minutes every three hours.
constexpr int SecondsBetweenPauses = 3 * 3600;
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
// The dense traffic's second heading and attitude sensor, second GPS, second
// wind sensor, wind processor (true wind), switch panel and battery monitor.
constexpr uint8_t Compass2 = 105;
constexpr uint8_t Gps2 = 33;
constexpr uint8_t WindSensor2 = 131;
constexpr uint8_t WindProcessor = 20;
constexpr uint8_t SwitchPanel = 208;
constexpr uint8_t BatteryMonitor = 89;
// Devices that send proprietary and network messages the converter does not decode.
constexpr uint8_t Proprietary[] = {195, 196, 72, 36};

// AIS traffic: a number of targets in reach at a time, each for half an
// hour, then another one takes its place; class A reports every 10 s, class B
// (every third target) every 30 s, static data every six minutes.
constexpr int AisVisitSeconds = 1800;
constexpr int AisStaticSeconds = 360;
constexpr uint32_t FirstMmsi = 211000000;

// Own track: 2.5 m/s to the north-east from the Solent.
constexpr double StartLat = 50.7;
constexpr double StartLon = -1.3;
constexpr double DegreesPerSecond = 2.0e-5;

// Wind references, with the reserved bits set.
constexpr uint8_t WindTrueNorth = 0xF8;
constexpr uint8_t WindApparent = 0xFA;
constexpr uint8_t WindTrueBoat = 0xFB;

// Raw units of the payload fields.
constexpr double CentiKelvinAtZero = 27315;  // 0.01 K
constexpr double RadiansTo1e4 = 1e4;

uint16_t angle1e4(double radians)
{
    return uint16_t(std::lround(std::fmod(radians + 2 * M_PI, 2 * M_PI) * RadiansTo1e4));
}

int16_t signedAngle1e4(double radians)
{
    return int16_t(std::lround(radians * RadiansTo1e4));
}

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

void heading127250(B &b, double t, uint8_t source, double offset)
{
    QByteArray m = payload({0xFF});
    B::put16(m, angle1e4(swing(t, 0.8, 0.15, 97) + offset));
    B::put16(m, 0x7FFF);
    B::put16(m, 0x7FFF);
    B::put8(m, 0xFC);  // true
    b.message(127250, m, source, 2);
}

void attitude127257(B &b, double t, uint8_t source)
{
    QByteArray m = payload({0xFF});
    B::put16(m, uint16_t(signedAngle1e4(swing(t, 0.0, 0.05, 13))));
    B::put16(m, uint16_t(signedAngle1e4(swing(t, 0.02, 0.04, 7))));
    B::put16(m, uint16_t(signedAngle1e4(swing(t, -0.1, 0.12, 5))));
    B::put8(m, 0xFF);
    b.message(127257, m, source, 3);
}

void rateOfTurn127251(B &b, double t, uint8_t source)
{
    QByteArray m = payload({0xFF});
    B::put32(m, uint32_t(int32_t(std::lround(swing(t, 0, 80000, 50)))));
    B::put16(m, 0xFFFF);
    B::put8(m, 0xFF);
    b.message(127251, m, source);
}

void cogSog129026(B &b, double t, uint8_t source)
{
    QByteArray m = payload({0xFF, 0xFC});
    B::put16(m, angle1e4(swing(t, 0.8, 0.15, 97) + 0.05));
    B::put16(m, uint16_t(std::lround(swing(t, 250, 40, 300))));
    B::put16(m, 0xFFFF);
    b.message(129026, m, source, 2);
}

void wind130306(B &b, double t, uint8_t source, uint8_t reference)
{
    QByteArray m = payload({0xFF});
    B::put16(m, uint16_t(std::lround(swing(t, 800, 250, 31))));
    B::put16(m, angle1e4(swing(t, 0.9, 0.3, 41)));
    B::put8(m, reference);
    B::put16(m, 0xFFFF);
    b.message(130306, m, source, 2);
}

// The instruments of every tick; `stepMs` apart.
void tenHertz(B &b, double t, double lat, double lon, int stepMs)
{
    heading127250(b.advance(stepMs), t, Compass, 0);
    attitude127257(b.advance(stepMs), t, Compass);
    b.advance(stepMs).message(129025, B::position129025(lat, lon), Gps, 2);
    cogSog129026(b.advance(stepMs), t, Gps);
    wind130306(b.advance(stepMs), t, WindSensor, WindApparent);

    for (uint8_t engine = 0; engine < 2; ++engine) {
        QByteArray m = payload({engine});
        B::put16(m, uint16_t(std::lround(swing(t, 8000 + 400 * engine, 300, 23))));
        B::put16(m, uint16_t(std::lround(swing(t, 1200, 100, 60))));
        B::put8(m, 0x7F);
        B::put16(m, 0xFFFF);
        b.advance(stepMs).message(127488, m, Engine, 2);
    }
}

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

void oneHertz(B &b, double t, double lat, double lon, qint64 second, bool systemTime)
{
    if (systemTime)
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

    rateOfTurn127251(b.advance(2), t, Compass);

    m = payload({0xFF});
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1450, 50, 3600))));  // water
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1900, 300, 7200)))); // air
    B::put16(m, uint16_t(std::lround(swing(t, 1013, 4, 7200))));                        // hPa
    B::put8(m, 0xFF);
    b.advance(2).message(130310, m, Monitor);

    // Inside, engine room, fridge and freezer in turn; the exhaust every second.
    static const uint8_t sources[] = {2, 3, 7, 13};
    m = payload({0xFF, 0x00, sources[second % 4]});
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 2100, 200, 3600))));
    B::put16(m, 0xFFFF);
    B::put8(m, 0xFF);
    b.advance(2).message(130312, m, Monitor);
    m = payload({0xFF, uint8_t(second % 2), 14});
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

// --- the dense traffic of the real captures -----------------------------------

// Messages of the fast sensors in one tick, from the first source.
constexpr int FastRepeats = 3;
constexpr int DenseStepMs = 2;
constexpr int SparseStepMs = 4;
// Ticks that carry the dense traffic's once-a-second messages.
constexpr int DenseSecondTicks[] = {3, 7};
// The second GPS antenna sits a little aft.
constexpr double Gps2Offset = -2e-6;

void proprietary(B &b, uint32_t pgn, uint8_t source, uint8_t counter)
{
    b.message(pgn, payload({0x3F, 0x9F, counter, 0x00, 0x00, 0x00, 0xFF, 0xFF}), source, 7);
}

// Everything beside tenHertz that a busy network sends every tick: the
// heading, rate of turn and attitude sensors several times and from two
// sources, two GPS, two wind sensors, temperatures, tanks, engines,
// batteries, and proprietary, switch and network messages nobody decodes.
void denseTick(B &b, double t, double lat, double lon, qint64 tickCount)
{
    const double tickSeconds = 1.0 / TicksPerSecond;
    auto at = [&](int i) { return t + tickSeconds * i / FastRepeats; };
    for (int i = 1; i < FastRepeats; ++i)
        heading127250(b.advance(DenseStepMs), at(i), Compass, 0);
    heading127250(b.advance(DenseStepMs), t, Compass2, 0.004);
    for (int i = 0; i < FastRepeats; ++i)
        rateOfTurn127251(b.advance(DenseStepMs), at(i), Compass);
    rateOfTurn127251(b.advance(DenseStepMs), t, Compass2);
    for (int i = 1; i < FastRepeats; ++i)
        attitude127257(b.advance(DenseStepMs), at(i), Compass);
    attitude127257(b.advance(DenseStepMs), t, Compass2);
    for (int i = 0; i < FastRepeats; ++i)
        proprietary(b.advance(DenseStepMs), 65280, Compass, uint8_t(tickCount * FastRepeats + i));

    const double half = t + tickSeconds / 2;
    b.advance(DenseStepMs).message(129025, B::position129025(lat, lon + DegreesPerSecond / 20), Gps, 2);
    b.advance(DenseStepMs).message(129025, B::position129025(lat + Gps2Offset, lon + Gps2Offset), Gps2, 2);
    cogSog129026(b.advance(DenseStepMs), half, Gps);
    cogSog129026(b.advance(DenseStepMs), t, Gps2);
    wind130306(b.advance(DenseStepMs), half, WindSensor2, WindApparent);

    // Outside air, water, cabin and heating; inside, engine room, fridge and freezer.
    static const uint8_t outsideSources[] = {0, 1, 4, 8};
    static const uint8_t insideSources[] = {2, 3, 7, 13};
    for (const uint8_t *sources : {outsideSources, insideSources}) {
        QByteArray m = payload({0xFF, 0x00, sources[tickCount % 4]});
        B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1800, 300, 3600))));
        B::put16(m, 0xFFFF);
        B::put8(m, 0xFF);
        b.advance(DenseStepMs).message(130312, m, Monitor);
    }

    proprietary(b.advance(DenseStepMs), 65284, Proprietary[2], uint8_t(tickCount));
    QByteArray m = payload({0xFF, 0xF1});
    B::put16(m, B::daysOf(b.clockMs()));
    B::put16(m, uint16_t(signedAngle1e4(-0.02)));  // magnetic variation
    B::put16(m, 0xFFFF);
    b.advance(DenseStepMs).message(127258, m, Gps);

    // Address claims: eight devices in turn, each with its NAME.
    m = payload({});
    B::put32(m, uint32_t(0x00200000 + tickCount % 8));
    B::put32(m, 0xC0508200);
    b.advance(DenseStepMs).message(60928, m, uint8_t(tickCount % 8 + 1), 6);
    proprietary(b.advance(DenseStepMs), uint32_t(65025 + tickCount % 3), Proprietary[tickCount % 2],
                uint8_t(tickCount));
    m = payload({uint8_t(tickCount % 4), 0x55, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00});
    b.advance(DenseStepMs).message(127501, m, SwitchPanel);

    static const uint8_t fluids[] = {0x00, 0x01, 0x10, 0x11, 0x50, 0x51};
    m = payload({fluids[tickCount % 6]});
    B::put16(m, uint16_t(std::lround(swing(t, 15000, 5000, 20000))));
    B::put32(m, 4000);
    B::put8(m, 0xFF);
    b.advance(DenseStepMs).message(127505, m, BatteryMonitor);

    m = payload({0xFF});
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1450, 50, 3600))));
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1900, 300, 7200))));
    B::put16(m, uint16_t(std::lround(swing(t, 1013, 4, 7200))));
    B::put8(m, 0xFF);
    b.advance(DenseStepMs).message(130310, m, Proprietary[3]);

    engineDynamic(b.advance(DenseStepMs), t, uint8_t(tickCount % 2));

    m = payload({uint8_t(tickCount % 2)});
    B::put16(m, uint16_t(std::lround(swing(t, 1270, 40, 1800))));
    B::put16(m, 0x7FFF);
    B::put16(m, 0xFFFF);
    B::put8(m, 0xFF);
    b.advance(DenseStepMs).message(127508, m, BatteryMonitor);
}

// Once a second, in halves: received true wind, more environment data, and
// the fast packets nobody decodes (group functions, battery details,
// satellites in view).
void denseSecond(B &b, double t, qint64 second, int half)
{
    wind130306(b.advance(DenseStepMs), t, WindProcessor, half == 0 ? WindTrueNorth : WindTrueBoat);

    QByteArray m = payload({0xFF, 0x41});
    B::put16(m, uint16_t(std::lround(CentiKelvinAtZero + swing(t, 1900, 300, 7200))));
    B::put16(m, uint16_t(std::lround(swing(t, 17500, 2500, 5000))));  // humidity, 0.004 %
    B::put16(m, uint16_t(std::lround(swing(t, 1013, 4, 7200))));
    b.advance(DenseStepMs).message(130311, m, WindSensor);

    m = payload({0xFF, 0x00, 0x00});
    B::put32(m, uint32_t(std::lround(swing(t, 1013250, 3000, 7200))));
    B::put8(m, 0xFF);
    b.advance(DenseStepMs).message(130314, m, Proprietary[3]);

    for (int i = 0; i < 2; ++i) {
        m = payload({0x02, 0x07, 0x0D, 0x01, 0x01, 0x01, 0x00});
        B::put16(m, uint16_t(60928 + i));
        B::put32(m, uint32_t(second));
        b.advance(DenseStepMs).message(126208, m, Proprietary[i], 3, Pilot);

        m = payload({uint8_t(half * 2 + i), 0x00, 0x00, uint8_t(80 + i)});
        B::put16(m, 0xFFFF);
        B::put16(m, uint16_t(std::lround(swing(t, 1270, 40, 1800))));
        B::put16(m, 0xFFFF);
        B::put8(m, 0xFF);
        b.advance(DenseStepMs).message(127506, m, BatteryMonitor, 6);
    }

    // Satellites in view: twelve of them, 147 bytes.
    m = payload({uint8_t(second), 0xFD, 12});
    for (uint8_t sat = 1; sat <= 12; ++sat) {
        B::put8(m, sat);
        B::put16(m, uint16_t(signedAngle1e4(0.1 * sat)));
        B::put16(m, angle1e4(0.5 * sat + t / 3600));
        B::put32(m, uint32_t(3000 + 100 * sat));
        B::put16(m, 0x7FFF);
        B::put8(m, 0xF2);
    }
    b.advance(DenseStepMs).message(129540, m, Gps2, 6);
}

void aisTraffic(B &b, qint64 second, double lat, double lon, int targets)
{
    for (int slot = 0; slot < targets; ++slot) {
        const bool classB = slot % 3 == 2;
        const int period = classB ? 30 : 10;
        if ((second + slot) % period != 0)
            continue;
        const qint64 visit = (second + slot * (AisVisitSeconds / targets)) / AisVisitSeconds;
        const uint32_t mmsi = FirstMmsi + uint32_t(visit * targets + slot);
        const double t = double(second);
        const double dLat = 0.02 * std::sin(slot + t / 2000);
        const double dLon = 0.03 * std::cos(slot + t / 2500);
        if (classB)
            b.message(129039, B::aisClassBPosition129039(mmsi, lat + dLat, lon + dLon, 1.0, 3.0), AisReceiver, 4);
        else
            b.message(129038, B::aisClassAPosition129038(mmsi, lat + dLat, lon + dLon, 2.0, 5.0), AisReceiver, 4);
        b.advance(2);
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
// Moves what the builder holds into the file, less the last `cut` bytes.
bool drain(B &b, QSaveFile &out, qint64 &written, int cut = 0)
{
    QByteArray chunk = b.takeBytes();
    chunk.chop(cut);
    written += chunk.size();
    return out.write(chunk) == chunk.size();
}
} // namespace

bool writeVoyage(const QString &path, const Voyage &voyage)
{
    if ((voyage.bytes <= 0 && voyage.seconds <= 0) || voyage.aisTargets <= 0)
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const bool dense = voyage.density == VoyageDensity::Dense;
    const auto more = [&voyage](qint64 written, qint64 second) {
        return (voyage.bytes <= 0 || written < voyage.bytes) && (voyage.seconds <= 0 || second < voyage.seconds);
    };
    B b;
    b.start(voyage.start);
    qint64 written = 0;
    for (qint64 second = 0; more(written + b.size(), second); ++second) {
        if (second % SecondsBetweenPauses == SecondsBetweenPauses - 1)
            b.advance(PauseMs);
        const qint64 secondStart = b.clockMs();
        const double t = double(voyage.sailedSeconds + second);
        const double lat = StartLat + DegreesPerSecond * t;
        const double lon = StartLon + DegreesPerSecond * t;
        for (int tick = 0; tick < TicksPerSecond; ++tick) {
            const double tickTime = t + tick / double(TicksPerSecond);
            const double tickLat = lat + DegreesPerSecond * tick / TicksPerSecond;
            tenHertz(b, tickTime, tickLat, lon, dense ? DenseStepMs : SparseStepMs);
            if (dense)
                denseTick(b, tickTime, tickLat, lon, second * TicksPerSecond + tick);
            if (tick == 0)
                oneHertz(b, t, lat, lon, second, voyage.systemTime);
            else if (tick == TicksPerSecond / 2)
                aisTraffic(b, voyage.sailedSeconds + second, lat, lon, voyage.aisTargets);
            if (dense && (tick == DenseSecondTicks[0] || tick == DenseSecondTicks[1]))
                denseSecond(b, t, second, tick == DenseSecondTicks[0] ? 0 : 1);
            // A tick's messages take less than its 100 ms; only the dense
            // first tick, with the once-a-second messages, runs a little
            // into the next one.
            b.advance(std::max<qint64>(0, secondStart + (tick + 1) * TickMs - b.clockMs()));
        }
        if (b.size() >= ChunkBytes && !drain(b, out, written))
            return false;
    }
    if (voyage.endRecord)
        b.finish();
    return drain(b, out, written, voyage.endRecord ? 0 : voyage.cutBytes) && out.commit();
}
