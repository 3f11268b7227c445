// The raw-data outputs: every recorded message in range, in file order,
// handed to the format of the output type (rawformat.h), which writes it as
// an OpenSkipper XML file, a CanBoat / Signal K LOG file or a CAN log of
// 16-byte records, or collects it for the list of the devices that sent it.

#include "converter.h"

#include "chunkedoutput.h"
#include "logreader.h"
#include "rawformat.h"
#include "recordformat.h"
#include "repairflags.h"
#include "replacingfile.h"

#include <algorithm>
#include <memory>

namespace {
constexpr unsigned PollEveryMessages = 256;
} // namespace

struct Converter::RawRun {
    explicit RawRun(ReplacingFile &file) : file(file) {}

    // The output taken at the start: replaces the earlier one only when the
    // run completes.
    ReplacingFile &file;
    std::unique_ptr<ChunkedOutput> out;
    std::unique_ptr<RawFormat> format;
    long long repaired = 0;
    // The message being read, its bytes in `data`; `length` as the reader
    // returned it.
    RawMessage message{};
    int length = 0;
    unsigned char data[RecordReadSize] = {};
};

void Converter::runRaw()
{
    RawRun raw(*outputs.output());
    raw.out = std::make_unique<ChunkedOutput>(raw.file.device());
    raw.message.data = raw.data;
    RawFormatOptions options;
    options.semicolon = semicolon;
    // Only the rows of the raw-data types lead here, and each names its format.
    raw.format = outputType(fileType)->rawFormat(*raw.out, options);
    if (!raw.format->begin()) {
        rawWriteFailed(raw);
        return;
    }
    const bool finished = readFiles(nullptr, [this, &raw](LogReader &reader, const QString &path) {
        return rawFile(raw, reader, path);
    });
    if (finished)
        finishRaw(raw);
}

bool Converter::rawFile(RawRun &raw, LogReader &reader, const QString &path)
{
    raw.format->beginFile();
    raw.length = reader.GetFirstData(&raw.message.id, &raw.message.sequence, nullptr, raw.data);
    if (raw.length == 0 && reader.DataEnded()) {
        if (!reader.ReadFailed())  // else the file loop asks about that
            askAboutFile(reader, ErrorTooShortForInterval);
        return true;  // no messages, no repaired copy
    }
    for (unsigned tick = 0;; ++tick) {
        // Progress and the stop bit are looked at every few hundred
        // messages: a lock and a division per message would cost more than
        // writing it, and a percent or a stop is never that close.
        const bool poll = tick % PollEveryMessages == 0;
        if (poll)
            fileProgress(reader);
        if (inRange(reader.DataTimeMs()) && !writeRawMessage(raw, reader)) {
            rawWriteFailed(raw);
            return false;
        }
        if (poll && stopRequested())
            break;
        raw.length = reader.GetNextData(&raw.message.id, &raw.message.sequence, nullptr, raw.data);
        if (raw.length == 0 && reader.DataEnded())
            break;
    }
    // A run that ends here leaves no output: the previous one stays.
    return repairFile(reader, path, raw.repaired);
}

bool Converter::writeRawMessage(RawRun &raw, LogReader &reader)
{
    RawMessage &m = raw.message;
    m.length = std::clamp(raw.length, 0, MaxRecordSize);
    m.timeMs = reader.DataTimeMs();
    return raw.format->message(m, reader);
}

void Converter::finishRaw(RawRun &raw)
{
    if (!raw.format->end() || !raw.out->flush()) {
        rawWriteFailed(raw);
        return;
    }
    const long long messages = raw.format->count();
    if (messages == 0)
        reportNoData();
    switch (commitOutput(raw.file)) {
    case CommitOutcome::Committed:
        break;
    case CommitOutcome::Stopped:
    case CommitOutcome::CopyFailed:
        return;  // nothing replaced but copies a memory card took for good; the message is out
    case CommitOutcome::WriteFailed:
    case CommitOutcome::NameFailed:
        rawWriteFailed(raw);
        return;
    }
    resultText = QString::asprintf("%lld messages are saved. Output file size is %lld bytes.", messages,
                                   outputs.committedBytes());
    if (doRepair)
        resultText += QString::asprintf(" %lld file(s) are repaired.", raw.repaired);
}

void Converter::rawWriteFailed(RawRun &raw)
{
    // A cut-off output is no output: the previous one stays.
    raw.file.discard();
    emit ShowMessage(tr("Error writing to output file."));
}
