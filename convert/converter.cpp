#include "converter.h"

#include "commitobserver.h"
#include "endingsignals.h"
#include "optionmask.h"
#include "rawformat.h"
#include "repairflags.h"
#include "replacingfile.h"
#include "xmlwriter.h"

#include <QLocale>
#include <QMutexLocker>

#include <iterator>

namespace {
constexpr qint64 MsPerSecond = 1000;

// typeArg of the CSV types: which character separates decimals.
constexpr int DecimalFromLocale = 0;
constexpr int DecimalPoint = 1;
// columnSeparator: 0 asks for ";" between CSV columns.
constexpr int ColumnsBySemicolon = 0;

const char TrackNoData[] =
    QT_TRANSLATE_NOOP("Converter", "No points was added to the vessel track and no AIS targets are processed. "
                                   "Output file contains no data and will be deleted:\r\n\r\n");
const char LogBookNoData[] = QT_TRANSLATE_NOOP("Converter", "No records was added to log book, output file will be deleted.");
const char RawNoData[] = QT_TRANSLATE_NOOP("Converter", "No records was added to the output file. "
                                                         "Output file contains no data and will be deleted:\r\n\r\n");
} // namespace

const Converter::OutputType *Converter::outputType(int type)
{
    using T = TypeArgument;
    using W = OutputWrite;
    // By output type code: branch, preparation, typeArg, interval, start time, AIS options dropped, "no data",
    // how the output is written, and the format of a raw-data type.
    static const OutputType Types[] = {
        {&Converter::runTrack, nullptr, T::GpxFlavour, true, true, false, TrackNoData, true, W::Document,
         nullptr},                                                                                        // FileTypeGpx
        {&Converter::runTrack, nullptr, T::TableSeparators, true, true, true, TrackNoData, true, W::Table,
         nullptr},                                                                                        // FileTypeCsv
        {&Converter::runLogBook, &Converter::prepareLogBook, T::TimeZone, false, true, false, LogBookNoData, false,
         W::Document, nullptr},                                                                           // FileTypeLogBook
        {&Converter::runRaw, nullptr, T::None, false, false, false, RawNoData, true, W::Records,
         &makeOpenSkipperFormat},                                                                         // FileTypeOpenSkipper
        {&Converter::runRaw, nullptr, T::None, false, false, false, RawNoData, true, W::Records,
         &makeCanBoatFormat},                                                                             // FileTypeCanBoat
        {&Converter::runRaw, nullptr, T::None, false, false, false, RawNoData, true, W::Records,
         &makeCanLogFormat},                                                                              // FileTypeCanLog
        {&Converter::runRaw, nullptr, T::TableSeparators, false, false, true, RawNoData, true, W::Records,
         &makeDeviceListFormat},                                                                          // FileTypeDevices
    };
    static_assert(std::size(Types) == FileTypeDevices + 1, "one row per output type");
    return type >= 0 && type < int(std::size(Types)) ? &Types[type] : nullptr;
}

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
    const OutputType *output = outputType(type);
    switch (output ? output->typeArg : TypeArgument::None) {
    case TypeArgument::GpxFlavour:
        writerFormat = typeArg;
        break;
    case TypeArgument::TableSeparators:
        writerFormat = FormatCsv;
        if (typeArg == DecimalFromLocale)
            decimalSep = QLocale().decimalPoint();
        else
            decimalSep = QLatin1Char(typeArg == DecimalPoint ? '.' : ',');
        semicolon = columnSeparator == ColumnsBySemicolon;
        break;
    case TypeArgument::TimeZone:
        this->templateFile = templateFile;
        timezoneMin = typeArg;
        break;
    case TypeArgument::None:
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

bool Converter::requestStop()
{
    {
        QMutexLocker lock(&flagsMutex);
        if (committing)
            return false;
        controlFlags |= FlagStop;
    }
    stopBell.ring();
    return true;
}

bool Converter::beginCommit()
{
    commitReached(CommitStep::Deciding);
    QMutexLocker lock(&flagsMutex);
    if (controlFlags & FlagStop)
        return false;
    committing = true;
    return true;
}

void Converter::run()
{
    // A fault in this thread, an overflowed stack among them, still removes
    // the run's unfinished names before the program ends.
    const SignalStack signalStack;
    resultText.clear();
    macroSets = 0;
    outputs.clear();
    if (!prepareRun())
        return;
    sendProgress(progress.start(files.size(), optionBits & OptAisTracks));

    // An unknown type code: nothing to write.
    if (const OutputType *output = outputType(fileType))
        (this->*output->branch)();
    reportEarlierFilesKept();
    // What was not committed goes with the run: the earlier files stay.
    outputs.clear();
}

bool Converter::prepareRun()
{
    const OutputType *output = outputType(fileType);
    if (!output)
        return true;  // ends at the dispatch, without output
    if (output->dropsAisOptions)
        optionBits &= ~uint64_t(OptAisTracks | OptWaypoints);
    // The grid steps by the interval: none, or one backwards, would never end.
    if (output->needsInterval && intervalMs <= 0) {
        emit ShowMessage(tr("Time interval between points or records should be at least one second."));
        return false;
    }
    // Everything that refuses the run comes before any file is made.
    if (!findOutput() || (output->rawFormat && doRepair && !repairedCopiesClear()))
        return false;
    if (output->prepare && !(this->*output->prepare)())
        return false;
    return openOutput();
}

void Converter::sendProgress(std::optional<int> value)
{
    if (value)
        emit SetProgress(*value);
}

void Converter::reportNoData()
{
    const OutputType &output = *outputType(fileType);  // only a known type's branch gets here
    QString text = tr(output.noData);
    if (output.noDataNamesOutput)
        text += outputFile;
    emit ShowMessage(text);
    setFlags(FlagStop);
}
