#include "join.h"

#include "bytes.h"
#include "chunkedoutput.h"
#include "fileid.h"
#include "logreader.h"
#include "nativepath.h"
#include "recordcopy.h"
#include "recordformat.h"
#include "replacingfile.h"
#include "timemessages.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {
const char OutputExistsText[] = "Output file is already exists:\r\n";
const char CannotCreateText[] = "Unable to create output file:\r\n";
const char CorruptedText[] = "File is corrupted:\r\n";
const char ReadErrorText[] = "File read error:\r\n";
const char CannotWriteText[] = "Unable to write output file:\r\n";
const char InputsCutText[] = "Output file is saved, but some input files are cut at a zero minute gap or at damaged "
                             "data, as their repaired copies would be; what follows is left out:\r\n\r\n";

constexpr uint64_t MaxDurationMinutes = std::numeric_limits<uint16_t>::max();

// "N record(s) left out", "M byte(s) left out", or both.
QString leftOutText(const LogReader::CutTail &left)
{
    QStringList parts;
    if (left.records > 0)
        parts << QStringLiteral("%1 record(s)").arg(left.records);
    if (left.bytes > 0)
        parts << QStringLiteral("%1 byte(s)").arg(left.bytes);
    return parts.join(QLatin1String(" and ")) + QLatin1String(" left out");
}
} // namespace

int joinRecordings(const QStringList &inputs, const QString &output, const MessageFn &message)
{
    // Text that names no file (an argument not valid in the system's
    // encoding) is refused rather than taken for another name.
    if (!nativePath(output)) {
        message(QLatin1String(CannotCreateText) + output);
        return ExitFailure;
    }
    if (fileIdOf(output).known) {
        message(QLatin1String(OutputExistsText) + output);
        return ExitFailure;
    }
    // Made in the output's folder and given its name only when whole;
    // whatever appears at the name meanwhile, a file or a link, is neither
    // followed nor replaced.
    ReplacingFile file(output, ReplacingFile::AtPath::MustBeFree);
    const auto fail = [&message, &file](const char *text, const QString &path) {
        file.discard();  // nothing at the output path while the message is shown
        message(QLatin1String(text) + path);
        return ExitFailure;
    };
    // Unbuffered: the output buffer gathers the records in large chunks.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(CannotCreateText, output);
    ChunkedOutput out(file.device());

    std::array<unsigned char, RecordReadSize> record{};
    uint64_t totalMs = 0;
    QStringList cut;
    for (int i = 0; i < inputs.size(); ++i) {
        const QString &input = inputs.at(i);
        LogReader reader(0);
        // An input that could not be read to its end is not joined in part.
        const auto refused = [&fail, &reader, &input] {
            return fail(reader.ReadFailed() ? ReadErrorText : CorruptedText, input);
        };
        reader.SetNewFile(input);
        if (reader.ValidateHeader() != HeaderUsable || reader.ReadFailed())
            return refused();
        // A copy of every accepted file, with an end record even when its times are unknown.
        reader.DirtyHack();
        const int signatureLength = reader.GetFirstRecord(record.data());
        if (signatureLength == 0)
            return refused();
        // The signature record of the first input only.
        const FirstRecord signature = i == 0 ? FirstRecord::Written : FirstRecord::Skipped;
        if (copyRecords(reader, record.data(), signatureLength, signature, out) != CopyResult::Copied)
            return fail(CannotWriteText, output);
        totalMs += reader.elapsedMs;
        // Copied as a repaired copy would be, but not without a word.
        const LogReader::CutTail left = reader.LeftAfterCut();
        if (reader.ReadFailed())
            return refused();
        if (left.any())
            cut << input + QLatin1String(" (") + leftOutText(left) + QLatin1Char(')');

        if (i == inputs.size() - 1 && reader.GetLastRecord(record.data()) == ServiceRecordSize) {
            const uint64_t minutes = std::min(totalMs / uint64_t(MsPerMinute), MaxDurationMinutes);
            plix::put16(record.data() + EndRecord::DurationOffset, uint16_t(minutes));
            if (!out.append(reinterpret_cast<const char *>(record.data()), ServiceRecordSize))
                return fail(CannotWriteText, output);
        }
    }
    if (!out.flush() || !file.commit())
        return fail(CannotWriteText, output);
    if (!cut.isEmpty()) {
        message(QLatin1String(InputsCutText) + cut.join(QLatin1String("\r\n")));
        return ExitInputsCut;
    }
    return ExitSuccess;
}
