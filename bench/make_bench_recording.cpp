// Writes the conversion benchmarks' recording (see benchrecording.h).
//
//   make_bench_recording [--sparse] OUT.DAT [megabytes]     default 500

#include "benchrecording.h"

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
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 500;
    if (args.isEmpty() || args.size() > 2 || megabytes <= 0) {
        std::fprintf(stderr, "usage: make_bench_recording [--sparse] OUT.DAT [megabytes]\n");
        return 2;
    }
    const QString path = args.at(0);
    QElapsedTimer timer;
    timer.start();
    if (!writeBenchRecording(path, megabytes * MiB, sparse ? BenchDensity::Sparse : BenchDensity::Dense)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("recording (%s): %.1f MB, generated in %.1f s\n", sparse ? "sparse" : "dense",
                double(QFileInfo(path).size()) / MiB, double(timer.elapsed()) / 1000);
    return 0;
}
