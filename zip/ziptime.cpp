#include "ziptime.h"

namespace {
constexpr int DosBaseYear = 1980;
constexpr int DosYearShift = 9;
constexpr int DosMonthShift = 5;
constexpr int DosHourShift = 11;
constexpr int DosMinuteShift = 5;
} // namespace

QDateTime zip_fromFileTimestamp(const QDateTime &time)
{
    return time.toUTC().addSecs(zip_currentUtcOffset());
}

ZipDosStamp zip_toDosStamp(const QDateTime &fields)
{
    const QDate d = fields.date();
    const QTime t = fields.time();
    ZipDosStamp s;
    // Unsigned arithmetic wraps a year before 1980 the same way as one after 2107.
    s.date = uint16_t((uint32_t(d.year() - DosBaseYear) << DosYearShift) + (uint32_t(d.month()) << DosMonthShift)
                      + uint32_t(d.day()));
    s.time = uint16_t((uint32_t(t.hour()) << DosHourShift) + (uint32_t(t.minute()) << DosMinuteShift)
                      + uint32_t(t.second() / 2));
    return s;
}

QDateTime zip_fromDosStamp(uint16_t time, uint16_t date)
{
    const QDate d(DosBaseYear + (date >> DosYearShift), (date >> DosMonthShift) & 0x0F, date & 0x1F);
    const QTime t(time >> DosHourShift, (time >> DosMinuteShift) & 0x3F, 2 * (time & 0x1F));
    // Qt would put an impossible time at midnight; the stamp stays invalid.
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t, Qt::LocalTime);
}
