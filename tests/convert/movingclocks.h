#pragma once
// Recordings whose time messages move the network's clock away from the
// recorder's, for the date range tests: five minutes from 2020-09-13
// 12:26:40.300 UTC on the recorder's clock, with an end record; each second
// a time message and a position, and a position half a second later.

#include "datbuilder.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace movingclocks {

constexpr qint64 Start = 1600000000300;
constexpr qint64 Minute = 60000;
constexpr int Seconds = 300;

enum class Clock {
    Jump, // 126992 every second, 5 minutes ahead of the recorder from 10 s on
    Dst,  // 129033 only, local offset +120 min, +180 min from 4 min on
};

inline QByteArray recording(Clock clock)
{
    DatBuilder b;
    b.start(Start);
    for (int s = 0; s < Seconds; ++s) {
        const qint64 now = b.clockMs();
        if (clock == Clock::Jump)
            b.message(126992, DatBuilder::systemTime126992(now + (s >= 10 ? 5 * Minute : 0)));
        else
            b.message(129033, DatBuilder::timeDate129033(now, int16_t(s >= 240 ? 180 : 120)));
        b.message(129025, DatBuilder::position129025(43.1, 5.9));
        b.advance(500).message(129025, DatBuilder::position129025(43.1, 5.9));
        b.advance(500);
    }
    b.finish();
    return b.bytes();
}

// A time of that day, UTC.
inline QDateTime at(int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2020, 9, 13), QTime(h, m, s, ms), Qt::UTC);
}

} // namespace movingclocks

Q_DECLARE_METATYPE(movingclocks::Clock)
