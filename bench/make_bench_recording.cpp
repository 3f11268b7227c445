// Writes the conversion benchmarks' recording (a voyage, see voyage.h), or,
// with --real, a long recording of real traffic repeated from a capture
// (see realrecording.h).
//
//   make_bench_recording [--sparse] [--gnss-time] OUT.DAT [megabytes]   default 500
//   make_bench_recording --real CAPTURE.DAT OUT.DAT [megabytes]         default 500
//
// --gnss-time: no system time (126992); the times come from the GNSS
// position data (129029) alone.

#include "realrecording.h"
#include "voyage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr qint64 MiB = 1024 * 1024;
    QStringList args = app.arguments().mid(1);
    const bool sparse = args.removeAll(QStringLiteral("--sparse")) > 0;
    const bool gnssTime = args.removeAll(QStringLiteral("--gnss-time")) > 0;
    QString capture;
    const int real = args.indexOf(QStringLiteral("--real"));
    if (real >= 0 && real + 1 < args.size()) {
        capture = args.at(real + 1);
        args.erase(args.begin() + real, args.begin() + real + 2);
    }
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 500;
    if (args.isEmpty() || args.size() > 2 || megabytes <= 0
        || (real >= 0 && (capture.isEmpty() || sparse || gnssTime))) {
        std::fprintf(stderr, "usage: make_bench_recording [--sparse] [--gnss-time] OUT.DAT [megabytes]\n"
                             "       make_bench_recording --real CAPTURE.DAT OUT.DAT [megabytes]\n");
        return 2;
    }
    const QString path = args.at(0);
    QElapsedTimer timer;
    timer.start();
    const char *kind = sparse ? "sparse" : "dense";
    if (!capture.isEmpty()) {
        QString error;
        if (!writeRealRecording(capture, path, megabytes * MiB, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        kind = "real traffic";
    } else {
        Voyage voyage;
        voyage.density = sparse ? VoyageDensity::Sparse : VoyageDensity::Dense;
        voyage.bytes = megabytes * MiB;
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
