// The file loop that every output type shares: the checks of each input
// file, the question about files that cannot be read, and progress.

#include "converter.h"

#include "gridalign.h"
#include "logreader.h"

#include <memory>

namespace {
// The leading digit that makes a message a question; Yes ORs its value into
// the control flags.
constexpr int QuestionDigit = FlagSkipErrors;
} // namespace

QDateTime Converter::messagesFrom() const
{
    // A point lies up to one window (the first may run the tolerance
    // longer) after the messages it is made of: a recording whose messages
    // end that little before the range may still give it a point.
    return outputType(fileType)->needsStartTime && hasRange() ? rangeStart.addMSecs(-(intervalMs + GridToleranceMs))
                                                              : rangeStart;
}

bool Converter::readFiles(LogReader *sharedReader, const FileStep &step)
{
    // The point outputs need a start time to lay their grid on.
    const bool needsStartTime = outputType(fileType)->needsStartTime;
    const QDateTime from = messagesFrom();
    for (const QString &path : qAsConst(files)) {
        if (stopRequested())
            break;
        std::unique_ptr<LogReader> ownReader;
        LogReader *reader = sharedReader;
        if (!reader) {
            ownReader = std::make_unique<LogReader>(optionBits);
            reader = ownReader.get();
        }
        reader->SetNewFile(path);
        const int code = reader->ValidateHeader();
        if (code != HeaderUsable) {
            askAboutFile(*reader, code);
        } else if (!reader->CheckDateRange(from, rangeEnd)) {
            // skipped without a word; the range first, as a recording far
            // from it is decided without reading it
        } else if (needsStartTime && !reader->GetStartRecordGmtDateTime().isValid()) {
            // skipped without a word
        } else if (!step(*reader, path)) {
            return false;
        }
        // A file that could not be read to its end is no shorter recording,
        // whether the checks or the reading met the failure.
        if (code == HeaderUsable && reader->ReadFailed() && !stopRequested())
            askAboutFile(*reader, HeaderReadError);
        sendProgress(progress.fileDone());
    }
    return true;
}

void Converter::askAboutFile(const LogReader &reader, int code)
{
    if (readFlags() & FlagSkipErrors)
        return;
    // Blocking: the answer is in controlFlags when the signal returns.
    emit ShowMessage(QString::number(QuestionDigit) + reader.ErrorMessage(code)
                     + tr("Do you want to skip error messages? Press Cancel to abort operation."));
}

void Converter::fileProgress(const LogReader &reader)
{
    sendProgress(progress.inFile(reader.GetProgress()));
}
