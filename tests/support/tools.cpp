#include "tools.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
constexpr int ToolTimeoutMs = 120000;
} // namespace

QString findTool(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    // The system's own tools (mkfs, losetup) where PATH leaves them out.
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                            : onPath;
}

ToolRun runTool(const QString &program, const QStringList &args, const QString &workDir, const QByteArray &input)
{
    ToolRun r;
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted())
        return r;
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(ToolTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.started = false;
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
