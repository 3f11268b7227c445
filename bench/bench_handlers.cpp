// Decodes the records of a real recording through the message dispatch,
// again and again, and prints records/s: the cost that every record of a
// track conversion pays. A point is completed and reset every 1000 records,
// as a window of a busy network would be. The records are read into memory
// first, so the figure is the handlers', not the file's.
//
//   bench_handlers [recording] [passes]     default the shared dirona.DAT, 200

#include "benchargs.h"
#include "logreader.h"
#include "optionmask.h"
#include "recordformat.h"
#include "shareddata.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {
constexpr int RecordsPerPoint = 1000;

class Decoder : public LogReader
{
public:
    Decoder() : LogReader(OptDataBits) {}
    using LogReader::dispatchMessage;
    using LogReader::readNextMessage;
};
} // namespace

int main(int argc, char **argv)
{
    static const char Usage[] = "usage: bench_handlers [recording] [passes]\n";
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, {});
    const std::optional<qint64> passes =
        line && line->positional.size() <= 2 ? countAt(*line, 1, 200, 1000000) : std::nullopt;
    if (!passes)
        return usageError(Usage);
    QCoreApplication app(argc, argv);
    const QString path = line->positional.isEmpty() ? sharedFile("data/dirona.DAT") : line->positional.at(0);
    Decoder reader;
    reader.SetNewFile(path);
    if (path.isEmpty() || reader.ValidateHeader() != 0) {
        std::fprintf(stderr, "not a recording: %s\n", qPrintable(path));
        return 1;
    }
    std::vector<unsigned char> bytes;
    std::vector<std::pair<size_t, int>> records;
    unsigned char buffer[RecordReadSize];
    while (const int64_t n = reader.readNextMessage(RecordReadSize, buffer)) {
        if (isServiceRecord(buffer))
            continue;
        records.emplace_back(bytes.size(), int(n));
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (records.empty()) {
        std::fprintf(stderr, "no data records in %s\n", qPrintable(path));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    qint64 dispatched = 0;
    for (qint64 pass = 0; pass < *passes; ++pass) {
        for (const auto &r : records) {
            reader.dispatchMessage(bytes.data() + r.first, r.second);
            if (++dispatched % RecordsPerPoint == 0) {
                reader.CalcValues(RecordsPerPoint);
                reader.ResetVars();
            }
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%lld records in %.2f s: %.1f million records/s\n", dispatched, seconds,
                double(dispatched) / seconds / 1e6);
    return 0;
}
