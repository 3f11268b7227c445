// The log book template check: the "content.xml" of the template archive is
// split into head, page body and tail; the body's macros are counted and its
// units macro applied.

#include "converter.h"

#include "bookmacros.h"
#include "bookpage.h"
#include "optionmask.h"
#include "templatecontent.h"

#include <QFileInfo>

namespace {
const char BodyOpen[] = "<office:body>";
const char BodyClose[] = "</office:body>";
constexpr int BodyOpenLength = sizeof BodyOpen - 1;
// Anything shorter cannot hold a document.
constexpr int MinimumContentBytes = 100;

QString reportLine(const char *format, int count)
{
    return QString::fromLatin1(format).replace(QLatin1String("%d"), QString::number(count));
}
} // namespace

int Converter::countTemplates(const char *name)
{
    const QString tag = QLatin1Char('>') + QLatin1String(name) + QLatin1Char('<');
    int count = 0;
    for (int at = templateBody.indexOf(tag); at >= 0; at = templateBody.indexOf(tag, at + tag.size()))
        ++count;
    return count;
}

int Converter::countTemplatesN(const char *name)
{
    for (int row = 0; row < MaxMacroSets; ++row) {
        if (!templateBody.contains(tagStr(row, name)))
            return row;
    }
    return MaxMacroSets;
}

bool Converter::templatesUnitsOptions()
{
    const std::optional<UnitsMacro> units = findUnitsMacro(templateBody);
    if (!units)
        return false;
    optionBits = (optionBits & ~OptUnitsMacroClear) | units->setBits;
    templateBody.remove(units->at + 1, UnitsMacroTextLength);
    return true;
}

bool Converter::ParseTemplate(QString path, QString *report)
{
    macroSets = 0;
    if (!QFileInfo::exists(path)) {
        *report += tr("Unable to open template file:\r\n\r\n") + path;
        return false;
    }
    QByteArray content;
    switch (readTemplateContent(path, &content)) {
    case TemplateContent::NotAnArchive:
        *report += tr("Template file is broken (1):\r\n\r\n") + path;
        return false;
    case TemplateContent::NotExtracted:
        *report += tr("Template file is broken (2):\r\n\r\n") + path;
        return false;
    case TemplateContent::Ok:
        break;
    }
    if (content.size() < MinimumContentBytes) {
        *report += tr("Template file is broken (3):\r\n\r\n") + path;
        return false;
    }

    // A zero byte has no place in XML: what follows it would be lost.
    const bool zeroByte = content.contains('\0');
    const QString text = QString::fromUtf8(content.constData(), content.size());
    content = QByteArray();  // only the text is kept
    const int open = text.indexOf(QLatin1String(BodyOpen));
    const int close = text.indexOf(QLatin1String(BodyClose));
    // The tags found must be the body element's own: one in a comment, a
    // second one inside the body, or a closing tag before the opening one
    // would give a log book that is no XML document.
    if (zeroByte || open <= 0 || close <= 0 || close < open + BodyOpenLength || !isDocumentBody(text, open, close)) {
        *report += tr("Template file is broken, check <office:body> tag:\r\n\r\n") + path;
        return false;
    }
    const int bodyStart = open + BodyOpenLength;
    templateHead = text.left(bodyStart);
    templateBody = text.mid(bodyStart, close - bodyStart);
    templateTail = text.mid(close);
    if (templateHead.isEmpty() || templateBody.isEmpty() || templateTail.isEmpty()) {
        *report += tr("Template file is broken or document is empty:\r\n\r\n") + path;
        return false;
    }

    // One scan for the whole report: the check runs in the GUI thread, and a
    // search per macro over a large body would hang the window. Taking the
    // units macro out afterwards changes no count: its element holds no macro
    // before or after.
    const MacroCounts counts(templateBody);
    macroSets = counts.rows(RowH);
    if (macroSets == 0) {
        *report += tr("H0 macro is not found in template:\r\n\r\n") + path;
        return false;
    }

    QString lines = reportLine("%d macro sets are found in template:\r\n", macroSets) + path;
    lines += QLatin1String("\r\n\r\nTemplate units settings (XX:) are ");
    lines += templatesUnitsOptions() ? QLatin1String("found") : QLatin1String("NOT found");
    for (int i = 0; i < PageMacroCount; ++i)
        lines += reportLine(pageMacros[i].reportLine, counts.count(pageMacroKey(PageMacro(i))));
    lines += reportLine(rowMacros[RowH].reportLine, macroSets);
    for (int i = RowH + 1; i < RowMacroCount; ++i)
        lines += reportLine(rowMacros[i].reportLine, counts.rows(i));
    *report += lines;
    return true;
}
