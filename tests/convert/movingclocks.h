#pragma once
// Recordings whose time messages move the network's clock away from the
// recorder's, for the date range tests: six minutes from 2020-09-13
// 12:26:40.300 UTC on the recorder's clock (or from just before midnight),
// each second a time message of the clock's kind and a position, a position
// half a second later, and speeds and wind that change every 100 ms, so that
// a window that moves by a few milliseconds holds other values; an audio
// note every 50 seconds.

#include "datbuilder.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cmath>

namespace movingclocks {

constexpr qint64 Start = 1600000000300;
constexpr qint64 Minute = 60000;
constexpr int Seconds = 360;

enum class Clock {
    Steady,    // 126992 keeps the recorder's pace
    Fast,      // 126992 runs ahead: 1.6 s over the recording
    Slow,      // 126992 falls behind: 0.8 s over the recording
    Jump,      // 126992 jumps 5 minutes ahead at 10 s (a time source that finds its fix)
    JumpBack,  // 126992 jumps 3 minutes back at 4 minutes
    TwoJumps,  // 126992 jumps 2 minutes ahead at 1 minute, 3 more at 4 minutes
    Dst,       // 129033 only, local offset +120 min, +180 min from 4 min on
    DstBack,   // 129033 only, local offset +180 min, +120 min from 4 min on
    Midnight,  // 126992, from 23:57:10.300 over midnight
    GnssOnly,  // 129029 alone tells the time
    NoEnd,     // as Fast, but cut short without an end record
};

inline QString clockName(Clock clock)
{
    static const char *const Names[] = {"steady",      "fast",      "slow",     "jump",      "jump back", "two jumps",
                                        "summer time", "winter time", "midnight", "GNSS only", "no end"};
    return QString::fromLatin1(Names[int(clock)]);
}

inline qint64 startOf(Clock clock)
{
    // 2020-09-13 23:57:10.300 UTC
    return clock == Clock::Midnight ? 1600041430300 : Start;
}

// What the network's clock tells `elapsed` ms into the recording, whose
// recorder clock reads `now`.
inline qint64 toldTime(Clock clock, qint64 now, qint64 elapsed)
{
    switch (clock) {
    case Clock::Fast:
    case Clock::NoEnd:
        return now + elapsed * 1600 / (Seconds * 1000);
    case Clock::Slow:
        return now - elapsed * 800 / (Seconds * 1000);
    case Clock::Jump:
        return now + (elapsed >= 10000 ? 5 * Minute : 0);
    case Clock::JumpBack:
        return now - (elapsed >= 4 * Minute ? 3 * Minute : 0);
    case Clock::TwoJumps:
        return now + (elapsed >= Minute ? 2 * Minute : 0) + (elapsed >= 4 * Minute ? 3 * Minute : 0);
    default:
        return now;
    }
}

// Speed through water and over ground, in 0.01 m/s.
inline QByteArray speeds(double metresPerSecond)
{
    QByteArray b;
    DatBuilder::put8(b, 0);
    DatBuilder::put16(b, uint16_t(std::lround(metresPerSecond * 100)));
    DatBuilder::put16(b, uint16_t(std::lround(metresPerSecond * 110)));
    return b;
}

// Apparent wind: speed in 0.01 m/s, angle in 0.0001 rad.
inline QByteArray wind(double metresPerSecond, double radians)
{
    QByteArray b;
    DatBuilder::put8(b, 0);
    DatBuilder::put16(b, uint16_t(std::lround(metresPerSecond * 100)));
    DatBuilder::put16(b, uint16_t(std::lround(radians * 10000)));
    DatBuilder::put8(b, 2);
    return b;
}

inline QByteArray recording(Clock clock)
{
    DatBuilder b;
    b.start(startOf(clock));
    const double lat = 43.1;
    const double lon = 5.9;
    for (int s = 0; s < Seconds; ++s) {
        const qint64 elapsed = b.clockMs() - b.startMs();
        const qint64 told = toldTime(clock, b.clockMs(), elapsed);
        const double east = s * 2e-5;
        switch (clock) {
        case Clock::Dst:
            b.message(129033, DatBuilder::timeDate129033(told, int16_t(s >= 240 ? 180 : 120)));
            break;
        case Clock::DstBack:
            b.message(129033, DatBuilder::timeDate129033(told, int16_t(s >= 240 ? 120 : 180)));
            break;
        case Clock::GnssOnly:
            b.message(129029, DatBuilder::gnssPosition129029(told, lat, lon + east));
            break;
        default:
            b.message(126992, DatBuilder::systemTime126992(told));
            break;
        }
        for (int tenth = 0; tenth < 10; ++tenth) {
            if (tenth == 0 || tenth == 5)
                b.message(129025, DatBuilder::position129025(lat + tenth * 1e-6, lon + east));
            const int step = s * 10 + tenth;
            b.message(128259, speeds(2 + (step * 37 % 101) / 50.0));
            if (tenth % 2 == 1)
                b.message(130306, wind(4 + (step * 13 % 71) / 20.0, (step * 7 % 60) / 10.0));
            // An audio note now and then, which a log book row names.
            if (tenth == 3 && s % 50 == 25)
                b.audioNoteNow(1, uint16_t(s), 30);
            b.advance(100);
        }
    }
    if (clock != Clock::NoEnd)
        b.finish();
    return b.bytes();
}

// A time of 2020-09-13, UTC.
inline QDateTime at(int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2020, 9, 13), QTime(h, m, s, ms), Qt::UTC);
}

} // namespace movingclocks

Q_DECLARE_METATYPE(movingclocks::Clock)
