#pragma once
// A boat under way, composed by DatBuilder: its instruments and AIS traffic
// that comes and goes, so that every quantity of a track point is decoded.
// The conversion benchmarks write it large; the build writes the short
// sample recordings that travel with the program.
//
// Dense (the default) follows the density of the real captures in
// ../shared/data: about 400 records a second, the heading, rate of turn and
// attitude sensors at up to 30 Hz and from two sources, two GPS and two wind
// sensors, and about a quarter of the records proprietary, switch, network
// and other messages the converter does not decode (the captures hold 320
// and 650 records a second, 15 % and 28 % of them not decoded). Sparse is
// the first benchmark's recording, about 90 records a second, every one of
// them decoded but the ISO request.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

enum class VoyageDensity { Dense, Sparse };

struct Voyage {
    VoyageDensity density = VoyageDensity::Dense;
    QDateTime start = QDateTime(QDate(2021, 7, 1), QTime(6, 0), Qt::UTC);
    // Seconds sailed before the recording starts: the boat goes on from
    // where it then was.
    qint64 sailedSeconds = 0;
    // The recording ends at the first of the two that it reaches; 0 sets no
    // limit, and one of them must be set.
    qint64 bytes = 0;
    qint64 seconds = 0;
    // AIS targets in reach at a time, each for half an hour.
    int aisTargets = 12;
    // The GPS sends the system time (126992) with its position data; without
    // it, the recording's times come from the GNSS position data alone.
    bool systemTime = true;
    // With its end record, or cut short as when the card is pulled out while
    // recording: no end record, and the last record cut `cutBytes` short.
    bool endRecord = true;
    int cutBytes = 0;
};

// Writes the recording to `path`, whole or not at all; false when a write
// failed or the voyage has no limit.
bool writeVoyage(const QString &path, const Voyage &voyage);
