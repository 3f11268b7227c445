#include "ziptime.h"

#include "dostime.h"

namespace {
DosFields fieldsOf(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    DosFields f;
    f.year = d.year();
    f.month = d.month();
    f.day = d.day();
    f.hour = t.hour();
    f.minute = t.minute();
    f.second = t.second();
    return f;
}
} // namespace

QDateTime zip_fromFileTimestamp(const QDateTime &time)
{
    return time.toUTC().addSecs(zip_currentUtcOffset());
}

ZipDosStamp zip_toDosStamp(const QDateTime &fields)
{
    // No clamping: a year outside 1980 to 2107 is stored modulo 128 years,
    // which other tools read back the same way.
    const uint32_t packed = packDosDateTime(fieldsOf(fields));
    ZipDosStamp s;
    s.time = dosTimeHalf(packed);
    s.date = dosDateHalf(packed);
    return s;
}

QDateTime zip_fromDosStamp(uint16_t time, uint16_t date)
{
    const DosFields f = dosFields(dosDateTime(date, time));
    const QDate d(f.year, f.month, f.day);
    const QTime t(f.hour, f.minute, f.second);
    // Qt would put an impossible time at midnight; the stamp stays invalid.
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t, Qt::LocalTime);
}
