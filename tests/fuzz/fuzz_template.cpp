// Any bytes as a log book template archive: the check, and when it passes,
// a page filled, blanked, totalled and joined. The page cut into slots must
// give back the body byte for byte while nothing is filled, and the log
// book's content (head, pages, tail) must be a well-formed XML document.
#include "bookpage.h"
#include "converter.h"
#include "fuzzsupport.h"
#include "logreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class Book : public Converter
{
public:
    using Converter::optionBits;
    using Converter::pageTemplate;
    using Converter::replace;
    using Converter::resetLogBookPages;
    using Converter::setPageTotals;
    using Converter::setempty;
    using Converter::timezoneMin;
};

void fail(const char *what)
{
    fprintf(stderr, "%s\n", what);
    abort();
}

// Well-formed as XML 1.0 has it (a template need not declare its prefixes).
bool wellFormed(const QByteArray &utf8)
{
    QXmlStreamReader xml(utf8);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratch()->filePath(QStringLiteral("template.odt"));
    if (!writeFile(path, QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size))))
        abort();

    Book book;
    book.optionBits = size > 0 ? data[0] : 0;
    QString report;
    const bool usable = book.ParseTemplate(path, &report);
    if (report.isEmpty())
        fail("the check left no text");
    if (!usable) {
        if (book.macroSets != 0)
            fail("a refused template kept its macro sets");
        return 0;
    }
    if (book.macroSets < 1 || book.macroSets > MaxMacroSets)
        fail("macro sets out of range");

    book.timezoneMin = size > 1 ? int(int8_t(data[1])) * 15 : 0;
    book.resetLogBookPages();
    BookPage page(&book.pageTemplate);
    if (page.toUtf8() != book.templateBody.toUtf8())
        fail("an unfilled page differs from the body");

    static LogReader reader(0, QStringLiteral("/nonexistent/filters.ini"));
    reader.ResetVars();
    reader.lat = 50.5;
    reader.lon = -1.25;
    const uint32_t files[2] = {7, 8};
    const uint16_t infos[2] = {0x8005, 12};
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1625119200, Qt::UTC);
    for (int row = 0; row < book.macroSets; ++row) {
        if (row % 2 == 0)
            book.replace(row, &page, &reader, t.addSecs(row * 60), 2, files, infos);
        else
            book.setempty(row, &page);
    }
    book.setPageTotals(&page);
    const QByteArray joined = page.toUtf8();
    if (joined.isEmpty())
        fail("a filled page is empty");
    // As the log book's content file holds it: head, the pages, tail.
    if (!wellFormed(book.templateHead.toUtf8() + joined + joined + book.templateTail.toUtf8()))
        fail("a log book's content is not well-formed XML");
    return 0;
}
