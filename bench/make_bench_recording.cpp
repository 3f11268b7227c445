// Writes the conversion benchmarks' recording (see benchrecording.h).
//
//   make_bench_recording OUT.DAT [megabytes]     default 500

#include "benchrecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr qint64 MiB = 1024 * 1024;
    const qint64 megabytes = argc > 2 ? QByteArray(argv[2]).toLongLong() : 500;
    if (argc < 2 || megabytes <= 0) {
        std::fprintf(stderr, "usage: make_bench_recording OUT.DAT [megabytes]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer timer;
    timer.start();
    if (!writeBenchRecording(path, megabytes * MiB)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("recording: %.1f MB, generated in %.1f s\n", double(QFileInfo(path).size()) / MiB,
                double(timer.elapsed()) / 1000);
    return 0;
}
