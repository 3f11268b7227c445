// Runs of the conversion driver at the same time, into one output that is
// written in place (it has a second name): each run's commit writes the
// whole file while the others wait, so the file always ends as one run's
// complete output, under both its names.

#include "hardlink.h"
#include "testfiles.h"
#include "voyage.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
constexpr int FinishMs = 300000;
// Runs started together, each converting a recording of its own of one
// length: their commits come at nearly one moment, and every output differs
// from every other.
constexpr int Runs = 16;
} // namespace

class TestConcurrentRuns : public QObject
{
    Q_OBJECT
private slots:
    void inPlaceIntoOneFile();
};

void TestConcurrentRuns::inPlaceIntoOneFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath("out.xml");
    QVERIFY(writeFile(output, "the earlier output"));
    QVERIFY(hardLink(output, dir.filePath("second.xml")));
    // Each run's output, and the same run alone into a file of its own.
    std::vector<std::unique_ptr<QProcess>> runs;
    QStringList alone;
    for (int i = 0; i < Runs; ++i) {
        const QString recording = dir.filePath(QStringLiteral("voyage%1.DAT").arg(i));
        Voyage v;
        v.bytes = 2 << 20;
        v.start = v.start.addDays(i);
        QVERIFY(writeVoyage(recording, v));
        alone << dir.filePath(QStringLiteral("alone%1.xml").arg(i));
        for (const QString &out : {output, alone.last()}) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(PLIX_CONVERT_PATH, {"--type", "3", "-o", out, recording});
        }
    }
    for (const auto &run : runs) {
        QVERIFY(run->waitForFinished(FinishMs));
        QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0,
                 run->readAllStandardError().constData());
    }
    const QByteArray written = readFile(output);
    bool whole = false;
    for (const QString &own : alone)
        whole = whole || written == readFile(own);
    QVERIFY2(whole, "the output is no run's whole output");
    QVERIFY(readFile(dir.filePath("second.xml")) == written);
}

QTEST_GUILESS_MAIN(TestConcurrentRuns)
#include "tst_concurrentruns.moc"
