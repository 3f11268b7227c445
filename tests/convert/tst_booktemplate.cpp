// The log book template check: failures, the split, macro sets, the units
// macro and the report, on archives composed in the test.

#include "booktest.h"
#include "bookmacros.h"
#include "bookpage.h"
#include "optionmask.h"
#include "templatecontent.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Rows 0 to n-1 of the hour macro, as a table would hold them.
QByteArray hourRows(int n)
{
    // Row i's hour uses character i of "0123456789ABCDEFGHIJ", so n must not pass 20. Rows run H0
    // to H9, then HA onward.
    QByteArray rows;
    for (int i = 0; i < n; ++i)
        rows += "<text:p>H" + QByteArray(1, "0123456789ABCDEFGHIJ"[i]) + "</text:p>";
    return rows;
}

const QByteArray Padding(120, ' ');  // keeps small bodies above the 100-byte floor

// The counting done the plain way, one search of the body per tag, as the
// reference for the one-scan counts.
int searchCount(const QString &body, const QString &tag)
{
    // A non-overlapping count: after a match the search resumes past it, so ">H0<>H0<" counts 2.
    int count = 0;
    for (int at = body.indexOf(tag); at >= 0; at = body.indexOf(tag, at + tag.size()))
        ++count;
    return count;
}

int searchRows(const QString &body, const char *name)
{
    // Rows are counted up to the first missing one: H0, H1 and H3 give 2.
    for (int row = 0; row < MaxMacroSets; ++row) {
        if (!body.contains(tagStr(row, name)))
            return row;
    }
    return MaxMacroSets;
}

QString pageTag(const char *name)
{
    return QLatin1Char('>') + QLatin1String(name) + QLatin1Char('<');
}

// The report of a body that has been checked (`after`, units macro taken
// out) with `sets` macro sets, every count searched for.
QString searchedReport(const QString &after, int sets, bool unitsFound, const QString &path)
{
    // Puts a number in place of a line's %d. The report's line breaks come from these format
    // strings and the two fixed texts below.
    auto line = [](const char *format, int n) {
        return QString::fromLatin1(format).replace(QLatin1String("%d"), QString::number(n));
    };
    // The set count line, then the path.
    QString report = line("%d macro sets are found in template:\r\n", sets) + path;
    report += QLatin1String("\r\n\r\nTemplate units settings (XX:) are ");
    report += unitsFound ? QLatin1String("found") : QLatin1String("NOT found");
    // Page macros are counted in the body after the check, so a units macro that was taken out is
    // not counted.
    for (const MacroInfo &macro : pageMacros)
        report += line(macro.reportLine, searchCount(after, pageTag(macro.name)));
    // The hour line shows the set count itself. Every other row macro shows its own number of
    // consecutive rows.
    report += line(rowMacros[RowH].reportLine, sets);
    for (int i = RowH + 1; i < RowMacroCount; ++i)
        report += line(rowMacros[i].reportLine, searchRows(after, rowMacros[i].name));
    return report;
}

// Bodies made of pieces that build whole, overlapping, adjacent and partial
// macro texts, blanks, markup and non-ASCII text; the same bodies on every run.
QStringList randomBodies(int n, quint32 seed)
{
    QStringList pieces = {QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("<p>"), QStringLiteral("</p>"),
                          QStringLiteral("<s/>"), QStringLiteral(" "), QStringLiteral("XX:"), QStringLiteral("KMN"),
                          QStringLiteral("MF"), QStringLiteral("k"), QStringLiteral("10"), QStringLiteral("h0"),
                          QStringLiteral("\u00e9"), QString::fromUtf8("\xf0\x9f\x98\x80"), QStringLiteral("><"),
                          QStringLiteral(">>"), QStringLiteral("<<"), QStringLiteral("&gt;")};
    // Single digits and letters, so names and row digits can also be built from parts.
    for (const char c : QByteArray("0123456789ABCDEFGHIJKZ"))
        pieces << QString(QLatin1Char(c));
    // Every page name both bare and as a tag.
    for (const MacroInfo &m : pageMacros)
        pieces << QLatin1String(m.name) << pageTag(m.name);
    QRandomGenerator random(seed);
    // Each row macro bare and in three tags of random rows. They are drawn from the same
    // generator, so the seed fixes the pieces too.
    for (const MacroInfo &m : rowMacros) {
        pieces << QLatin1String(m.name);
        for (int k = 0; k < 3; ++k)
            pieces << tagStr(int(random.bounded(MaxMacroSets)), m.name);
    }
    QStringList bodies;
    for (int b = 0; b < n; ++b) {
        QString body;
        // Between 1 and 120 pieces per body.
        const int length = 1 + int(random.bounded(120));
        for (int i = 0; i < length; ++i)
            body += pieces.at(int(random.bounded(pieces.size())));
        bodies << body;
    }
    return bodies;
}
} // namespace

class TestBookTemplate : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    int serial = 0;

    QString templ(const QByteArray &content)
    {
        // Each file gets a new name from serial, so no test reads another test's file.
        const QString path = dir.filePath(QStringLiteral("t%1.odt").arg(++serial));
        if (!writeTemplate(path, content))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString archive(const QByteArray &bytes)
    {
        // Writes the bytes exactly as given, with nothing built around them.
        const QString path = dir.filePath(QStringLiteral("a%1.odt").arg(++serial));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void tagStrUsesBase20()
    {
        // Rows from 10 on use letters, 10 → A and 19 → J, and the name is upper-cased, so "yk"
        // gives YK.
        QCOMPARE(tagStr(0, "H"), QStringLiteral(">H0<"));
        QCOMPARE(tagStr(9, "XCOG"), QStringLiteral(">XCOG9<"));
        QCOMPARE(tagStr(10, "H"), QStringLiteral(">HA<"));
        QCOMPARE(tagStr(19, "yk"), QStringLiteral(">YKJ<"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Valid content, for the rows where the failure lies in the file or archive rather than in
        // the content.
        const QByteArray ok = contentXml(hourRows(1) + Padding);
        // The expected message. The check adds the template's path after it.
        QTest::newRow("missing") << "missing" << QByteArray() << "Unable to open template file:\r\n\r\n";
        // (1): the path is a folder or is not an archive.
        QTest::newRow("folder") << "folder" << QByteArray() << "Template file is broken (1):\r\n\r\n";
        QTest::newRow("not an archive") << "raw" << ok << "Template file is broken (1):\r\n\r\n";
        // (2): the archive has no usable content.xml: it is missing, declared too large, inflates
        // past its declared size or fails its CRC.
        QTest::newRow("no content.xml") << "nocontent" << ok << "Template file is broken (2):\r\n\r\n";
        QTest::newRow("declared above 64 MiB") << "declaredhuge" << ok << "Template file is broken (2):\r\n\r\n";
        QTest::newRow("inflates past its size") << "bomb" << ok << "Template file is broken (2):\r\n\r\n";
        QTest::newRow("bad crc") << "badcrc" << ok << "Template file is broken (2):\r\n\r\n";
        // (3): content of 99 bytes is below the 100-byte floor.
        QTest::newRow("99 bytes") << "zip" << QByteArray(99, 'x') << "Template file is broken (3):\r\n\r\n";
        QTest::newRow("no opening tag") << "zip" << QByteArray(200, 'x') + "</office:body>"
                                        << "Template file is broken, check <office:body> tag:\r\n\r\n";
        QTest::newRow("no closing tag") << "zip" << "<office:body>" + QByteArray(200, 'x')
                                        << "Template file is broken, check <office:body> tag:\r\n\r\n";
        // Here the body element is the document's root rather than a child of one.
        QTest::newRow("opening tag first") << "zip" << "<office:body>>H0<" + Padding + "</office:body>"
                                           << "Template file is broken, check <office:body> tag:\r\n\r\n";
        QTest::newRow("closing before opening")
            << "zip" << "<x></office:body>" + Padding + "<office:body>>H0<" + Padding + "</office:body>"
            << "Template file is broken, check <office:body> tag:\r\n\r\n";
        // The zero byte ends what is read, so the closing tag after it is not found.
        QTest::newRow("zero byte cuts the body off")
            << "zip" << QByteArray("<x><office:body>>H0<") + '\0' + Padding + "</office:body>"
            << "Template file is broken, check <office:body> tag:\r\n\r\n";
        // The tags found first must be the body element's own, in a
        // well-formed document: else the log book would be no XML document.
        const QString BodyTag = QStringLiteral("Template file is broken, check <office:body> tag:\r\n\r\n");
        const QByteArray row = "<p>H0</p>" + Padding;
        QTest::newRow("opening tag in a comment before the body")
            << "zip" << "<x><!-- <office:body> --><office:body>" + row + "</office:body></x>" << BodyTag;
        QTest::newRow("opening tag in CDATA before the body")
            << "zip" << "<x><t><![CDATA[<office:body>]]></t><office:body>" + row + "</office:body></x>" << BodyTag;
        QTest::newRow("a second body inside the body")
            << "zip" << "<x><office:body><office:body>" + row + "</office:body></office:body></x>" << BodyTag;
        QTest::newRow("an empty second body inside the body")
            << "zip" << "<x><office:body><office:body/>" + row + "</office:body></x>" << BodyTag;
        QTest::newRow("a second body after the body")
            << "zip" << "<x><office:body>" + row + "</office:body><office:body/></x>" << BodyTag;
        QTest::newRow("body deeper than the root's child")
            << "zip" << "<x><y><office:body>" + row + "</office:body></y></x>" << BodyTag;
        // An element opened in the body and not closed there.
        QTest::newRow("element left open") << "zip" << "<x><office:body><p>" + row + "</office:body></x>" << BodyTag;
        QTest::newRow("text after the document") << "zip" << "<x><office:body>" + row + "</office:body></x>text"
                                                 << BodyTag;
        QTest::newRow("zero byte after the document")
            << "zip" << QByteArray("<x><office:body>" + row + "</office:body></x>") + '\0' << BodyTag;
        QTest::newRow("control character in the body")
            << "zip" << "<x><office:body>" + row + "\x01</office:body></x>" << BodyTag;
        // The split works, but there is nothing between the tags.
        QTest::newRow("empty body") << "zip" << "<x>" + Padding + "<office:body></office:body></x>"
                                    << "Template file is broken or document is empty:\r\n\r\n";
        // None of H1, "H 0" or "h0" is H0. The search is case-sensitive, and H1 alone makes no
        // set.
        QTest::newRow("no H0") << "zip" << contentXml("<p>H1</p><p>H 0</p><p>h0</p>" + Padding)
                               << "H0 macro is not found in template:\r\n\r\n";
    }

    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QString path;
        if (kind == "missing") {
            path = dir.filePath(QStringLiteral("none.odt"));
        } else if (kind == "folder") {
            path = dir.filePath(QStringLiteral("folder.odt"));
            // A folder in place of the file.
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "raw") {
            path = archive(content);
        } else if (kind == "nocontent") {
            ZipBuilder b;
            // An archive whose only entry is styles.xml.
            b.add(ZipBuilder::deflated("styles.xml", content));
            path = archive(b.finish());
        } else if (kind == "declaredhuge") {
            ZipBuilder::Entry e = ZipBuilder::stored("content.xml", content);
            // The entry claims one byte more than MaxTemplateContentBytes.
            e.uncompressedSize = uint32_t(MaxTemplateContentBytes + 1);
            ZipBuilder b;
            b.add(e);
            path = archive(b.finish());
        } else if (kind == "bomb") {
            // 1 MiB of zeros that claims to be a tenth of that.
            const QByteArray big(1 << 20, '\0');
            ZipBuilder::Entry e = ZipBuilder::deflated("content.xml", big);
            e.uncompressedSize = 100 * 1024;
            ZipBuilder b;
            b.add(e);
            path = archive(b.finish());
        } else if (kind == "badcrc") {
            ZipBuilder::Entry e = ZipBuilder::deflated("content.xml", content);
            // Flips one CRC bit so that it no longer matches the data.
            e.crc ^= 1;
            ZipBuilder b;
            b.add(e);
            path = archive(b.finish());
        } else {
            // Every "zip" kind: the content written as content.xml by writeTemplate.
            path = templ(content);
        }

        BookProbe c;
        // Old texts and a nonzero set count show what a failure clears and what it keeps.
        c.templateHead = QStringLiteral("old head");
        c.templateBody = QStringLiteral("old body");
        c.templateTail = QStringLiteral("old tail");
        c.macroSets = 7;
        QString report = QStringLiteral("before:");
        QVERIFY(!c.ParseTemplate(path, &report));
        // The message and path are added to what the report already held.
        QCOMPARE(report, QStringLiteral("before:") + message + path);
        // Every failure leaves no macro sets.
        QCOMPARE(c.macroSets, 0);
        if (!message.startsWith(QLatin1String("Template file is broken or document"))
            && !message.startsWith(QLatin1String("H0"))) {
            // Failures before the split keep the previous texts.
            QCOMPARE(c.templateHead, QStringLiteral("old head"));
            QCOMPARE(c.templateBody, QStringLiteral("old body"));
            QCOMPARE(c.templateTail, QStringLiteral("old tail"));
        }
    }

    void emptyBodyLeavesTheNewTexts()
    {
        const QByteArray content = "<x>" + Padding + "<office:body></office:body><y/></x>";
        BookProbe c;
        c.templateBody = QStringLiteral("old body");
        QString report;
        QVERIFY(!c.ParseTemplate(templ(content), &report));
        // The split happened before the empty check, so head and tail are the new file's texts and
        // the body is empty.
        QCOMPARE(c.templateHead, QString::fromLatin1("<x>" + Padding + "<office:body>"));
        QCOMPARE(c.templateBody, QString());
        QCOMPARE(c.templateTail, QStringLiteral("</office:body><y/></x>"));
    }

    void exactly100BytesIsEnough()
    {
        QByteArray content = "<x><office:body><p>H0</p></office:body></x>";
        // Blanks after "<x>" bring the content to exactly 100 bytes, the floor itself.
        content.insert(3, QByteArray(100 - content.size(), ' '));
        QCOMPARE(content.size(), 100);
        BookProbe c;
        QString report;
        QVERIFY2(c.ParseTemplate(templ(content), &report), qPrintable(report));
        QCOMPARE(c.macroSets, 1);
    }

    void split()
    {
        const QByteArray body = QByteArrayLiteral("<p>H0</p><p>\xc3\xa9</p><p>M0</p>") + Padding;
        const QByteArray content = contentXml(body);
        BookProbe c;
        QString report;
        QVERIFY2(c.ParseTemplate(templ(content), &report), qPrintable(report));
        const QString text = QString::fromUtf8(content);
        // 13 is the length of "<office:body>", so the head ends with the opening tag and the tail
        // starts with the closing one.
        const int open = text.indexOf(QLatin1String("<office:body>")) + 13;
        const int close = text.indexOf(QLatin1String("</office:body>"));
        QCOMPARE(c.templateHead, text.left(open));
        // The body is decoded from UTF-8, so é is one character.
        QCOMPARE(c.templateBody, QString::fromUtf8(body));
        QCOMPARE(c.templateTail, text.mid(close));
        // The split neither loses nor adds anything.
        QCOMPARE(c.templateHead + c.templateBody + c.templateTail, text);
    }

    void tagsOutsideTheBodyElsewhere()
    {
        // Tags in comments after the body's own, or in an attribute's text
        // as a reference, are no tags: the document is well-formed.
        const QByteArray content = "<?xml version=\"1.0\"?>\r\n<x a=\"&lt;office:body>\"><office:body><p>H0</p>"
                                   + Padding + "</office:body><!-- <office:body></office:body> --></x>\r\n";
        BookProbe c;
        QString report;
        QVERIFY2(c.ParseTemplate(templ(content), &report), qPrintable(report));
        // The body is the body element's own content. The escaped tag in the attribute and the
        // commented pair after it are not taken.
        QCOMPARE(c.templateBody, QString::fromLatin1("<p>H0</p>" + Padding));
    }

    void macroSets_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("sets");
        // Counting stops at the first missing hour, so H6 after the gap adds nothing.
        QTest::newRow("H0 to H4 and H6") << hourRows(5) + "<p>H6</p><p>M6</p>" << 5;
        QTest::newRow("twenty rows A to J") << hourRows(20) << 20;
        // Row 10 is HA, so H10 is no row tag.
        QTest::newRow("H10 is not the eleventh row") << hourRows(10) + "<p>H10</p>" << 10;
        // Markup inside the name breaks the tag, so no set is found and the check fails.
        QTest::newRow("split by formatting") << QByteArray("<p><span>H</span>0</p>") << 0;
        QTest::newRow("blank after the name") << QByteArray("<p>H0 </p>") << 0;
        // A tag inside a comment still counts.
        QTest::newRow("the search knows no XML") << QByteArray("<!-- >H0< -->") << 1;
        QTest::newRow("a > in the text before") << QByteArray("<p>a>H0</p>") << 1;
        QTest::newRow("order does not matter") << QByteArray("<p>H1</p><p>H0</p>") << 2;
    }

    void macroSets()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, sets);
        BookProbe c;
        QString report;
        // The check succeeds only when there is at least one set.
        QCOMPARE(c.ParseTemplate(templ(contentXml(body + Padding)), &report), sets > 0);
        QCOMPARE(c.macroSets, sets);
    }

    void unitsMacro_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("found");
        QTest::addColumn<quint64>("units");  // unit bits after the check, from all units set
        QTest::addColumn<QByteArray>("bodyAfter");
        // Litres lies outside what the macro sets, so it stays on in every found case.
        const quint64 kept = OptLiters;  // the macro leaves litres alone
        // K first sets knots and N third sets nautical miles. The macro text is removed, which
        // leaves an empty paragraph.
        QTest::newRow("K M N") << QByteArray("<p>XX:KMN</p><p>H0</p>") << true
                               << quint64(kept | OptKnots | OptNauticalMiles) << QByteArray("<p></p><p>H0</p>");
        // M first and K third clear knots and nautical miles; F second sets feet.
        QTest::newRow("M F K") << QByteArray("<p>XX:MFK</p><p>H0</p>") << true << quint64(kept | OptFeet)
                               << QByteArray("<p></p><p>H0</p>");
        // M, M, K clears all three unit bits that the macro controls.
        QTest::newRow("M M K") << QByteArray("<p>XX:MMK</p><p>H0</p>") << true << quint64(kept)
                               << QByteArray("<p></p><p>H0</p>");
        // A rejected form leaves the unit bits, all set, and the body untouched.
        QTest::newRow("lower case") << QByteArray("<p>XX:kmn</p><p>H0</p>") << false << quint64(OptUnitMask)
                                    << QByteArray("<p>XX:kmn</p><p>H0</p>");
        QTest::newRow("two letters") << QByteArray("<p>XX:KM</p><p>H0</p>") << false << quint64(OptUnitMask)
                                     << QByteArray("<p>XX:KM</p><p>H0</p>");
        QTest::newRow("four letters") << QByteArray("<p>XX:KMNN</p><p>H0</p>") << false << quint64(OptUnitMask)
                                      << QByteArray("<p>XX:KMNN</p><p>H0</p>");
        QTest::newRow("wrong speed letter") << QByteArray("<p>XX:NMN</p><p>H0</p>") << false
                                            << quint64(OptUnitMask) << QByteArray("<p>XX:NMN</p><p>H0</p>");
        // Only the first XX: is read, so an invalid first one hides a valid second.
        QTest::newRow("only the first is read") << QByteArray("<p>XX:kmn</p><p>XX:KMN</p><p>H0</p>") << false
                                                << quint64(OptUnitMask)
                                                << QByteArray("<p>XX:kmn</p><p>XX:KMN</p><p>H0</p>");
        // A units macro at position 0 is not taken.
        QTest::newRow("at the body's start") << QByteArray(">XX:KMN<p>H0</p>") << false << quint64(OptUnitMask)
                                             << QByteArray(">XX:KMN<p>H0</p>");
        QTest::newRow("cut off by the end") << QByteArray("<p>H0</p>>XX:KM") << false << quint64(OptUnitMask)
                                            << QByteArray("<p>H0</p>>XX:KM");
    }

    void unitsMacro()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, found);
        QFETCH(quint64, units);
        QFETCH(QByteArray, bodyAfter);
        // Unit macro alone, without the padding, on the body itself.
        BookProbe c;
        // OptWind is set to show that bits outside OptUnitMask survive.
        c.optionBits = OptUnitMask | OptWind;
        c.templateBody = QString::fromLatin1(body);
        QCOMPARE(c.templatesUnitsOptions(), found);
        QCOMPARE(c.optionBits & OptUnitMask, units);
        QCOMPARE(c.optionBits & OptWind, quint64(OptWind));
        QCOMPARE(c.templateBody, QString::fromLatin1(bodyAfter));

        // Through the check, with its report line.
        if (body.startsWith('>') || body.endsWith("KM"))
            return;  // the padding would move or complete it
        BookProbe d;
        // Only unit bits are set, so the result must equal the expected units exactly.
        d.optionBits = OptUnitMask;
        QString report;
        QVERIFY2(d.ParseTemplate(templ(contentXml(body + Padding)), &report), qPrintable(report));
        // The report line names the outcome of the units search.
        QVERIFY(report.contains(found ? QLatin1String("(XX:) are found\r\n") : QLatin1String("(XX:) are NOT found\r\n")));
        QCOMPARE(d.optionBits, units);
        QCOMPARE(d.templateBody, QString::fromLatin1(bodyAfter + Padding));
    }

    void counts()
    {
        BookProbe c;
        // XDATE in three cells counts 3, while "XDATE " and the one split by <s/> do not count.
        // ">XRT<" inside "<p>>XRT<</p>" counts once.
        c.templateBody = QStringLiteral("<p>ETM</p><p>XDATE</p><a>XDATE</a><b>XDATE</b><p>XDATE </p><p>X<s/>DATE</p>"
                                        "<p>H0</p><p>H1</p><p>M0</p><p>>XRT<</p>");
        QCOMPARE(c.countTemplates("XDATE"), 3);
        QCOMPARE(c.countTemplates("ETM"), 1);
        QCOMPARE(c.countTemplates("XRT"), 1);
        QCOMPARE(c.countTemplates("EMH"), 0);
        // countTemplatesN counts consecutive rows: H0 and H1 give 2, and M0 alone gives 1.
        QCOMPARE(c.countTemplatesN("H"), 2);
        QCOMPARE(c.countTemplatesN("M"), 1);
        QCOMPARE(c.countTemplatesN("XAUL"), 0);
    }

    void oneScanCountsAsSearching_data()
    {
        QTest::addColumn<QString>("body");
        auto row = [](const char *name, const QString &body) { QTest::newRow(name) << body; };
        row("empty", QString());
        row("adjacent", QStringLiteral(">XDATE<>XDATE<>H0<>H1<>H2<"));
        // The second and third XDATE have no '>' of their own, and neither does H1. The reference
        // counts one XDATE, one H0 and no H1, and the one-scan counts must agree.
        row("sharing a bracket", QStringLiteral(">XDATE<XDATE<XDATE>H0<H1<"));
        row("doubled brackets", QStringLiteral(">>XDATE<< >>H0<<>H1<"));
        row("partial and longer", QStringLiteral(">XDAT< >XDATEX< >XXDATE< <XDATE> >H< >H10< >HK< >h0<"));
        // Names that end longer names, such as X0 in XHG0 or Y0 in YK0, must not be counted.
        row("name inside longer macros", QStringLiteral(">XHG0< >XH0< >YK0< >Y0< >ZK3< >X3< >XWK0<"));
        row("blanks and runs", QStringLiteral(">XDATE < > XDATE< >X<s/>DATE< >H0 <"));
        row("units next to macros", QStringLiteral(">XX:KMN<>XXPN<>XX:KMN< >H0<>XX:<"));
        row("gap in the rows", QStringLiteral(">H0<>H1<>H3<>M0<>M2<>XAUL1<"));
        QString all;
        for (int r = 0; r < MaxMacroSets; ++r)
            for (const MacroInfo &m : rowMacros)
                all += QLatin1String("<td>") + tagStr(r, m.name) + QLatin1String("</td>");
        // Every row macro in every one of the MaxMacroSets rows.
        row("twenty full rows", all);
        // 400 random bodies, the same on every run.
        const QStringList random = randomBodies(400, 20261214);
        for (int i = 0; i < random.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(i))) << random.at(i);
    }

    void oneScanCountsAsSearching()
    {
        QFETCH(QString, body);
        // One scan of the body gives all counts, and each one is checked against a plain search.
        const MacroCounts counts(body);
        for (int i = 0; i < PageMacroCount; ++i)
            QCOMPARE(counts.count(pageMacroKey(PageMacro(i))), searchCount(body, pageTag(pageMacros[i].name)));
        for (int i = 0; i < RowMacroCount; ++i) {
            // The consecutive rows of each row macro, then each row's tag count over all
            // MaxMacroSets rows, including rows beyond the body's sets.
            QCOMPARE(counts.rows(i), searchRows(body, rowMacros[i].name));
            for (int r = 0; r < MaxMacroSets; ++r)
                QCOMPARE(counts.count(rowMacroKey(i, r)), searchCount(body, tagStr(r, rowMacros[i].name)));
        }
    }

    void reportAsSearching()
    {
        // The check's report against one search per macro, on bodies that
        // mostly have rows and sometimes a units macro.
        QStringList bodies = randomBodies(60, 7);
        for (int i = 0; i < bodies.size(); ++i) {
            // Every third body gets a units macro in its middle, which the comment added next will
            // enclose.
            if (i % 3 == 0)
                bodies[i].insert(bodies[i].size() / 2, QStringLiteral("<p>XX:KMN</p>"));
            // In a comment the pieces leave the document well-formed, and the
            // macro search, which knows no XML, still sees them.
            bodies[i] = QStringLiteral("<!--") + bodies[i] + QStringLiteral("-->");
            // Three bodies in four get an H0 outside the comment. The others have sets only if
            // their random pieces build an H0.
            if (i % 4 != 3)
                bodies[i].prepend(QStringLiteral("<p>H0</p>"));
        }
        for (const QString &before : qAsConst(bodies)) {
            const QString path = templ(contentXml(before.toUtf8() + Padding));
            BookProbe c;
            QString report;
            const bool usable = c.ParseTemplate(path, &report);
            // Sets are searched in the body as checked, padding included.
            const int sets = searchRows(before + QString::fromLatin1(Padding), "H");
            QCOMPARE(usable, sets > 0);
            if (!usable) {
                // With no H0, the report is just the failure message and the path.
                QCOMPARE(report, QStringLiteral("H0 macro is not found in template:\r\n\r\n") + path);
                continue;
            }
            // Whether units were found is read from the result. The check removes the macro when
            // it finds one, and a random body may hold a valid one of its own.
            const bool unitsFound = c.templateBody != before + QString::fromLatin1(Padding);
            QCOMPARE(report, searchedReport(c.templateBody, sets, unitsFound, path));
        }
    }

    void report()
    {
        // Every page macro a different number of times, and rows 0 and 1 with
        // a few row macros missing from row 1.
        QByteArray body;
        const char *page[] = {"XXPN", "XDATE", "XTIMEZONE", "XDOFWEEK", "XRT", "XBAT1", "XBAT2", "XDLOG",
                              "XDRUN", "XCRUN", "TWF1", "TWF2", "TFUE", "EMH", "ETM", "TMH", "DMH"};
        // Page macro i appears i % 3 times, so the 17 counts run 0, 1, 2, 0, 1, 2 and so on.
        for (int i = 0; i < 17; ++i)
            for (int k = 0; k < i % 3; ++k)
                body += QByteArray("<p>") + page[i] + "</p>";
        const char *rows[] = {"H", "M", "X", "Y", "YK", "W", "Z", "ZK", "XCOG", "XHG", "XSOG", "XSTW",
                              "XRPM", "XLOG", "XWD", "XWT", "XWS", "XWA", "XWK", "XHP", "XHI", "XHO", "XAUF", "XAUL"};
        // Row 1 skips every macro with i % 5 == 4 (YK, XHG, XWD and XHP), so those report 1 row
        // and all others 2.
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 24; ++i)
                if (row == 0 || i % 5 != 4)
                    body += QByteArray("<td>") + rows[i] + char('0' + row) + "</td>";
        // MMK is a valid units macro, so the report says found.
        body += "<p>XX:MMK</p>";
        const QString path = templ(contentXml(body));
        BookProbe c;
        QString report;
        QVERIFY(c.ParseTemplate(path, &report));
        const QString expected = QStringLiteral(
            "2 macro sets are found in template:\r\n%1"
            "\r\n\r\nTemplate units settings (XX:) are found"
            "\r\n\r\nXXPN (page numbers): 0\r\n"
            "XDATE (dates): 1\r\n"
            "XTIMEZONE: 2\r\n"
            "XDOFWEEK: 0\r\n"
            "XRT (summary recording time): 1\r\n"
            "XBAT1 (battery 1 voltage): 2\r\n"
            "XBAT2 (battery 2 voltage): 0\r\n"
            "XDLOG (day's log): 1\r\n"
            "XDRUN (day's run): 2\r\n"
            "XCRUN (cruise run): 0\r\n"
            "TWF1 (fresh water tank #1): 1\r\n"
            "TWF2 (fresh water tank #2): 2\r\n"
            "TFUE (fuel in tanks): 0\r\n"
            "EMH (motor hours, 1st record): 1\r\n"
            "ETM (motor hours, 1st record time): 2\r\n"
            "TMH (final motor hours): 0\r\n"
            "DMH (day's' motor hours): 1\r\n"
            "\r\nHn (hour): 2\r\n"
            "Mn (minutes): 2\r\n\r\n"
            "Xn (lattitude degrees): 2\r\n"
            "Yn (lattitude minutes): 2\r\n"
            "YKn (thousandths of a minute): 1\r\n\r\n"
            "Wn (longitude degrees): 2\r\n"
            "Zn (longitude minutes): 2\r\n"
            "ZKn (thousandths of a minute): 2\r\n\r\n"
            "XCOGn (COG): 2\r\n"
            "XHGn (headings): 1\r\n"
            "XSOGn (SOG): 2\r\n"
            "XSTWn (STW): 2\r\n\r\n"
            "XRPMn (RPM of engine 1): 2\r\n"
            "XLOGn (log distance'): 2\r\n"
            "XWDn (TWD): 1\r\n"
            "XWTn (TWA): 2\r\n"
            "XWSn (TWS): 2\r\n"
            "XWAn (AWA): 2\r\n"
            "XWKn (AWS): 2\r\n"
            "XHPn (pressure): 1\r\n"
            "XHIn (humudity inside): 2\r\n"
            "XHOn (humudity outside): 2\r\n"
            "XAUFn (1st audio file): 2\r\n"
            "XAULn (last audio file): 2\r\n")
                                     .arg(path);
        QCOMPARE(report, expected);
        QCOMPARE(c.macroSets, 2);
    }

    void macrosOutsideTheContentAreNotRead()
    {
        const QString path = dir.filePath(QStringLiteral("styles.odt"));
        // A page macro only in styles.xml. The check counts in content.xml alone, so XXPN counts
        // 0.
        QVERIFY(writeTemplate(path, {{"styles.xml", "<style:footer><text:p>XXPN</text:p></style:footer>"},
                                     {"content.xml", contentXml("<p>H0</p>" + Padding)}}));
        BookProbe c;
        QString report;
        QVERIFY(c.ParseTemplate(path, &report));
        QVERIFY(report.contains(QLatin1String("XXPN (page numbers): 0\r\n")));
    }

    void secondCheckStartsAfresh()
    {
        BookProbe c;
        QString report;
        QVERIFY(c.ParseTemplate(templ(contentXml(hourRows(3) + Padding)), &report));
        QCOMPARE(c.macroSets, 3);
        report.clear();
        // A second check that fails clears the set count the first one left.
        QVERIFY(!c.ParseTemplate(dir.filePath(QStringLiteral("gone.odt")), &report));
        QCOMPARE(c.macroSets, 0);
    }
};

QTEST_GUILESS_MAIN(TestBookTemplate)
#include "tst_booktemplate.moc"
