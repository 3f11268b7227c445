/*
 * Turns stored numbers into the text of log book fields: latitude and longitude split into integer
 * parts, a timezone offset, audio notes and durations, with the text formatted through formatText.
 * rowAudioNotes picks, from the notes collected before a row and those of the row's window, the
 * first and last notes and their count.
 */
#include "bookvalues.h"

#include "cformat.h"

#include <cmath>

namespace {
constexpr double ThousandthsPerDegree = 60000;
constexpr int ThousandthsPerMinute = 1000;
// Enough to lift a value stored a hair below its thousandth, far too little
// to move one that is really below it.
constexpr double RoundingGuard = 1e-6;
// No position reaches this; it keeps the count inside 64 bits.
constexpr double LargestDegrees = 1e6;

constexpr uint16_t AudioLengthMask = 0x7FFF;
constexpr uint16_t AudioFinished = 0x8000;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;
} // namespace

DegreesMinutes splitDegrees(double value)
{
    DegreesMinutes parts;
    const double magnitude = std::fabs(value);
    // NaN, infinities and magnitudes of 1e6 or more give all zeros.
    if (!(magnitude < LargestDegrees))
        return parts;
    // Example: 10.00005 is stored as 10.0000499..., and times 60000 gives 600002.99...; the guard
    // lifts it to 600003, so 10 degrees, 0 minutes, 3 thousandths.
    const int64_t t = int64_t(std::floor(magnitude * ThousandthsPerDegree + RoundingGuard));
    parts.degrees = int(t / int64_t(ThousandthsPerDegree));
    const int rest = int(t % int64_t(ThousandthsPerDegree));
    parts.minutes = rest / ThousandthsPerMinute;
    parts.thousandths = rest % ThousandthsPerMinute;
    return parts;
}

QString timezoneText(int minutes)
{
    QString text = QStringLiteral("GMT");
    if (minutes == 0)
        return text;
    // Example: -90 gives "GMT-01:30", while 120 gives "GMT+02" with no minutes part.
    const int magnitude = std::abs(minutes);
    text += QLatin1Char(minutes > 0 ? '+' : '-');
    text += QString::fromLatin1(formatText("%02d", magnitude / MinutesPerHour));
    if (magnitude % MinutesPerHour != 0)
        text += QString::fromLatin1(formatText(":%02d", magnitude % MinutesPerHour));
    return text;
}

QString audioNoteText(uint32_t file, uint16_t info)
{
    // The low 15 bits are seconds and the top bit marks a finished note: file 12 with info 0x8000
    // | 75 gives "00000012.WAV 01:15 F".
    const int seconds = info & AudioLengthMask;
    return QString::fromLatin1(formatText("%08i.WAV %02d:%02d%s", int(file), seconds / SecondsPerMinute,
                                          seconds % SecondsPerMinute, (info & AudioFinished) ? " F" : ""));
}

AudioNotes rowAudioNotes(int pendingCount, const uint32_t *pendingFiles, const uint16_t *pendingInfos,
                         int windowCount, const uint32_t *windowFiles, const uint16_t *windowInfos)
{
    pendingCount = std::max(pendingCount, 0);
    windowCount = std::max(windowCount, 0);
    int skip = 0;
    // Only the first pending note is compared, and only with the window's last note.
    if (pendingCount > 0 && windowCount > 0 && pendingFiles[0] == windowFiles[windowCount - 1])
        skip = 1;
    AudioNotes notes;
    // Example: 2 pending, 3 in the window and one skipped give 4.
    notes.count = pendingCount - skip + windowCount;
    if (notes.count == 0)
        return notes;
    // When every pending note is skipped, the window's first note is first; windowCount is above 0
    // then, since the count is not zero.
    if (pendingCount > skip) {
        notes.firstFile = pendingFiles[skip];
        notes.firstInfo = pendingInfos[skip];
    } else {
        notes.firstFile = windowFiles[0];
        notes.firstInfo = windowInfos[0];
    }
    if (windowCount > 0) {
        notes.lastFile = windowFiles[windowCount - 1];
        notes.lastInfo = windowInfos[windowCount - 1];
    } else {
        notes.lastFile = pendingFiles[pendingCount - 1];
        notes.lastInfo = pendingInfos[pendingCount - 1];
    }
    return notes;
}

QString hoursMinutesText(int minutes)
{
    if (minutes < 0)
        minutes = 0;
    return QString::fromLatin1(formatText("%02i:%02i", minutes / MinutesPerHour, minutes % MinutesPerHour));
}
