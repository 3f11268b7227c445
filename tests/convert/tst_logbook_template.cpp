// The log book template that ships with the program: a document that office
// suites open, every macro where the converter finds it, one printed page.

#include "odtcheck.h"
#include "tools.h"
#include "unzip.h"
#include "writertest.h"
#include "../zip/ziplayout.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString DefaultTemplate = QStringLiteral(PLIX_DEFAULT_TEMPLATE);
// Row macros carry a row character; rows 0 to 15 must each appear once and rows 16 to 19 not at
// all.
constexpr int RowsPerPage = 16;

const char *const PageMacros[] = {"XXPN", "XDATE", "XTIMEZONE", "XDOFWEEK", "XRT",  "XBAT1", "XBAT2",
                                  "XDLOG", "XDRUN", "XCRUN",    "TWF1",     "TWF2", "TFUE",  "EMH",
                                  "ETM",   "TMH",   "DMH"};
const char *const RowMacros[] = {"H",   "M",   "X",   "Y",   "YK",  "W",   "Z",   "ZK",  "XCOG", "XHG",
                                 "XSOG", "XSTW", "XRPM", "XLOG", "XWD", "XWT", "XWS", "XWA", "XWK",  "XHP",
                                 "XHI", "XHO", "XAUF", "XAUL"};

// Returns an empty string when the archive or its content.xml cannot be read, which then fails the
// body checks.
QString contentOf(const QString &odt)
{
    UnZip unzip;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (unzip.openArchive(odt) != UnZip::Ok || unzip.extractFile(QStringLiteral("content.xml"), &buffer) != UnZip::Ok)
        return QString();
    return QString::fromUtf8(buffer.data());
}

QString rowTag(const char *name, int row)
{
    // One character per row, digits then letters: row 0 gives ">H0<", row 10 ">HA<", row 15
    // ">HF<".
    return QStringLiteral(">%1%2<").arg(QLatin1String(name)).arg(QChar(QLatin1Char("0123456789ABCDEFGHIJ"[row])));
}
} // namespace

class TestLogbookTemplate : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void everyMacroInTheBody();
    void toolsOpenIt();
    void printsOnePage();
};

void TestLogbookTemplate::layout()
{
    const ZipLayout z = parseLayout(readFile(DefaultTemplate));
    QVERIFY(z.ok);
    QVERIFY(!z.locals.isEmpty());
    // Office suites recognise the document by its first entry, stored.
    QCOMPARE(z.locals.first().name, QByteArray("mimetype"));
    QCOMPARE(z.locals.first().method, uint16_t(0));
    QCOMPARE(z.locals.first().data, QByteArray("application/vnd.oasis.opendocument.text"));
    QStringList names;
    for (const ZipRecord &r : z.locals)
        names << QString::fromLatin1(r.name);
    names.sort();
    // Sorting makes the check independent of entry order; an extra or a missing entry fails it.
    QCOMPARE(names, (QStringList{"META-INF/manifest.xml", "content.xml", "meta.xml", "mimetype", "styles.xml"}));
}

void TestLogbookTemplate::everyMacroInTheBody()
{
    const QString content = contentOf(DefaultTemplate);
    const int open = content.indexOf(QLatin1String("<office:body>"));
    const int close = content.indexOf(QLatin1String("</office:body>"));
    // indexOf returns -1 for a missing tag, so this also fails for empty or unreadable content.
    QVERIFY(open > 0 && close > open);
    const QString body = content.mid(open, close - open);
    for (const char *name : PageMacros)
        QVERIFY2(body.count(QStringLiteral(">%1<").arg(QLatin1String(name))) == 1, name);
    // Rows 16 to 19 are checked too, so a template with more rows than a page holds fails.
    for (int row = 0; row < 20; ++row) {
        for (const char *name : RowMacros)
            QCOMPARE(body.count(rowTag(name, row)), row < RowsPerPage ? 1 : 0);
    }
    // Knots, metres, nautical miles: the units its column heads name.
    QCOMPARE(body.count(QLatin1String(">XX:KMN<")), 1);
    // Nothing outside the body is ever filled.
    QVERIFY(!content.left(open).contains(QLatin1String(">H0<")));
}

void TestLogbookTemplate::toolsOpenIt()
{
    PLIX_REQUIRE_TOOL(unzip, "unzip");
    // unzip -t tests every entry of the archive; its output becomes the failure message.
    const ToolRun test = runTool(unzip, {"-t", DefaultTemplate});
    QVERIFY2(test.ok(), test.out.constData());
    PLIX_REQUIRE_ODFPY();
    QStringList paragraphs;
    QString error;
    QVERIFY2(odfParagraphs(DefaultTemplate, paragraphs, error), qPrintable(error));
    QVERIFY(paragraphs.contains(QStringLiteral("H0")));
    QVERIFY(paragraphs.contains(QStringLiteral("Audio notes")));
}

void TestLogbookTemplate::printsOnePage()
{
    PLIX_REQUIRE_OFFICE();
    QTemporaryDir work;
    QStringList pages;
    QString error;
    QVERIFY2(printedPages(DefaultTemplate, work.path(), pages, error), qPrintable(error));
    QCOMPARE(pages.size(), 1);
    // "HF" and "XAULF" are row macros of row 15, the last of a page, so the whole table must fit
    // on the single printed page.
    for (const char *text : {"Log book", "XDATE", "HF", "XAULF", "DMH", "Cruise run (NM)"})
        QVERIFY2(pages.first().contains(QLatin1String(text)), text);
}

QTEST_GUILESS_MAIN(TestLogbookTemplate)
#include "tst_logbook_template.moc"
