#include "join.h"

#include "bytes.h"
#include "logreader.h"
#include "recordformat.h"
#include "timemessages.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <limits>

namespace {
const char OutputExistsText[] = "Output file is already exists:\r\n";
const char CannotCreateText[] = "Unable to create output file:\r\n";
const char CorruptedText[] = "File is corrupted:\r\n";
const char CannotWriteText[] = "Unable to write output file:\r\n";

constexpr uint64_t MaxDurationMinutes = std::numeric_limits<uint16_t>::max();

bool writeRecord(QFile &out, const unsigned char *record, int length)
{
    return out.write(reinterpret_cast<const char *>(record), length) == length;
}
} // namespace

int joinRecordings(const QStringList &inputs, const QString &output, const MessageFn &message)
{
    QFile out(output);
    const auto fail = [&message, &out](const char *text, const QString &path) {
        out.close(); // what was written is on disk while the message is shown
        message(QLatin1String(text) + path);
        return ExitFailure;
    };

    if (QFileInfo::exists(output))
        return fail(OutputExistsText, output);
    // Created here or not at all: whatever appears at the path meanwhile,
    // a file or a link, is neither followed nor truncated.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(CannotCreateText, output);

    std::array<unsigned char, RecordReadSize> record{};
    uint64_t totalMs = 0;
    for (int i = 0; i < inputs.size(); ++i) {
        const QString &input = inputs.at(i);
        LogReader reader(0);
        reader.SetNewFile(input);
        if (reader.ValidateHeader() != HeaderUsable)
            return fail(CorruptedText, input);
        // A copy of every accepted file, with an end record even when its times are unknown.
        reader.DirtyHack();
        const int signatureLength = reader.GetFirstRecord(record.data());
        if (signatureLength == 0)
            return fail(CorruptedText, input);
        if (i == 0 && !writeRecord(out, record.data(), signatureLength))
            return fail(CannotWriteText, output);
        while (const int length = reader.GetNextRecord(record.data())) {
            if (!writeRecord(out, record.data(), length))
                return fail(CannotWriteText, output);
        }
        totalMs += reader.elapsedMs;

        if (i == inputs.size() - 1 && reader.GetLastRecord(record.data()) == ServiceRecordSize) {
            const uint64_t minutes = std::min(totalMs / uint64_t(MsPerMinute), MaxDurationMinutes);
            plix::put16(record.data() + EndRecord::DurationOffset, uint16_t(minutes));
            if (!writeRecord(out, record.data(), ServiceRecordSize))
                return fail(CannotWriteText, output);
        }
    }
    // Closing writes what is still buffered; a failure there stays in error().
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(CannotWriteText, output);
    return ExitSuccess;
}
