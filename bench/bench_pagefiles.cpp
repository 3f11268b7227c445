// The file list page checking what a user adds, timed as the user waits for
// it (release build, page cache warm after the files were written):
//  - a season's folder: 1000 recordings with end records, found by the
//    folder scan and listed in time order that differs from the name order;
//  - one damaged 100 MB recording without its end record, whose times the
//    check rebuilds with a full recovery scan.
//
//   bench_pagefiles [megabytes of the damaged recording]   default 100

#include "benchargs.h"
#include "datbuilder.h"
#include "pagefiles.h"
#include "voyage.h"
#include "wizard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int SeasonFiles = 1000;
constexpr qint64 MiB = 1024 * 1024;

// A day's recording of a few hundred records ending with its end record.
// Names run in another order than the times.
bool writeSeason(const QString &folder)
{
    const QDateTime season(QDate(2024, 4, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < SeasonFiles; ++i) {
        const int day = (i * 617) % SeasonFiles; // a permutation of 0..999
        DatBuilder b;
        b.start(season.addSecs(qint64(day) * 4 * 3600));
        for (int r = 0; r < 300; ++r)
            b.advance(200).message(127250, QByteArray("\xFF\x10\x3B\xFF\x7F\xCE\xF5\xFC", 8), 7);
        b.finish();
        if (!b.writeTo(QStringLiteral("%1/LOG%2.DAT").arg(folder).arg(i, 4, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

// Without its end record and with half of the record before it: the check
// finds no end record and scans the whole file for its times.
bool writeDamaged(const QString &path, qint64 bytes)
{
    Voyage voyage;
    voyage.bytes = bytes;
    voyage.endRecord = false;
    voyage.cutBytes = 7;
    return writeVoyage(path, voyage);
}

double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    static const char Usage[] = "usage: bench_pagefiles [megabytes of the damaged recording]\n";
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, {});
    const std::optional<qint64> damagedMb =
        line && line->positional.size() <= 1 ? countAt(*line, 0, 100, 1024 * 1024) : std::nullopt;
    if (!damagedMb)
        return usageError(Usage);
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page remembers its folder: in a settings store of the benchmark's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);

    const QString season = dir.filePath(QStringLiteral("season"));
    const QString damaged = dir.filePath(QStringLiteral("damaged/BROKEN.DAT"));
    if (!dir.isValid() || !QDir().mkpath(season) || !QDir().mkpath(QFileInfo(damaged).path()) ||
        !writeSeason(season) || !writeDamaged(damaged, *damagedMb * MiB)) {
        std::fprintf(stderr, "cannot write the recordings\n");
        return 1;
    }

    for (int round = 0; round < 3; ++round) {
        Wizard wizard(QStringLiteral("/nowhere"));
        auto *page = qobject_cast<PageFiles *>(wizard.page(Wizard::IdFiles));
        wizard.show();
        wizard.next();

        QElapsedTimer t;
        t.start();
        QStringList list;
        QDir folder(season);
        page->add_dir_files(folder, list);
        const double scanMs = msOf(t);
        page->load_files(list);
        QCoreApplication::processEvents(); // the one repaint after the action
        const double seasonMs = msOf(t);
        const int seasonRows = wizard.files.size();

        t.restart();
        QStringList one{damaged};
        page->load_files(one);
        QCoreApplication::processEvents();
        const double damagedMs = msOf(t);

        const int row = wizard.files.indexOf(damaged);
        std::printf("round %d: season of %d files listed in %.1f ms (folder scan %.1f ms), %d rows; "
                    "damaged %lld MB recording in %.1f ms (%.0f MB/s), listed with %s, %s min\n",
                    round + 1, SeasonFiles, seasonMs, scanMs, seasonRows, *damagedMb, damagedMs,
                    double(*damagedMb) / (damagedMs / 1000.0),
                    qPrintable(page->findChild<QTableWidget *>()->item(row, 1)->text()),
                    qPrintable(page->findChild<QTableWidget *>()->item(row, 2)->text()));
    }
    return 0;
}
