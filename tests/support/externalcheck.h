#pragma once
// Independent checkers for the files the program writes: xmllint against the
// shared GPX schemas, python3's csv module for tables. Tests skip (QSKIP)
// when a checker is missing.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include "tools.h"

// The wrapper schema of GPX 1.1 with the Garmin extensions; empty when absent.
QString gpxSchemaPath();
// Empty when every file validates, else xmllint's report.
QString gpxSchemaErrors(const QStringList &files);

// Every row of a CSV file as python3's csv module reads it (Latin-1, strict
// quoting). False with a message when the file cannot be read as CSV.
bool readCsvWithPython(const QString &path, char delimiter, QList<QStringList> &rows, QString &error);

// Validates GPX files against the wrapper schema; skips when xmllint or the
// schema is missing, so put it after a test's own checks.
#define PLIX_VERIFY_GPX_VALID(files)                                                                               \
    do {                                                                                                            \
        if (findTool(QStringLiteral("xmllint")).isEmpty())                                                         \
            PLIX_CHECKER_MISSING("tool not installed: xmllint");                                                           \
        if (gpxSchemaPath().isEmpty())                                                                              \
            PLIX_CHECKER_MISSING("GPX schema missing");                                                                \
        const QString gpxErrors_ = gpxSchemaErrors(files);                                                          \
        QVERIFY2(gpxErrors_.isEmpty(), qPrintable(gpxErrors_));                                                     \
    } while (false)

// Reads a CSV file with python3 into `rows`; skips without python3.
#define PLIX_READ_CSV(path, delimiter, rows)                                                                       \
    do {                                                                                                            \
        if (findTool(QStringLiteral("python3")).isEmpty())                                                         \
            PLIX_CHECKER_MISSING("tool not installed: python3");                                                           \
        QString csvError_;                                                                                          \
        QVERIFY2(readCsvWithPython(path, delimiter, rows, csvError_), qPrintable(csvError_));                       \
    } while (false)
