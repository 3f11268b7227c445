#include "tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>

namespace {
// Why a tool gave no result, in `run.err` before what it wrote there, and
// in the test's log for callers that do not show `err`.
void noResult(ToolRun &run, const QString &why)
{
    qWarning("%s", qPrintable(why));
    run.err.prepend((why + QLatin1Char('\n')).toLocal8Bit());
}

// The command as a line for the log: a script given whole as an argument
// shows its start.
QString commandLine(const QString &program, const QStringList &args)
{
    constexpr int Shown = 120;
    QStringList words{program};
    for (const QString &a : args)
        words << (a.size() > Shown ? a.left(Shown) + QStringLiteral("...") : a);
    return words.join(QLatin1Char(' '));
}
} // namespace

QString findTool(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    // The system's own tools (mkfs, losetup) where PATH leaves them out.
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                            : onPath;
}

ToolRun runTool(const QString &program, const QStringList &args, const QString &workDir, const QByteArray &input,
                int timeoutMs)
{
    ToolRun r;
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted()) {
        noResult(r, QStringLiteral("cannot start %1: %2").arg(commandLine(program, args), p.errorString()));
        return r;
    }
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.started = false;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        noResult(r, QStringLiteral("%1 did not finish within %2 s and was stopped")
                        .arg(commandLine(program, args), QString::number(timeoutMs / 1000.0)));
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

ToolRun runPython(const QString &python, const QString &script, const QStringList &args)
{
    return runTool(python, QStringList{QStringLiteral("-c"), script} + args);
}

bool checkersRequired()
{
    return !qEnvironmentVariableIsEmpty("PLIX_REQUIRE_CHECKERS");
}
