#pragma once
// A large recording for the conversion benchmarks, made by the test kit's
// DatBuilder: a boat under way with its instruments at the rates a real
// network sends them (about 80 records a second), so that every quantity of
// a track point is decoded, and AIS traffic that comes and goes.

#include <QString>
#include <QtGlobal>

// Writes at least `bytes` of recording to `path`; false when a write failed.
bool writeBenchRecording(const QString &path, qint64 bytes);
