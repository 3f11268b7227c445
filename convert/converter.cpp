#include "converter.h"

#include "optionmask.h"
#include "samefile.h"
#include "xmlwriter.h"

#include <QLocale>
#include <QMutexLocker>

namespace {
constexpr qint64 MsPerSecond = 1000;

// typeArg of the CSV types: which character separates decimals.
constexpr int DecimalFromLocale = 0;
constexpr int DecimalPoint = 1;
// columnSeparator: 0 asks for ";" between CSV columns.
constexpr int ColumnsBySemicolon = 0;

// The "no data" endings, by output type code.
struct NoDataText {
    const char *text;
    bool namesOutput;  // the output file's path follows
};
const NoDataText TrackNoData = {
    QT_TRANSLATE_NOOP("Converter", "No points was added to the vessel track and no AIS targets are processed. "
                                   "Output file contains no data and will be deleted:\r\n\r\n"),
    true};
const NoDataText LogBookNoData = {QT_TRANSLATE_NOOP("Converter", "No records was added to log book, output file will be deleted."),
                                  false};
const NoDataText RawNoData = {QT_TRANSLATE_NOOP("Converter", "No records was added to the output file. "
                                                             "Output file contains no data and will be deleted:\r\n\r\n"),
                              true};
const NoDataText *const NoDataTexts[] = {
    &TrackNoData,   // FileTypeGpx
    &TrackNoData,   // FileTypeCsv
    &LogBookNoData, // FileTypeLogBook
    &RawNoData,     // FileTypeOpenSkipper
    &RawNoData,     // FileTypeCanBoat
    &RawNoData,     // FileTypeCanLog
    &RawNoData,     // FileTypeDevices
};
constexpr int FileTypeCount = int(sizeof NoDataTexts / sizeof NoDataTexts[0]);

bool knownType(int type)
{
    return type >= 0 && type < FileTypeCount;
}
} // namespace

Converter::Converter() = default;

Converter::Converter(int type, const QDateTime &from, const QDateTime &to, const QString &outputFile,
                     const QStringList &files, int intervalSec, unsigned long long optionBits, int typeArg,
                     const QString &templateFile, int columnSeparator)
    : fileType(type),
      outputFile(outputFile),
      files(files),
      intervalMs(qint64(intervalSec) * MsPerSecond),
      optionBits(optionBits),
      rangeStart(from),
      rangeEnd(to)
{
    switch (type) {
    case FileTypeGpx:
        writerFormat = typeArg;
        break;
    case FileTypeCsv:
    case FileTypeDevices:
        writerFormat = FormatCsv;
        if (typeArg == DecimalFromLocale)
            decimalSep = QLocale().decimalPoint();
        else
            decimalSep = QLatin1Char(typeArg == DecimalPoint ? '.' : ',');
        semicolon = columnSeparator == ColumnsBySemicolon;
        break;
    case FileTypeLogBook:
        this->templateFile = templateFile;
        timezoneMin = typeArg;
        break;
    default:
        break;
    }
    // The ends are compared as instants; taking them once keeps the local
    // time arithmetic out of the per-point test.
    rangeValid = rangeStart.isValid() && rangeEnd.isValid();
    if (rangeValid) {
        rangeStartMs = rangeStart.toMSecsSinceEpoch();
        rangeEndMs = rangeEnd.toMSecsSinceEpoch();
    }
    QMutexLocker lock(&flagsMutex);
    controlFlags = 0;
}

Converter::~Converter() = default;

bool Converter::inRange(const QDateTime &t) const
{
    return !rangeValid || inRange(t.toMSecsSinceEpoch());
}

bool Converter::inRange(qint64 utcMs) const
{
    return !rangeValid || (utcMs >= rangeStartMs && utcMs <= rangeEndMs);
}

int Converter::readFlags()
{
    QMutexLocker lock(&flagsMutex);
    return controlFlags;
}

void Converter::setFlags(int bits)
{
    QMutexLocker lock(&flagsMutex);
    controlFlags |= bits;
}

bool Converter::stopRequested()
{
    return readFlags() & FlagStop;
}

void Converter::run()
{
    resultText.clear();
    macroSets = 0;
    if (!prepareRun())
        return;
    sendProgress(progress.start(files.size(), optionBits & OptAisTracks));

    switch (fileType) {
    case FileTypeGpx:
    case FileTypeCsv:
        runTrack();
        break;
    case FileTypeLogBook:
        runLogBook();
        break;
    case FileTypeOpenSkipper:
    case FileTypeCanBoat:
    case FileTypeCanLog:
    case FileTypeDevices:
        runRaw();
        break;
    default:
        // An unknown type code: nothing to write.
        break;
    }
}

bool Converter::prepareRun()
{
    if (!knownType(fileType))
        return true;  // ends at the dispatch, without output
    switch (fileType) {
    case FileTypeCsv:
    case FileTypeDevices:
        optionBits &= ~uint64_t(OptAisTracks | OptWaypoints);
        break;
    default:
        break;
    }
    // The grid steps by the interval: none, or one backwards, would never end.
    if ((fileType == FileTypeGpx || fileType == FileTypeCsv) && intervalMs <= 0) {
        emit ShowMessage(tr("Time interval between points or records should be at least one second."));
        return false;
    }
    // Creating the output truncates it before any input is read.
    if (outputIsAnInput()) {
        emit ShowMessage(tr("Unable to open output file:\r\n") + outputFile);
        return false;
    }
    if (fileType == FileTypeLogBook)
        return prepareLogBook();
    return true;
}

bool Converter::outputIsAnInput() const
{
    // The file itself, not its name: a hard link of an input has a path of its own.
    return isSameFileAsAny(outputFile, files);
}

void Converter::sendProgress(std::optional<int> value)
{
    if (value)
        emit SetProgress(*value);
}

void Converter::reportNoData()
{
    const NoDataText &noData = *NoDataTexts[knownType(fileType) ? fileType : FileTypeGpx];
    QString text = tr(noData.text);
    if (noData.namesOutput)
        text += outputFile;
    emit ShowMessage(text);
    setFlags(FlagStop);
}
