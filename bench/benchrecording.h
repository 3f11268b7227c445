#pragma once
// A large recording for the conversion benchmarks, made by the test kit's
// DatBuilder: a boat under way with its instruments and AIS traffic that
// comes and goes, so that every quantity of a track point is decoded.
//
// Dense (the default) follows the density of the real captures in
// ../shared/data: about 400 records a second, the heading, rate of turn and
// attitude sensors at up to 30 Hz and from two sources, two GPS and two wind
// sensors, and about a quarter of the records proprietary, switch, network
// and other messages the converter does not decode (the captures hold 320
// and 650 records a second, 15 % and 28 % of them not decoded). Sparse is
// the first benchmark's recording, about 90 records a second, every one of
// them decoded but the ISO request.

#include <QString>
#include <QtGlobal>

enum class BenchDensity { Dense, Sparse };

// Writes at least `bytes` of recording to `path`; false when a write failed.
bool writeBenchRecording(const QString &path, qint64 bytes, BenchDensity density = BenchDensity::Dense);
