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

// Runs the program to its end (at most two minutes); not started when it is
// missing or does not finish in time.
ToolRun runTool(const QString &program, const QStringList &args, const QString &workDir = QString(),
                const QByteArray &input = QByteArray());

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
