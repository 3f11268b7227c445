// Templates made by a real office suite: LibreOffice (headless) turns HTML
// documents into ODT, so the macros sit in its own markup with styles and
// spans; the check must find exactly the macros a user sees as whole words
// in their own cells and paragraphs. Skips (fails where checkers are
// required) when soffice is not installed.

#include "booktest.h"
#include "optionmask.h"
#include "tools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A first start of the office suite builds its profile; on a busy machine
// that alone can take minutes.
constexpr int ConversionTimeoutMs = 9 * 60 * 1000;

// Three rows. The page number is bold and the date italic inside their
// paragraph (spans), whole bold cells get a paragraph style; the speed over
// ground is split by formatting in row 0 and has a blank in row 1, and the
// weekday and engine-hour words share their paragraphs with other text.
const char ThreeRows[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Log</title></head><body>
<p>Page <b>XXPN</b> date <i>XDATE</i> XDOFWEEK</p>
<p>XTIMEZONE</p>
<p><span style="color:#ff0000">XX:KMN</span></p>
<table border="1">
<tr><td>H0</td><td><b>M0</b></td><td>X0</td><td>XCOG0</td><td><b>X</b>SOG0</td><td>XAUF0</td></tr>
<tr><td>H1</td><td><b>M1</b></td><td>X1</td><td>XCOG1</td><td>XSOG1 </td><td>XAUF1</td></tr>
<tr><td>H2</td><td><b>M2</b></td><td>X2</td><td>XCOG2</td><td>XSOG2</td><td><u>XAUF2</u></td></tr>
</table>
<p>EMH ETM XRT</p>
<p><b>TMH</b></p>
<p>TWF1</p><p>TWF1</p>
</body></html>
)";

// Twenty rows of the hour macro, rows 10 to 19 lettered, and a units macro
// in lower case.
QByteArray twentyRows()
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Log</title></head><body>"
                      "<p>xx:kmn</p><table border=\"1\">";
    for (int row = 0; row < 20; ++row)
        html += "<tr><td>H" + QByteArray(1, "0123456789ABCDEFGHIJ"[row]) + "</td><td>M"
                + QByteArray(1, "0123456789ABCDEFGHIJ"[row]) + "</td></tr>";
    html += "</table><p>H10</p></body></html>";
    return html;
}

QString expectedReport(int sets, const QString &path, bool units, const QList<int> &page, const QList<int> &rows)
{
    static const char *const pageLines[] = {
        "\r\n\r\nXXPN (page numbers): %1\r\n", "XDATE (dates): %1\r\n", "XTIMEZONE: %1\r\n", "XDOFWEEK: %1\r\n",
        "XRT (summary recording time): %1\r\n", "XBAT1 (battery 1 voltage): %1\r\n",
        "XBAT2 (battery 2 voltage): %1\r\n", "XDLOG (day's log): %1\r\n", "XDRUN (day's run): %1\r\n",
        "XCRUN (cruise run): %1\r\n", "TWF1 (fresh water tank #1): %1\r\n", "TWF2 (fresh water tank #2): %1\r\n",
        "TFUE (fuel in tanks): %1\r\n", "EMH (motor hours, 1st record): %1\r\n",
        "ETM (motor hours, 1st record time): %1\r\n", "TMH (final motor hours): %1\r\n",
        "DMH (day's' motor hours): %1\r\n"};
    static const char *const rowLines[] = {
        "\r\nHn (hour): %1\r\n", "Mn (minutes): %1\r\n\r\n", "Xn (lattitude degrees): %1\r\n",
        "Yn (lattitude minutes): %1\r\n", "YKn (thousandths of a minute): %1\r\n\r\n",
        "Wn (longitude degrees): %1\r\n", "Zn (longitude minutes): %1\r\n",
        "ZKn (thousandths of a minute): %1\r\n\r\n", "XCOGn (COG): %1\r\n", "XHGn (headings): %1\r\n",
        "XSOGn (SOG): %1\r\n", "XSTWn (STW): %1\r\n\r\n", "XRPMn (RPM of engine 1): %1\r\n",
        "XLOGn (log distance'): %1\r\n", "XWDn (TWD): %1\r\n", "XWTn (TWA): %1\r\n", "XWSn (TWS): %1\r\n",
        "XWAn (AWA): %1\r\n", "XWKn (AWS): %1\r\n", "XHPn (pressure): %1\r\n", "XHIn (humudity inside): %1\r\n",
        "XHOn (humudity outside): %1\r\n", "XAUFn (1st audio file): %1\r\n", "XAULn (last audio file): %1\r\n"};
    QString text = QStringLiteral("%1 macro sets are found in template:\r\n").arg(sets) + path
                   + QStringLiteral("\r\n\r\nTemplate units settings (XX:) are ")
                   + (units ? QStringLiteral("found") : QStringLiteral("NOT found"));
    for (int i = 0; i < 17; ++i)
        text += QString::fromLatin1(pageLines[i]).arg(page.value(i));
    for (int i = 0; i < 24; ++i)
        text += QString::fromLatin1(rowLines[i]).arg(rows.value(i));
    return text;
}
} // namespace

class TestBookTemplateOffice : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString threeRows;
    QString twenty;

private slots:
    void initTestCase()
    {
        PLIX_REQUIRE_TOOL(soffice, "soffice");
        QDir d(dir.path());
        QVERIFY(d.mkpath(QStringLiteral("html")));
        const auto put = [&d](const QString &name, const QByteArray &bytes) {
            QFile f(d.filePath(QStringLiteral("html/") + name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
        };
        QVERIFY(put(QStringLiteral("threerows.html"), ThreeRows));
        QVERIFY(put(QStringLiteral("twenty.html"), twentyRows()));

        // One start of the office suite converts both, with a profile of its own.
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(d.filePath("profile")).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), QStringLiteral("odt:writer8"), QStringLiteral("--outdir"),
                          d.filePath(QStringLiteral("odt")), d.filePath(QStringLiteral("html/threerows.html")),
                          d.filePath(QStringLiteral("html/twenty.html"))});
        QVERIFY(p.waitForStarted());
        if (!p.waitForFinished(ConversionTimeoutMs)) {
            p.kill();
            p.waitForFinished();
            QFAIL("soffice did not finish");
        }
        threeRows = d.filePath(QStringLiteral("odt/threerows.odt"));
        twenty = d.filePath(QStringLiteral("odt/twenty.odt"));
        QVERIFY2(QFile::exists(threeRows) && QFile::exists(twenty), p.readAll().constData());
    }

    void threeRowsWithSpansAndStyles()
    {
        BookProbe c;
        c.optionBits = OptUnitMask | OptNewPageAtMidnight;
        QString report;
        QVERIFY2(c.ParseTemplate(threeRows, &report), qPrintable(report));
        QCOMPARE(c.macroSets, 3);
        //                              XXPN XDATE XTZ XDOFW XRT XBAT1 XBAT2 XDLOG XDRUN XCRUN TWF1 TWF2 TFUE EMH ETM TMH DMH
        const QList<int> page = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0};
        //                              H  M  X  Y  YK W  Z  ZK COG HG SOG ...                                     XAUF
        const QList<int> rows = {3, 3, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0};
        QCOMPARE(report, expectedReport(3, threeRows, true, page, rows));
        QCOMPARE(c.optionBits, quint64(OptNewPageAtMidnight | OptLiters | OptKnots | OptNauticalMiles));
        // The units macro's paragraph stays, empty.
        QVERIFY(!c.templateBody.contains(QLatin1String("XX:")));
        QVERIFY(c.templateHead.endsWith(QLatin1String("<office:body>")));
        QVERIFY(c.templateTail.startsWith(QLatin1String("</office:body>")));
    }

    void twentyRowsLowerCaseUnits()
    {
        BookProbe c;
        c.optionBits = OptFeet;
        QString report;
        QVERIFY2(c.ParseTemplate(twenty, &report), qPrintable(report));
        QCOMPARE(c.macroSets, 20);
        // Counts not listed are 0.
        QCOMPARE(report, expectedReport(20, twenty, false, QList<int>(), QList<int>{20, 20}));
        QCOMPARE(c.optionBits, quint64(OptFeet));
        QVERIFY(c.templateBody.contains(QLatin1String("xx:kmn")));
    }
};

QTEST_GUILESS_MAIN(TestBookTemplateOffice)
#include "tst_booktemplate_office.moc"
