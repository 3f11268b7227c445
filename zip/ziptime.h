#pragma once
// File times and the MS-DOS date and time stamps of archive entries.

#include <QDateTime>
#include <QString>

#include <cstdint>

// The local time's present offset from UTC in seconds, positive east of
// Greenwich; 0 when the C library cannot break the present time down.
int zip_currentUtcOffset();

// The date-time whose date and time fields are stored as a file's stamp:
// its UTC time moved by today's offset, i.e. the local wall clock reading.
QDateTime zip_fromFileTimestamp(const QDateTime &time);

// Sets an existing file's modification time; an empty name is left alone
// (true), an invalid stamp or one outside 1970 to 2106 is refused (false).
bool zip_setFileTimestamp(const QString &fileName, const QDateTime &stamp);

struct ZipDosStamp {
    uint16_t time = 0;
    uint16_t date = 0;
};

// Packs the fields of a date-time; years outside 1980 to 2107 wrap modulo 128.
ZipDosStamp zip_toDosStamp(const QDateTime &fields);

// Reads a stamp back as a local date-time; impossible fields make it invalid.
QDateTime zip_fromDosStamp(uint16_t time, uint16_t date);
