/*
 * Runs the independent ODT readers. `odfPython` finds, once per process, a python that can import
 * odfpy. `odfParagraphs` runs an embedded script with that python. `printedPages` has soffice
 * print the document to PDF, then has pdftotext read the PDF back. Each function that can fail
 * returns false and passes on the tool's standard error.
 */
#include "odtcheck.h"

#include "tools.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
// Prints one line per paragraph, written as bytes so that the output is UTF-8 whatever the child's
// locale.
const char OdfParagraphsScript[] = R"(
import sys
from odf.opendocument import load
from odf import teletype, text
doc = load(sys.argv[1])
for p in doc.getElementsByType(text.P):
    sys.stdout.buffer.write(teletype.extractText(p).encode('utf-8') + b'\n')
)";
} // namespace

QString odfPython()
{
    // The search runs once per process; its result, even an empty one, is kept for every later
    // call.
    static const QString python = [] {
        const QString debian = QStringLiteral("/usr/bin/python3");
        // `/usr/bin/python3` is tried first, then the `python3` that `findTool` finds; a candidate
        // counts only when it can import `odf.opendocument`.
        for (const QString &candidate : {debian, findTool(QStringLiteral("python3"))}) {
            if (!candidate.isEmpty() && QFileInfo(candidate).isExecutable()
                && runPython(candidate, QStringLiteral("import odf.opendocument")).ok())
                return candidate;
        }
        return QString();
    }();
    return python;
}

bool odfParagraphs(const QString &odt, QStringList &paragraphs, QString &error)
{
    const ToolRun run = runPython(odfPython(), QString::fromLatin1(OdfParagraphsScript), {odt});
    if (!run.ok()) {
        error = QString::fromUtf8(run.err);
        return false;
    }
    paragraphs = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    // The final newline leaves one empty element behind: "a\nb\n" splits into ["a", "b", ""] and
    // becomes ["a", "b"], while empty output becomes an empty list.
    if (!paragraphs.isEmpty() && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    return true;
}

bool officeAvailable()
{
    return !findTool(QStringLiteral("soffice")).isEmpty() && !findTool(QStringLiteral("pdftotext")).isEmpty();
}

bool printedPages(const QString &odt, const QString &workDir, QStringList &pages, QString &error)
{
    // LibreOffice takes its user installation as a URL, hence `QUrl::fromLocalFile`; this profile
    // lives under `workDir` rather than the user's own.
    const QString profile = QDir(workDir).filePath(QStringLiteral("office-profile"));
    const QString outDir = QDir(workDir).filePath(QStringLiteral("pdf"));
    QDir().mkpath(outDir);
    const ToolRun convert = runTool(findTool(QStringLiteral("soffice")),
                                    {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                     QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, odt});
    // soffice names the PDF after the input's complete base name, so "r.v2.odt" becomes
    // "r.v2.pdf"; both the exit status and the file are checked.
    const QString pdf = QDir(outDir).filePath(QFileInfo(odt).completeBaseName() + QStringLiteral(".pdf"));
    if (!convert.ok() || !QFileInfo::exists(pdf)) {
        error = QStringLiteral("LibreOffice did not print the document: ") + QString::fromUtf8(convert.err);
        return false;
    }
    // "-" sends the text to standard output, which is what `text.out` holds.
    const ToolRun text = runTool(findTool(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf,
                                                                         QStringLiteral("-")});
    if (!text.ok()) {
        error = QStringLiteral("pdftotext failed: ") + QString::fromUtf8(text.err);
        return false;
    }
    // pdftotext ends every page with a form feed.
    pages = QString::fromUtf8(text.out).split(QLatin1Char('\f'));
    // The text after the last form feed is blank, so it is dropped and one entry stays per page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return true;
}
