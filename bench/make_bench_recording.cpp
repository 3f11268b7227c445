// Writes the conversion benchmarks' recording (a voyage, see voyage.h), or,
// with --real, a long recording of real traffic repeated from a capture
// (see realrecording.h).
//
//   make_bench_recording [--sparse] [--gnss-time] OUT.DAT [megabytes]   default 500
//   make_bench_recording --real CAPTURE.DAT OUT.DAT [megabytes]         default 500
//
// --gnss-time: no system time (126992); the times come from the GNSS
// position data (129029) alone.

#include "benchargs.h"
#include "realrecording.h"
#include "voyage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    static const char Usage[] = "usage: make_bench_recording [--sparse] [--gnss-time] OUT.DAT [megabytes]\n"
                                "       make_bench_recording --real CAPTURE.DAT OUT.DAT [megabytes]\n";
    constexpr qint64 MiB = 1024 * 1024;
    constexpr qint64 MostMegabytes = 1024 * 1024;  // a terabyte
    const std::optional<CommandLine> line =
        parseCommandLine(argc, argv, {QStringLiteral("--sparse"), QStringLiteral("--gnss-time")},
                         {QStringLiteral("--real")});
    if (!line || line->positional.isEmpty() || line->positional.size() > 2)
        return usageError(Usage);
    const bool sparse = line->flags.contains(QStringLiteral("--sparse"));
    const bool gnssTime = line->flags.contains(QStringLiteral("--gnss-time"));
    const QString capture = line->values.value(QStringLiteral("--real"));
    const std::optional<qint64> megabytes = countAt(*line, 1, 500, MostMegabytes);
    if (!megabytes || (line->values.contains(QStringLiteral("--real")) && (capture.isEmpty() || sparse || gnssTime)))
        return usageError(Usage);
    QCoreApplication app(argc, argv);
    const QString path = line->positional.at(0);
    QElapsedTimer timer;
    timer.start();
    const char *kind = sparse ? "sparse" : "dense";
    if (!capture.isEmpty()) {
        QString error;
        if (!writeRealRecording(capture, path, *megabytes * MiB, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        kind = "real traffic";
    } else {
        Voyage voyage;
        voyage.density = sparse ? VoyageDensity::Sparse : VoyageDensity::Dense;
        voyage.bytes = *megabytes * MiB;
        voyage.systemTime = !gnssTime;
        if (!writeVoyage(path, voyage)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("recording (%s): %.1f MB, generated in %.1f s\n", kind, double(QFileInfo(path).size()) / MiB,
                double(timer.elapsed()) / 1000);
    return 0;
}
