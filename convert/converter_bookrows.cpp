// Log book rows and page totals: one record row filled from the reader's
// current point, blank rows, and the summary macros of a finished page.

#include "converter.h"

#include "bookmacros.h"
#include "bookvalues.h"
#include "cformat.h"
#include "geo.h"
#include "logreader.h"
#include "optionmask.h"
#include "platformtime.h"
#include "statrecord.h"

#include <QLocale>

namespace {
// Marks a page value as not yet known; isNone tests for exactly this value, and the page state
// starts from it after each reset.
constexpr double None = -1;
constexpr int SecondsPerMinute = 60;
constexpr int MinutesPerHour = 60;
constexpr double MetresPerNauticalMile = 1852;
constexpr double MetresPerKilometre = 1000;
constexpr double SecondsPerHour = 3600;
constexpr int Engine1 = 0;
constexpr int Sunday = 7;  // QLocale's day numbers run Monday 1 to Sunday 7

QString number(const char *format, double value)
{
    return QString::fromLatin1(formatText(format, value));
}

QString integer(const char *format, int value)
{
    return QString::fromLatin1(formatText(format, value));
}

QString clockText(const std::tm &t)
{
    return QString::fromLatin1(formatText("%02i:%02i", t.tm_hour, t.tm_min));
}

// The calendar reading of zone-shifted seconds; all zero when the C library
// cannot break them down.
std::tm zoneParts(qint64 zoneSeconds)
{
    // Cleared again on failure, so the caller gets all-zero fields whatever the failed call left
    // in parts.
    std::tm parts{};
    if (!utcBrokenDown(zoneSeconds, &parts))
        parts = std::tm{};
    return parts;
}

bool isNone(double value)
{
    return value == None;
}

// What a row macro without a value receives.
QString blank()
{
    return QStringLiteral(" ");
}

// Tank level at the page's last row: litres with a capacity, else percent.
QString tankText(double level, int capacity)
{
    // A level of None, or any other negative level, gives empty text for the tank macro.
    if (level < 0)
        return QString();
    // Without a known capacity (-1 or 0) the level stays a percent, e.g. 50 gives "50%".
    if (capacity < 1)
        return number("%.0f%%", level);
    // The level is taken as a percent of the capacity, e.g. 50 with a capacity of 80 gives "40L".
    return number("%.0fL", level * capacity / 100);
}

} // namespace

qint64 Converter::zoneSeconds(qint64 utcSeconds) const
{
    // The offset is in minutes, e.g. timezoneMin 120 adds 7200 seconds; every calendar value on a
    // page is read from these shifted seconds.
    return utcSeconds + qint64(timezoneMin) * SecondsPerMinute;
}

qint64 Converter::zoneSeconds(const QDateTime &time) const
{
    return zoneSeconds(time.toSecsSinceEpoch());
}

void Converter::resetLogBookPages()
{
    // Every page is filled from this template with macroSets rows, and finishPage resets the page
    // back to it.
    pageTemplate = PageTemplate(templateBody, macroSets);
    pageNumber = 1;
    pageStartTime = 0;
    lastRowTime.clear();
    // None lets the first filled row set the run start; later, the page totals move it on.
    runStartLat = runStartLon = None;
    lastLat = lastLon = 0;
    cruiseRun = 0;
    logStart = None;
    logLast = 0;
    pageBattery1 = pageBattery2 = None;
    freshLevel1 = freshLevel2 = fuelLevel1 = fuelLevel2 = None;
    freshCapacity1 = freshCapacity2 = fuelCapacity1 = fuelCapacity2 = -1;
    // A value of -1 means no engine reading yet; haveMotorhoursForThisPage and setPageTotals both
    // test for it.
    motorMinutes = -1;
    motorTime = 0;
    dayStartMotorMinutes = -1;
}

void Converter::sv(int row, const char *name, const QString &value, BookPage *page)
{
    const int macro = rowMacroIndex(name);
    // An unknown macro name, or a row outside 0 to MaxMacroSets - 1, is passed over without a
    // word.
    if (macro < 0 || row < 0 || row >= MaxMacroSets)
        return;
    page->fill(rowMacroKey(macro, row), value);
}

void Converter::svd1(int row, const char *name, double value, BookPage *page)
{
    sv(row, name, number("%.1f", value), page);
}

void Converter::svd0(int row, const char *name, double value, BookPage *page)
{
    sv(row, name, number("%.0f", value), page);
}

void Converter::sv02i(int row, const char *name, int value, BookPage *page)
{
    sv(row, name, integer("%02i", value), page);
}

void Converter::sv03i(int row, const char *name, int value, BookPage *page)
{
    sv(row, name, integer("%03i", value), page);
}

bool Converter::replace(int row, BookPage *page, const LogReader *reader, const QDateTime &time, int pendingCount,
                        const unsigned int *pendingFiles, const unsigned short *pendingInfos)
{
    const LogReader &r = *reader;
    const qint64 s = zoneSeconds(time);
    const std::tm t = zoneParts(s);
    // Row 0 opens a page, so the header and pageStartTime come from the first row's time.
    if (row == 0)
        fillPageHeader(page, s, t);
    fillRowTime(row, page, t);
    // This must follow the header, because the page-start check for motor hours compares the
    // reading with the pageStartTime set just above.
    fillEngineHours(row, page, r);
    takePageValues(r);
    fillPosition(row, page, r);
    fillRowValues(row, page, r);
    fillAudioNotes(row, page, r, pendingCount, pendingFiles, pendingInfos);
    // Always true; a failure to fill any macro does not reach the caller.
    return true;
}

void Converter::fillPageHeader(BookPage *page, qint64 startSeconds, const std::tm &t)
{
    pageStartTime = startSeconds;
    // tm_wday counts Sunday as 0 while QLocale counts it as 7; Monday to Saturday agree in both,
    // as 1 to 6.
    const int weekday = t.tm_wday == 0 ? Sunday : t.tm_wday;
    page->fill(pageMacroKey(MacroXDOFWEEK), QLocale().dayName(weekday, QLocale::LongFormat));
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    page->fill(pageMacroKey(MacroXDATE),
               QString::fromLatin1(formatText("%04i-%02i-%02i", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday)));
    page->fill(pageMacroKey(MacroXTIMEZONE), timezoneText(timezoneMin));
    // Every page number in text order; a page text that begins with the
    // macro gets none (the search takes only matches after the start).
    const int key = pageMacroKey(MacroXXPN);
    // A filled slot is no longer open, so firstOpenSlot moves on to the next one. pageNumber
    // carries over from page to page, so with two slots per page the second page is numbered 3 and
    // 4.
    for (int slot = page->firstOpenSlot(key); slot >= 0 && page->layout()->slotOffset(slot) > 0;
         slot = page->firstOpenSlot(key))
        page->fillSlot(slot, QString::number(pageNumber++));
}

void Converter::fillRowTime(int row, BookPage *page, const std::tm &t)
{
    sv02i(row, "H", t.tm_hour, page);
    sv02i(row, "M", t.tm_min, page);
    // Kept for the XRT page total, which shows the time of the page's last filled row, e.g.
    // "14:05".
    lastRowTime = clockText(t);
}

void Converter::fillEngineHours(int row, BookPage *page, const LogReader &r)
{
    // A filled macro is no tag any more, so the first value written on a
    // page stays.
    if (row != 0 && haveMotorhoursForThisPage()) {
        // Whole hours by integer division, e.g. 125 minutes gives "2".
        page->fill(pageMacroKey(MacroEMH), QString::number(motorMinutes / MinutesPerHour));
        page->fill(pageMacroKey(MacroETM), clockText(zoneParts(motorTime)));
    } else if (r.engineHoursValid[Engine1]) {
        const int minutes = int(r.engineHours[Engine1][StatMin]);
        const qint64 at = zoneSeconds(qint64(r.engineHoursTime[Engine1]));
        page->fill(pageMacroKey(MacroEMH), QString::number(minutes / MinutesPerHour));
        page->fill(pageMacroKey(MacroETM), clockText(zoneParts(at)));
        motorMinutes = minutes;
        motorTime = at;
    }
    // The first reading known in a run becomes the day's start when collectWindow did not set one
    // in range.
    if (dayStartMotorMinutes == -1 && motorMinutes != -1)
        dayStartMotorMinutes = motorMinutes;
}

void Converter::takePageValues(const LogReader &r)
{
    // What the page totals take from the page's last row.
    pageBattery1 = r.battery1Valid ? r.battery1[StatMedian] : None;
    pageBattery2 = r.battery2Valid ? r.battery2[StatMedian] : None;
    const auto tank = [&r](int index, double *level, int *capacity) {
        *level = r.tankLevelValid[index] ? r.tankLevel[index][StatAtPoint] : None;
        *capacity = r.tankLevelValid[index] ? r.tankCapacity[index] : -1;
    };
    tank(TankFuel1, &fuelLevel1, &fuelCapacity1);
    tank(TankFuel2, &fuelLevel2, &fuelCapacity2);
    tank(TankWater1, &freshLevel1, &freshCapacity1);
    tank(TankWater2, &freshLevel2, &freshCapacity2);
}

void Converter::fillPosition(int row, BookPage *page, const LogReader &r)
{
    // Without hemisphere.
    if (isNone(runStartLat))
        runStartLat = r.lat;
    if (isNone(runStartLon))
        runStartLon = r.lon;
    lastLat = r.lat;
    lastLon = r.lon;
    const DegreesMinutes latitude = splitDegrees(r.lat);
    const DegreesMinutes longitude = splitDegrees(r.lon);
    // Latitude degrees take two digits and longitude degrees three; the minutes and thousandths
    // are laid out alike for both.
    sv02i(row, "X", latitude.degrees, page);
    sv02i(row, "Y", latitude.minutes, page);
    sv03i(row, "YK", latitude.thousandths, page);
    sv03i(row, "W", longitude.degrees, page);
    sv02i(row, "Z", longitude.minutes, page);
    sv03i(row, "ZK", longitude.thousandths, page);
}

void Converter::fillRowValues(int row, BookPage *page, const LogReader &r)
{
    const bool knots = optionBits & OptKnots;
    const auto speed = [knots](double metresPerSecond) {
        // Converts metres per second to knots, e.g. 5 m/s becomes about 9.7.
        return knots ? metresPerSecond * SecondsPerHour / MetresPerNauticalMile : metresPerSecond;
    };
    const auto put = [&](const char *name, bool valid, const char *format, double value) {
        // An invalid value gets a single space, while blank rows from setempty get an empty
        // string.
        sv(row, name, valid ? number(format, value) : blank(), page);
    };
    put("XHP", r.atmPressureValid, "%.0f", r.atmPressure[StatAtPoint]);
    put("XHI", r.humidityInsideValid, "%.0f", r.humidityInside[StatAtPoint]);
    put("XHO", r.humidityOutsideValid, "%.0f", r.humidityOutside[StatAtPoint]);
    put("XHG", r.headingValid, "%.0f", r.heading[StatMedian]);
    put("XCOG", r.cogValid, "%.0f", r.cog[StatMedian]);
    put("XSOG", r.sogValid, "%.1f", speed(r.sog[StatMedian]));
    put("XSTW", r.stwValid, "%.1f", speed(r.stw[StatMedian]));
    if (r.logValid) {
        double log = r.logTotal[StatAtPoint];
        if (!(optionBits & OptNauticalMiles))
            log = log * MetresPerNauticalMile / MetresPerKilometre;
        put("XLOG", true, "%.0f", log);
        logLast = log;
        if (isNone(logStart))
            logStart = log;
    } else {
        put("XLOG", false, "", 0);
    }
    put("XRPM", r.engineRpmValid[Engine1], "%.0f", r.engineRpm[Engine1][StatMedian]);
    put("XWS", r.trueWindValid, "%.1f", speed(r.tws[StatMedian]));
    put("XWD", r.trueWindValid, "%.0f", r.twd[StatMedian]);
    put("XWT", r.twaValid, "%.0f", r.twa[StatMedian]);
    put("XWA", r.apparentWindValid, "%.0f", r.awa[StatMedian]);
    put("XWK", r.apparentWindValid, "%.0f", r.aws[StatMedian]);
}

void Converter::fillAudioNotes(int row, BookPage *page, const LogReader &r, int pendingCount,
                               const unsigned int *pendingFiles, const unsigned short *pendingInfos)
{
    const AudioNotes notes = rowAudioNotes(pendingCount, pendingFiles, pendingInfos, r.audioCount, r.audioFile,
                                           r.audioInfo);
    // The first note goes into XAUF; XAUL is filled only when there are at least two notes.
    sv(row, "XAUF", notes.count > 0 ? audioNoteText(notes.firstFile, notes.firstInfo) : blank(), page);
    sv(row, "XAUL", notes.count > 1 ? audioNoteText(notes.lastFile, notes.lastInfo) : blank(), page);
}

void Converter::setempty(int row, BookPage *page)
{
    // Every row macro gets empty text; names the template lacks are passed over by sv.
    for (const MacroInfo &macro : rowMacros)
        sv(row, macro.name, QString(), page);
}

void Converter::setPageTotals(BookPage *page)
{
    const auto fill = [page](PageMacro macro, const QString &text) { page->fill(pageMacroKey(macro), text); };
    const auto volts = [](double v) { return isNone(v) ? QString() : number("%.1f", v); };

    fill(MacroXRT, lastRowTime);
    fill(MacroXBAT1, volts(pageBattery1));
    fill(MacroXBAT2, volts(pageBattery2));

    // TMH and DMH are filled first when a reading exists. The loop below then empties only those
    // of the four that are still open tags, e.g. DMH for 600 - 480 gives hoursMinutesText(120).
    if (motorMinutes != -1) {
        fill(MacroTMH, QString::number(motorMinutes / MinutesPerHour));
        fill(MacroDMH, hoursMinutesText(motorMinutes - dayStartMotorMinutes));
    }
    for (PageMacro macro : {MacroEMH, MacroETM, MacroTMH, MacroDMH})
        fill(macro, QString());

    fill(MacroTWF1, tankText(freshLevel1, freshCapacity1));
    fill(MacroTWF2, tankText(freshLevel2, freshCapacity2));
    const bool fuel1 = fuelLevel1 >= 0;
    const bool fuel2 = fuelLevel2 >= 0;
    if (fuel1 && fuel2) {
        // With either capacity unknown, both levels are shown as percents, e.g. "40%+55%".
        if (fuelCapacity1 < 1 || fuelCapacity2 < 1)
            fill(MacroTFUE, QString::fromLatin1(formatText("%.0f%%+%.0f%%", fuelLevel1, fuelLevel2)));
        else
            fill(MacroTFUE, number("%.0fL", (fuelLevel1 * fuelCapacity1 + fuelLevel2 * fuelCapacity2) / 100));
    } else if (fuel1) {
        fill(MacroTFUE, tankText(fuelLevel1, fuelCapacity1));
    } else {
        fill(MacroTFUE, tankText(fuelLevel2, fuelCapacity2));  // empty without either
    }

    if (isNone(logStart)) {
        fill(MacroXDLOG, QString());
    } else {
        // The distance by log on this page, e.g. 131.9 - 120.4 gives "11.5"; the start then moves
        // on so the next page counts from here.
        fill(MacroXDLOG, number("%.1f", logLast - logStart));
        logStart = logLast;
    }

    if (isNone(runStartLat) || isNone(runStartLon)) {
        fill(MacroXDRUN, QString());
        fill(MacroXCRUN, QString());
    } else {
        // The result is treated as kilometres. It measures only from the page's start position to
        // its last position, not along the rows in between.
        double run = CalculationByDistance(runStartLat, runStartLon, lastLat, lastLon);
        if (optionBits & OptNauticalMiles)
            run = run * MetresPerKilometre / MetresPerNauticalMile;
        fill(MacroXDRUN, number("%.1f", run));
        runStartLat = lastLat;
        runStartLon = lastLon;
        // The cruise total adds up over all pages and is cleared only by resetLogBookPages.
        cruiseRun += run;
        fill(MacroXCRUN, number("%.1f", cruiseRun));
    }
}

bool Converter::haveMotorhoursForThisPage()
{
    if (motorMinutes == -1)
        return false;
    const std::tm reading = zoneParts(motorTime);
    const std::tm start = zoneParts(pageStartTime);
    // Both times are shifted seconds. The reading must fall on the page's calendar day at or after
    // its start minute, e.g. with a page start of 08:30, a reading at 08:45 counts and one at
    // 08:10 does not.
    if (reading.tm_year != start.tm_year || reading.tm_mon != start.tm_mon || reading.tm_mday != start.tm_mday)
        return false;
    if (start.tm_hour != reading.tm_hour)
        return start.tm_hour < reading.tm_hour;
    return start.tm_min <= reading.tm_min;
}
