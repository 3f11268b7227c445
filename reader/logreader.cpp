// LogReader: construction, the record filter and the texts shown for a file.

#include "logreader.h"

#include "dostime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>

namespace {
// Appended to the application directory path, hence the leading slash.
const char FiltersFileName[] = "/filters.ini";
const char FilterModeKey[] = "FILTER_MODE";
// Keys are numbered from 1, as in FILTER_1 with MASK_1, up to MaxFilterPairs.
const char FilterValueKey[] = "FILTER_";
const char FilterMaskKey[] = "MASK_";
const char AllowWord[] = "ALLOW";
const char BlockWord[] = "BLOCK";
const char TextContext[] = "QObject";
// The same layout that LastRecordTimeGmt writes with asprintf.
const char LastRecordTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// A filter key's text as an unsigned 32-bit hexadecimal number.
bool hexValue(const QString &text, uint32_t *value)
{
    bool ok = false;
    *value = text.trimmed().toUInt(&ok, 16);
    return ok;
}
} // namespace

LogReader::LogReader(uint64_t mask) : LogReader(mask, defaultFiltersPath())
{
}

LogReader::LogReader(uint64_t mask, const QString &filtersIni) : dataMask(mask)
{
    loadFilters(filtersIni);
}

LogReader::~LogReader()
{
    file.close();
}

QString LogReader::defaultFiltersPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String(FiltersFileName);
}

void LogReader::loadFilters(const QString &filtersIni)
{
    // Resetting first means a missing file or mode leaves the filter off with every pair {0, 0}.
    filterMode = FilterOff;
    filters.fill(FilterPair());
    const QSettings ini(filtersIni, QSettings::IniFormat);
    const QString mode = ini.value(QLatin1String(FilterModeKey), QString()).toString();
    // A prefix match, so any mode text starting with ALLOW counts.
    const bool allow = mode.startsWith(QLatin1String(AllowWord));
    if (!allow && !mode.startsWith(QLatin1String(BlockWord)))
        return;
    int valid = 0;
    for (int n = 1; n <= MaxFilterPairs; ++n) {
        const QString number = QString::number(n);
        // Writes into the first free slot. If pairs 1 and 3 are valid and pair 2 is not, pair 2
        // lands in slot 1 and is overwritten there by pair 3.
        FilterPair &pair = filters[size_t(valid)];
        const bool converted =
            hexValue(ini.value(QLatin1String(FilterValueKey) + number, QString()).toString(), &pair.value)
            && hexValue(ini.value(QLatin1String(FilterMaskKey) + number, QString()).toString(), &pair.mask);
        // An invalid pair is overwritten by the next one.
        if (converted && pair.value != 0 && pair.mask != 0)
            ++valid;
    }
    // Ends the list and clears a refused last pair. The array has one slot more than
    // MaxFilterPairs, so this fits even when all of them are valid.
    filters[size_t(valid)] = FilterPair();
    // A mode with no valid pair stays FilterOff.
    if (valid > 0)
        filterMode = allow ? FilterAllow : FilterBlock;
}

bool LogReader::filterPasses(uint32_t id) const
{
    bool matched = false;
    for (const FilterPair &pair : filters) {
        if (pair.value == 0 && pair.mask == 0)
            break;
        // For example, value 0x100 with mask 0xF00 matches id 0x1A5, because (0x1A5 ^ 0x100) &
        // 0xF00 is 0.
        if (((id ^ pair.value) & pair.mask) == 0) {
            matched = true;
            break;
        }
    }
    // With the filter off, the first pair is {0, 0}, nothing matches, and every id passes.
    return filterMode == FilterAllow ? matched : !matched;
}

QString LogReader::GetFilterModeString() const
{
    switch (filterMode) {
    case FilterOff:
        return QStringLiteral("OFF");
    case FilterAllow:
        return QStringLiteral("ALLOW");
    case FilterBlock:
        return QStringLiteral("BLOCK");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

unsigned LogReader::GetFiltersNumber() const
{
    if (filterMode != FilterAllow && filterMode != FilterBlock)
        return 0;
    unsigned n = 0;
    // Counts up to the {0, 0} terminator.
    while (n < filters.size() && (filters[n].value != 0 || filters[n].mask != 0))
        ++n;
    return n;
}

QString LogReader::addFileName(const QString &text) const
{
    return text + QCoreApplication::translate(TextContext, ":\r\n\r\n") + fileName
           + QCoreApplication::translate(TextContext, "\r\n\r\n");
}

QString LogReader::ErrorMessage(int code) const
{
    const char *text;
    switch (code) {
    case HeaderNotOpen:
        // Marked for translation only; the text is translated at the return in the same context.
        text = QT_TRANSLATE_NOOP("QObject", "Unable to open the file");
        break;
    case HeaderTooSmall:
        text = QT_TRANSLATE_NOOP("QObject", "File is too small");
        break;
    case HeaderReadError:
        text = QT_TRANSLATE_NOOP("QObject", "File read error");
        break;
    case HeaderBadSignature:
        text = QT_TRANSLATE_NOOP("QObject", "Unsupported file format or file is corrupted");
        break;
    case HeaderVersion5:
        text = QT_TRANSLATE_NOOP("QObject", "This file have PLIX v5 format (only files in v4 format may be "
                                            "processed with PLIX Converter)");
        break;
    case ErrorTooShortForInterval:
        text = QT_TRANSLATE_NOOP("QObject", "File is corrupted or too small for selected interval between points");
        break;
    default:
        text = QT_TRANSLATE_NOOP("QObject", "Unknown error happens during processing of the file");
        break;
    }
    return addFileName(QCoreApplication::translate(TextContext, text));
}

QString LogReader::Duration() const
{
    // A duration of 0 minutes is shown as less than one rather than as 0.
    if (durationMin == 0)
        return QCoreApplication::translate(TextContext, "< 1 min");
    return QString::number(durationMin);
}

QString LogReader::LastRecordTimeGmt() const
{
    // An end time of 0 means it is unknown.
    if (endFatTime == 0)
        return QCoreApplication::translate(TextContext, "Unknown");
    const DosFields f = dosFields(endFatTime);
    return QString::asprintf("%04i-%02i-%02i %02i:%02i:%02i", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

QString LogReader::LastRecordTimeLocal() const
{
    if (endFatTime == 0)
        return LastRecordTimeGmt();
    // From the end time itself, not from its text read back: read as local
    // time, a UTC time whose digits fall into a local spring-forward gap is lost.
    int64_t seconds = 0;
    if (!dosToUnixSeconds(endFatTime, &seconds))
        return QString();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime().toString(QLatin1String(LastRecordTimeFormat));
}
