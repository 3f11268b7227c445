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

// Full path of a program on PATH, empty when it is not installed.
QString findTool(const QString &name);

// Runs the program to its end (at most two minutes); not started when it is
// missing or does not finish in time.
ToolRun runTool(const QString &program, const QStringList &args, const QString &workDir = QString(),
                const QByteArray &input = QByteArray());

// Runs a python3 script with arguments (sys.argv[1:]).
ToolRun runPython(const QString &python, const QString &script, const QStringList &args = QStringList());

// QSKIP when the tool is absent, so that a machine without it still passes.
#define PLIX_REQUIRE_TOOL(var, name)                                                                             \
    const QString var = findTool(QStringLiteral(name));                                                          \
    if (var.isEmpty())                                                                                             \
        QSKIP("tool not installed: " name)
