// Runs of the conversion driver at the same time, into one output that is
// written in place (it has a second name): each run's commit writes the
// whole file while the others wait, so the file always ends as one run's
// complete output, under both its names. A run that waits still ends at
// once on a signal.

#include "foldertree.h"
#include "hardlink.h"
#include "lockholder.h"
#include "lockwaiters.h"
#include "testfiles.h"
#include "voyage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int FinishMs = 300000;
// Runs started together, each converting a recording of its own of one
// length: their commits come at nearly one moment, and every output differs
// from every other.
constexpr int Runs = 16;
// Far longer than a run that ends on a signal takes.
constexpr int EndMs = 30000;

const QByteArray Earlier("the earlier output");

// In `dir`: the earlier "out.xml" with a second name, "second.xml", so that a
// run writes into it in place, and a recording to convert, "voyage.DAT".
bool linkedOutputAndRecording(const QTemporaryDir &dir)
{
    Voyage v;
    v.bytes = 256 << 10;
    return writeFile(dir.filePath("out.xml"), Earlier) && hardLink(dir.filePath("out.xml"), dir.filePath("second.xml"))
           && writeVoyage(dir.filePath("voyage.DAT"), v);
}

// The driver with the signals a user's stop sends in their default ways,
// whatever the test was started with.
class DriverRun : public QProcess
{
protected:
    void setupChildProcess() override
    {
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            ::signal(s, SIG_DFL);
    }
};
} // namespace

class TestConcurrentRuns : public QObject
{
    Q_OBJECT
private slots:
    void inPlaceIntoOneFile();
    void signalWhileWaitingForTheFile_data();
    void signalWhileWaitingForTheFile();
    void saysWhatItWaitsFor();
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

void TestConcurrentRuns::signalWhileWaitingForTheFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
    // Caught by nothing: the process that waits for the file goes with the run.
    QTest::newRow("SIGKILL") << SIGKILL;
}

void TestConcurrentRuns::signalWhileWaitingForTheFile()
{
    // Another program writes into the output and holds it: the run waits
    // for it, but a signal ends the run then and there, and the file stays
    // the other program's.
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath("out.xml");
    const QString recording = dir.filePath("voyage.DAT");
    QVERIFY(linkedOutputAndRecording(dir));
    const int other = ::open(QFile::encodeName(output).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX), 0);
    // A killed run's scratch stays in the temporary folder: one of the test's own.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    DriverRun run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", scratch.path());
    run.setProcessEnvironment(env);
    run.start(PLIX_CONVERT_PATH, {"--type", "3", "-o", output, recording});
    QVERIFY(run.waitForStarted());
    const pid_t pid = pid_t(run.processId());
    bool waiting = false;
    QElapsedTimer clock;
    clock.start();
    while (!waiting && run.state() == QProcess::Running && clock.elapsed() < FinishMs)
        waiting = waitsForLock(pid) || run.waitForFinished(1);
    if (waiting)
        ::kill(pid, signal);
    const bool ended = run.waitForFinished(EndMs);
    // Nothing of the run waits on for the file: the system ends the process
    // that waits with the run.
    clock.restart();
    while (ended && !waitersOn(output).isEmpty() && clock.elapsed() < EndMs)
        QTest::qWait(1);
    const bool nobodyWaits = waitersOn(output).isEmpty();
    // Let go whatever happened, so that no run is left waiting.
    ::close(other);
    if (!ended)
        run.waitForFinished(FinishMs);
    QVERIFY2(waiting, "the run did not wait for the other program");
    QVERIFY2(ended, "the signal waited for the other program");
    QVERIFY2(nobodyWaits, "a process of the ended run still waits for the file");
    QVERIFY(run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0);
    QCOMPARE(readFile(output), Earlier);
    QCOMPARE(readFile(dir.filePath("second.xml")), Earlier);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"out.xml", "second.xml", "voyage.DAT"}));
}

void TestConcurrentRuns::saysWhatItWaitsFor()
{
    // flock(1) holds the output, which the run writes into in place: the
    // driver says that it waits for the file, while it waits, and goes on
    // when flock(1) lets go.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath("out.xml");
    const QString recording = dir.filePath("voyage.DAT");
    QVERIFY(linkedOutputAndRecording(dir));
    FlockHolder holder(output);
    QVERIFY2(holder.holds(), "flock(1) did not take the file");
    DriverRun run;
    run.start(PLIX_CONVERT_PATH, {"--type", "3", "-o", output, recording});
    QVERIFY(run.waitForStarted());
    run.setReadChannel(QProcess::StandardError);
    QByteArray said;
    while (!said.contains('\n') && run.waitForReadyRead(EndMs))
        said += run.readAllStandardError();
    const pid_t pid = pid_t(run.processId());
    const bool waiting = QTest::qWaitFor([pid] { return waitsForLock(pid); }, EndMs);
    holder.letGo();
    QVERIFY(run.waitForFinished(FinishMs));
    QCOMPARE(said, "waiting: another program holds the output file; the run goes on when it lets go: "
                       + QFile::encodeName(output) + "\n");
    QVERIFY2(waiting, "the driver said that it waits, but did not wait");
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAllStandardError().constData());
    const QByteArray written = readFile(output);
    QVERIFY(written.startsWith("<?xml"));
    QCOMPARE(readFile(dir.filePath("second.xml")), written);
}

QTEST_GUILESS_MAIN(TestConcurrentRuns)
#include "tst_concurrentruns.moc"
