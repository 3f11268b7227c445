#pragma once
// A long recording made of real traffic: the messages of a real capture
// (a recorder data file, e.g. ../shared/data/susteranna.DAT with its 78 AIS
// targets) repeated back to back, each repetition moved on in time by the
// capture's length and a second, with the dates and times inside the time
// messages (126992, 129029, 129033) moved with it. Everything else is the
// capture's bytes: its AIS targets, its instruments at their own rates and
// the messages nobody decodes, written by the test kit's DatBuilder.

#include <QString>
#include <QtGlobal>

// Writes at least `bytes` of recording to `path` from the capture at
// `capture`; false, with the reason in `error`, when the capture cannot be
// read or a write failed.
bool writeRealRecording(const QString &capture, const QString &path, qint64 bytes, QString &error);
