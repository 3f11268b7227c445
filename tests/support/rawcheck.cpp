/*
 * Runs rawcheck.py and prepares its inputs: the analyzer and script paths come from build-time
 * macros, and the script's source is read on every call and handed to `runPython`.
 */
#include "rawcheck.h"

#include "recordformat.h"

#include <QFile>

QString canboatAnalyzer()
{
    return QStringLiteral(PLIX_CANBOAT_ANALYZER);
}

QString fastPacketPgns()
{
    QStringList list;
    // The list is in the table's order and joined with commas, without spaces.
    for (uint32_t pgn : FastPacketTable::Pgns)
        list << QString::number(pgn);
    return list.join(QLatin1Char(','));
}

ToolRun runRawCheck(const QString &python, const QStringList &args)
{
    QFile f(QStringLiteral(PLIX_RAWCHECK_SCRIPT));
    // When the script cannot be read, the result has only `err` set.
    if (!f.open(QIODevice::ReadOnly)) {
        ToolRun missing;
        missing.err = "rawcheck.py cannot be read";
        return missing;
    }
    return runPython(python, QString::fromUtf8(f.readAll()), args);
}

QString wrapOpenSkipper(const QString &xml, const QString &wrappedPath)
{
    QFile in(xml);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + xml;
    QByteArray wrapped = in.readAll();
    static const QByteArray declaration = "<?xml version=\"1.0\"?>\r\n";
    if (!wrapped.startsWith(declaration))
        return QStringLiteral("no XML declaration line: ") + QString::fromLatin1(wrapped.left(60));
    // Inserts `<xml>` with CRLF right after the declaration, so the copy starts with the
    // declaration line and then the new opening tag.
    wrapped.insert(declaration.size(), "<xml>\r\n");
    QFile out(wrappedPath);
    // A short write or a failed flush also counts as failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(wrapped) != wrapped.size() || !out.flush())
        return QStringLiteral("cannot write ") + wrappedPath;
    return QString();
}
