#include "readfault.h"

#include "tools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace readfault {
namespace {
const char ChildFileVariable[] = "PLIX_READ_FAULT_FILE";
constexpr int ChildTimeoutMs = 300000;
} // namespace

DatBuilder largeRecording(qint64 startMs, bool endRecord)
{
    DatBuilder b;
    b.start(startMs);
    for (int second = 0; second < 20 * 60; ++second) {
        b.message(126992, DatBuilder::systemTime126992(b.clockMs()));
        for (int i = 0; i < 100; ++i)
            b.advance(10).message(129025, DatBuilder::position129025(50.1 + second * 1e-5, -1.2 + i * 1e-6));
    }
    return endRecord ? b.finish() : b;
}

QStringList command(const QString &file, const Fault &fault)
{
    const QString strace = findTool(QStringLiteral("strace"));
    if (strace.isEmpty())
        return {};
    const QString when = QString::number(fault.fromRead) + (fault.onward ? QStringLiteral("+") : QString());
    // -P follows the file by its path, whatever descriptor reads it; the
    // count of reads is each thread's own.
    return {strace, "-f", "-qq", "-o", "/dev/null", "-P", QFileInfo(file).absoluteFilePath(), "-e", "trace=read",
            "-e", "inject=read:error=" + fault.error + ":when=" + when};
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
    return env;
}

QString childFile()
{
    return qEnvironmentVariable(ChildFileVariable);
}

bool runTestInChild(const QString &file, const Fault &fault)
{
    QStringList args = command(file, fault);
    if (args.isEmpty())
        return false;
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += ':' + QString::fromLatin1(QTest::currentDataTag());
    args << QCoreApplication::applicationFilePath() << function;
    QProcess child;
    QProcessEnvironment env = environment();
    env.insert(ChildFileVariable, QFileInfo(file).absoluteFilePath());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = args.takeFirst();
    child.start(program, args);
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
