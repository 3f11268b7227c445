/*
 * Runs external checkers on written files. xmllint validates GPX files against a shared schema,
 * and a python3 script parses CSV with the csv module and returns the rows as JSON. Both go
 * through runTool, and each turns the tool's stderr into the message for the test.
 */
#include "externalcheck.h"

#include "shareddata.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Opens the file as Latin-1, splits it on the delimiter passed as the second argument and prints
// all rows as one JSON array of arrays.
const char CsvReaderScript[] = "import csv, json, sys\n"
                               "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                               "    rows = list(csv.reader(f, delimiter=sys.argv[2], strict=True))\n"
                               "json.dump(rows, sys.stdout)\n";

} // namespace

QString gpxSchemaPath()
{
    return sharedFile(QStringLiteral("schemas/gpx-with-extensions.xsd"));
}

QString gpxSchemaErrors(const QStringList &files)
{
    // With no files, xmllint is not run at all.
    if (files.isEmpty())
        return QString();
    const ToolRun run = runTool(QStringLiteral("xmllint"),
                                QStringList{"--noout", "--nonet", "--schema", gpxSchemaPath()} + files);
    if (!run.started)
        return QStringLiteral("xmllint did not run: ") + QString::fromLocal8Bit(run.err);
    if (run.exitCode == 0)
        return QString();
    // Stderr is cut to 8000 bytes to keep the failure message bounded.
    return QStringLiteral("xmllint exit %1:\n%2").arg(run.exitCode).arg(QString::fromLocal8Bit(run.err.left(8000)));
}

bool readCsvWithPython(const QString &path, char delimiter, QList<QStringList> &rows, QString &error)
{
    // Cleared first, so rows is empty after every failure.
    rows.clear();
    const ToolRun run = runTool(QStringLiteral("python3"),
                                {QStringLiteral("-c"), QString::fromLatin1(CsvReaderScript), path, QString(QLatin1Char(delimiter))});
    if (!run.started || run.exitCode != 0) {
        error = QStringLiteral("python3 csv failed: ") + QString::fromLocal8Bit(run.err.left(4000));
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(run.out);
    if (!doc.isArray()) {
        error = QStringLiteral("python3 csv gave no rows");
        return false;
    }
    for (const QJsonValue &row : doc.array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return true;
}
