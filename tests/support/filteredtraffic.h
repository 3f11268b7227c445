#pragma once
// Recordings and a record filter for the tests of what a filter does to the
// times of the messages it keeps: headings (127250) and system times
// (126992) pass it, wind (130306) and every service record do not.

#include "datbuilder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace filteredtraffic {

// "filters.ini" keeping the headings and the system times only.
extern const char HeadingsAndTimes[];

// A heading that tells the messages apart.
QByteArray heading(int k);

// 50 minutes and 6 seconds from `startMs`: a heading and a system time every
// ten minutes, with wind every second between them or nothing (minute gap
// records then carry the time); a wind message ends it.
DatBuilder pairsEveryTenMinutes(qint64 startMs, bool windBetween);

// A system time, then `count` messages `stepMs` apart, headings and wind in
// turn: the filter drops every other message.
DatBuilder everyOtherMessage(qint64 startMs, qint64 stepMs, int count);

// The messages that a reader of the file hands out through the filter of
// `filtersIni`, as "identifier data time" lines; with `keptOnly` only the
// headings and system times.
QStringList messageLines(const QString &path, const QString &filtersIni, bool keptOnly);

} // namespace filteredtraffic
