// Filling log book pages: a week of rows at one a minute into a page of
// twenty rows with office-suite table markup, each page joined and encoded
// as it would be written. For comparison, a day of the same rows filled by
// replacing every tag in the page text, one pass per macro. Then the
// template check of a content.xml of about 60 MB, as the wizard runs it when
// the user picks a template.
//
// bench_logbook [days]   (default 7)

#include "benchargs.h"
#include "bookmacros.h"
#include "converter.h"
#include "logreader.h"
#include "statrecord.h"
#include "zipbuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {
// Exposes the protected Converter members the benchmark drives directly, so page filling can be
// timed without a conversion of a recording.
class Book : public Converter
{
public:
    using Converter::pageTemplate;
    using Converter::replace;
    using Converter::resetLogBookPages;
    using Converter::setPageTotals;
    using Converter::setempty;
    // The template body and the macro set count are stored before resetLogBookPages is called.
    // main times this whole call and prints it as the template cut.
    void setup(const QString &body, int sets)
    {
        templateBody = body;
        macroSets = sets;
        optionBits = 0x2400;  // knots, nautical miles
        timezoneMin = 120;
        resetLogBookPages();
    }
};

// Row macros, 24 of them, each turned into a row tag by tagStr(row, name). The same list builds
// the table cells in pageBody and drives the per-row replacements in fillText.
const char *const Rows[] = {"H", "M", "X", "Y", "YK", "W", "Z", "ZK", "XCOG", "XHG", "XSOG", "XSTW",
                            "XRPM", "XLOG", "XWD", "XWT", "XWS", "XWA", "XWK", "XHP", "XHI", "XHO", "XAUF", "XAUL"};
// Page macros, 17 of them, each written once as a paragraph above the table. fillText replaces
// them where they stand between '>' and '<'.
const char *const Page[] = {"XXPN", "XDATE", "XTIMEZONE", "XDOFWEEK", "XRT", "XBAT1", "XBAT2", "XDLOG", "XDRUN",
                            "XCRUN", "TWF1", "TWF2", "TFUE", "EMH", "ETM", "TMH", "DMH"};

// One string table cell holding the given text inside a styled span. The style names are fixed, so
// every cell of every row has the same markup.
QString cell(const QString &text)
{
    return QStringLiteral("<table:table-cell table:style-name=\"Table1.A2\" office:value-type=\"string\">"
                          "<text:p text:style-name=\"P7\"><text:span text:style-name=\"T3\">%1</text:span></text:p>"
                          "</table:table-cell>")
        .arg(text);
}

QString pageBody(int sets)
{
    QString body = QStringLiteral("<office:text><text:sequence-decls/>");
    for (const char *name : Page)
        body += QStringLiteral("<text:p text:style-name=\"P2\">Page macro: <text:span text:style-name=\"T1\">%1</text:span></text:p>")
                    .arg(QLatin1String(name));
    body += QStringLiteral("<table:table table:name=\"Log\" table:style-name=\"Table1\">");
    for (int row = 0; row < sets; ++row) {
        body += QStringLiteral("<table:table-row table:style-name=\"Table1.1\">");
        for (const char *name : Rows)
            body += cell(tagStr(row, name).mid(1).chopped(1));
        body += QStringLiteral("</table:table-row>");
    }
    body += QStringLiteral("</table:table><text:p text:style-name=\"P9\"/></office:text>");
    return body;
}

// Sets one synthetic point on the reader. ResetVars comes first, as the other benchmarks call it
// between windows. The position drifts 1e-4 degrees a minute, so minute 10 gives lat 50.001 and
// lon -1.001.
void point(LogReader &r, int minute)
{
    r.ResetVars();
    r.lat = 50 + minute * 1e-4;
    r.lon = -1 - minute * 1e-4;
    // Each lambda writes one statistic slot of a quantity and sets its flag. median fills the
    // median slot and atPoint fills the at-point slot.
    auto median = [](double *s, bool *v, double x) {
        s[StatMedian] = x;
        *v = true;
    };
    auto atPoint = [](double *s, bool *v, double x) {
        s[StatAtPoint] = x;
        *v = true;
    };
    median(r.sog, &r.sogValid, 3.1);
    median(r.stw, &r.stwValid, 2.9);
    median(r.cog, &r.cogValid, 271);
    median(r.heading, &r.headingValid, 268);
    median(r.tws, &r.trueWindValid, 7.5);
    // twd and awa get a median but no flag of their own. The wind flags are set by the tws and aws
    // lines.
    r.twd[StatMedian] = 190;
    median(r.twa, &r.twaValid, 80);
    median(r.aws, &r.apparentWindValid, 9);
    r.awa[StatMedian] = 40;
    median(r.engineRpm[0], &r.engineRpmValid[0], 1800);
    median(r.battery1, &r.battery1Valid, 12.6);
    // The log total grows 0.05 a minute, so minute 60 gives 1003.
    atPoint(r.logTotal, &r.logValid, 1000 + minute * 0.05);
    atPoint(r.atmPressure, &r.atmPressureValid, 1013);
    atPoint(r.humidityInside, &r.humidityInsideValid, 55);
    atPoint(r.humidityOutside, &r.humidityOutsideValid, 80);
    atPoint(r.tankLevel[0], &r.tankLevelValid[0], 60);
    // Engine hours rise by one a minute. Their time advances 60 s a minute on the same base as the
    // row times in fillSlots.
    r.engineHours[0][StatMin] = 1000 + minute;
    r.engineHoursValid[0] = true;
    r.engineHoursTime[0] = 1625119200 + minute * 60;
}

// Fills `rows` rows through the page slots; returns bytes written.
qint64 fillSlots(Book &book, LogReader &reader, int rows, int sets)
{
    // A page is filled row by row through its slots. When the row count reaches sets, the totals
    // are set and the page is encoded to UTF-8 and counted, and then the page is reset for the
    // next one. If sets were 20, a week's 10080 rows would fill exactly 504 pages and leave no
    // partial page.
    BookPage page(&book.pageTemplate);
    qint64 bytes = 0;
    int row = 0;
    for (int minute = 0; minute < rows; ++minute) {
        point(reader, minute);
        const QDateTime t = QDateTime::fromSecsSinceEpoch(1625119200 + qint64(minute) * 60, Qt::UTC);
        book.replace(row, &page, &reader, t, 0, nullptr, nullptr);
        if (++row == sets) {
            book.setPageTotals(&page);
            bytes += page.toUtf8().size();
            page.reset();
            row = 0;
        }
    }
    // A partial last page has its leftover slots emptied with setempty before the totals, so it is
    // encoded and counted like a full one.
    if (row > 0) {
        for (; row < sets; ++row)
            book.setempty(row, &page);
        book.setPageTotals(&page);
        bytes += page.toUtf8().size();
    }
    return bytes;
}

// The same rows by replacing each tag in the page text (row values only).
qint64 fillText(const QString &body, int rows, int sets)
{
    // For each row, every tag of that row and every page tag is replaced across the whole page
    // string, one pass per macro. The cost therefore grows with the page length. Page tags are
    // gone after the first row, but each later row still searches for them. Values are minute %
    // 100.
    QString page = body;
    qint64 bytes = 0;
    int row = 0;
    for (int minute = 0; minute < rows; ++minute) {
        for (const char *name : Rows)
            page.replace(tagStr(row, name), QStringLiteral(">%1<").arg(minute % 100));
        for (const char *name : Page)
            page.replace(QLatin1Char('>') + QLatin1String(name) + QLatin1Char('<'), QStringLiteral(">x<"));
        if (++row == sets) {
            bytes += page.toUtf8().size();
            page = body;
            row = 0;
        }
    }
    return bytes;
}
// Checks a template whose content.xml holds this body; prints the time.
void checkTemplate(const char *label, const QString &body)
{
    // The body is wrapped in a minimal content.xml and stored as the only entry of template.odt.
    // Only ParseTemplate is timed, not the writing. If the write fails, the function prints a
    // message and returns without a time.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.odt"));
    const QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content><office:body>"
                               + body.toUtf8() + "</office:body></office:document-content>";
    ZipBuilder zip;
    zip.add(ZipBuilder::stored("content.xml", content));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(zip.finish()) < 0 || !f.flush()) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }
    f.close();
    Converter converter;
    QString report;
    QElapsedTimer timer;
    timer.start();
    const bool ok = converter.ParseTemplate(path, &report);
    const qint64 ns = timer.nsecsElapsed();
    std::printf("template check, %s: content.xml %.1f MB in %.3f s, %s, %d macro sets\n", label, content.size() / 1e6,
                ns / 1e9, ok ? "usable" : "refused", converter.macroSets);
}

// About `bytes` of text paragraphs, then one page of macros.
QString textThenPage(int bytes, const QString &page)
{
    // The name XDATE appears in the paragraph's span, but not on its own between '>' and '<'. The
    // text is ASCII, so the size in characters equals the size in bytes.
    const QString paragraph = QStringLiteral("<text:p text:style-name=\"P1\">Wind backing south-west, "
                                             "reefed the main at the <text:span text:style-name=\"T2\">"
                                             "XDATE buoy</text:span>; HW 14:20.</text:p>");
    QString body;
    body.reserve(bytes + page.size());
    // Paragraphs are added until body plus page reaches bytes. The result is at least bytes and
    // goes over by less than one paragraph.
    while (body.size() + page.size() < bytes)
        body += paragraph;
    return body + page;
}

// The page repeated to about `bytes`.
QString pagesRepeated(int bytes, const QString &page)
{
    QString body;
    body.reserve(bytes + page.size());
    // Whole pages are added only while one more still stays under bytes. The result ends below
    // bytes by less than one page, and it is empty if a page alone reaches bytes.
    while (body.size() + page.size() < bytes)
        body += page;
    return body;
}
} // namespace

int main(int argc, char **argv)
{
    static const char Usage[] = "usage: bench_logbook [days]\n";
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, {});
    // Rows a minute apart: a year of them is far more than any log book.
    const std::optional<qint64> dayCount =
        line && line->positional.size() <= 1 ? countAt(*line, 0, 7, 366) : std::nullopt;
    if (!dayCount)
        return usageError(Usage);
    QCoreApplication app(argc, argv);
    const int days = int(*dayCount);
    // Rows are one a minute, so the default 7 days give 10080 rows. The largest allowed count, 366
    // days, gives 527040 rows, which still fits an int.
    const int rows = days * 24 * 60;
    // A page holds as many rows as the template's macro sets allow.
    const int sets = MaxMacroSets;
    const QString body = pageBody(sets);
    LogReader reader(0, QStringLiteral("/nonexistent/filters.ini"));

    Book book;
    QElapsedTimer timer;
    timer.start();
    book.setup(body, sets);
    // The timer is not restarted between these reads. The slot time printed below therefore
    // includes the template cut.
    const qint64 cut = timer.nsecsElapsed();
    const qint64 bytes = fillSlots(book, reader, rows, sets);
    const qint64 slotNs = timer.nsecsElapsed();
    std::printf("page body %d characters, %d rows a page\n", body.size(), sets);
    std::printf("slots: %d rows (%d days) in %.3f s (template cut %.3f ms), %lld bytes of pages\n", rows, days,
                slotNs / 1e9, cut / 1e6, bytes);

    // The text replacement runs over one day only. The week figure scales it by 7, so 2.0 s for a
    // day prints as 14.0 s.
    const int dayRows = 24 * 60;
    timer.restart();
    const qint64 textBytes = fillText(body, dayRows, sets);
    const qint64 textNs = timer.nsecsElapsed();
    std::printf("text replacement: %d rows (1 day) in %.3f s, %lld bytes; a week would take about %.1f s\n", dayRows,
                textNs / 1e9, textBytes, textNs / 1e9 * 7);

    // The same size in characters and in bytes, since both bodies are ASCII.
    const int templateBytes = 60 * 1000 * 1000;
    checkTemplate("text then one page", textThenPage(templateBytes, body));
    checkTemplate("page repeated", pagesRepeated(templateBytes, body));
    return 0;
}
