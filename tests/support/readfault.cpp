/*
 * Injects read faults into runs of the test binary. `environment` preloads the bad-sector shim and
 * describes the fault in `PLIX_BAD_*` variables. `interruptingCommand` builds an strace prefix
 * that makes one chosen read fail with EINTR. `runTestInChild` starts the current test function
 * again in a child copy of this binary, passing the fault environment and the file's path;
 * `childFile` reads that path back in the child.
 */
#include "readfault.h"

#include "tools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace readfault {
namespace {
const char ChildFileVariable[] = "PLIX_READ_FAULT_FILE";
constexpr int ChildTimeoutMs = 600000;

// Appends with a colon: "a=1" plus "b=0" gives "a=1:b=0", and an unset value gives just the
// option.
void addAsanOption(QProcessEnvironment &env, const QString &option)
{
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + option);
}
} // namespace

// Covers 1200 seconds; each second has one system time, then 100 positions 10 ms apart, which is
// 101 messages and 1000 ms of clock per second, 121,200 messages in all.
DatBuilder largeRecording(qint64 startMs, bool endRecord)
{
    DatBuilder b;
    b.start(startMs);
    for (int second = 0; second < 20 * 60; ++second) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()));
        for (int i = 0; i < 100; ++i)
            b.advance(10).message(129025, DatBuilder::position129025(50.1 + second * 1e-5, -1.2 + i * 1e-6));
    }
    // Without `endRecord` the builder is returned unfinished.
    return endRecord ? b.finish() : b;
}

QProcessEnvironment environment(const QString &file, const BadSector &bad)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty file name gives the plain system environment, without the shim.
    if (file.isEmpty())
        return env;
    // Loaded before the sanitizers' runtime, which would otherwise refuse to start.
    env.insert("LD_PRELOAD", PLIX_BADSECTOR_SHIM);
    addAsanOption(env, "verify_asan_link_order=0");
    env.insert("PLIX_BAD_FILE", QFileInfo(file).absoluteFilePath());
    env.insert("PLIX_BAD_AT", QString::number(bad.at));
    env.insert("PLIX_BAD_LENGTH", QString::number(bad.length));
    // The flag is passed as "1" or "0".
    env.insert("PLIX_BAD_WHOLE", bad.wholeReadFails ? "1" : "0");
    env.insert("PLIX_BAD_GOOD_READS", QString::number(bad.goodReads));
    return env;
}

QStringList interruptingCommand(const QString &file, int read)
{
    const QString strace = findTool(QStringLiteral("strace"));
    // Without strace the list is empty.
    if (strace.isEmpty())
        return {};
    // -P follows the file by its path, whatever descriptor reads it; the
    // count of reads is each thread's own. The leak check does not work
    // under a tracer.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    addAsanOption(env, "detect_leaks=0");
    // The trace itself goes to `/dev/null`, `-E` hands the traced program the options with leak
    // checks off, and `when` makes only the read with that number fail.
    return {strace, "-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=" + env.value("ASAN_OPTIONS"), "-P",
            QFileInfo(file).absoluteFilePath(), "-e", "trace=read", "-e",
            "inject=read:error=EINTR:when=" + QString::number(read)};
}

QString childFile()
{
    return qEnvironmentVariable(ChildFileVariable);
}

bool runTestInChild(const QString &file, const BadSector &bad)
{
    // The child picks the test as "function:tag", the same form the QTest command line takes.
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += ':' + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment env = environment(file, bad);
    env.insert(ChildFileVariable, QFileInfo(file).absoluteFilePath());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    // Waits up to ten minutes; a child that is killed counts as failed.
    const bool finished = child.waitForFinished(ChildTimeoutMs);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    // The child's own report, where it failed.
    if (!passed)
        qWarning("%s", child.readAll().constData());
    return passed;
}

} // namespace readfault
