#pragma once
// Runs the independent tools that tests check outputs with (xmllint, python3,
// Info-ZIP zip/unzip/zipinfo, zipdetails, ...).

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return started && exitCode == 0; }
};

// Full path of a program on PATH (or among the system's own tools), empty
// when it is not installed.
QString findTool(const QString &name);

// How long a checking tool may run before it is taken for hung: minutes,
// since a busy machine (CI on two cores, a shared machine under load) makes
// a tool that takes seconds alone take many times as long. The tests'
// own time limits (tests/CMakeLists.txt) leave it room.
constexpr int ToolTimeoutMs = 10 * 60 * 1000;

// Runs the program to its end (at most `timeoutMs`); not started when it is
// missing or does not finish in time, and then `err` (and a warning in the
// test's log) says which program, with which arguments, did not start or
// ran out of how much time.
ToolRun runTool(const QString &program, const QStringList &args, const QString &workDir = QString(),
                const QByteArray &input = QByteArray(), int timeoutMs = ToolTimeoutMs);

// Runs a python3 script with arguments (sys.argv[1:]).
ToolRun runPython(const QString &python, const QString &script, const QStringList &args = QStringList());

// Whether a missing checking tool or shared file fails the test instead of
// skipping it: set PLIX_REQUIRE_CHECKERS (CI does), so that the independent
// checks can never drop out unnoticed.
bool checkersRequired();

// Skips a test whose independent check cannot run here; under
// PLIX_REQUIRE_CHECKERS it fails instead.
#define PLIX_CHECKER_MISSING(message)                                                                            \
    do {                                                                                                           \
        if (checkersRequired())                                                                                    \
            QFAIL(qPrintable(QStringLiteral("required checker missing: ") + (message)));                          \
        QSKIP(qPrintable(QString(message)));                                                                       \
    } while (false)

// Skips (or fails, see above) when the tool is absent.
#define PLIX_REQUIRE_TOOL(var, name)                                                                             \
    const QString var = findTool(QStringLiteral(name));                                                          \
    if (var.isEmpty())                                                                                             \
        PLIX_CHECKER_MISSING(QStringLiteral("tool not installed: " name))
