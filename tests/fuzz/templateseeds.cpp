// Writes the seed templates for fuzz_template into the folder given: small
// ODT-like archives whose content holds page macros, row macros of several
// rows and units macros, and a few that each check refuses.
#include "bookmacros.h"
#include "seedwriter.h"
#include "zipbuilder.h"

namespace {

// Counter shared by all seeds. Each writeSeed call raises it before naming the file, and main
// passes it by reference so seedWriterMain prints its final value.
int seedCount = 0;

void writeSeed(const QDir &out, const QString &name, const QByteArray &bytes)
{
    // The counter is zero-padded to two digits so the files sort in write order: the first seed
    // becomes "01-one-row.odt" and the third "03-twenty-rows-mfk.odt".
    putSeedFile(out.filePath(QStringLiteral("%1-%2.odt").arg(++seedCount, 2, 10, QLatin1Char('0')).arg(name)), bytes);
}

QByteArray content(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
           + body + "</office:text></office:body></office:document-content>";
}

// Builds the paragraphs in order. First comes one paragraph per page macro name, then an XXPN
// paragraph. Then, for each of `rows` rows, one span per row macro, made from tagStr with its
// first and last character cut off. An "XX:" units paragraph is added only when units is
// non-empty, so body(1, "") has none.
QByteArray body(int rows, const QByteArray &units)
{
    QByteArray b;
    for (const MacroInfo &m : pageMacros)
        b += QByteArray("<text:p>") + m.name + "</text:p>";
    b += "<text:p>XXPN</text:p>";
    for (int row = 0; row < rows; ++row)
        for (const MacroInfo &m : rowMacros)
            b += "<text:p><text:span>" + tagStr(row, m.name).mid(1).chopped(1).toLatin1() + "</text:span></text:p>";
    if (!units.isEmpty())
        b += "<text:p>XX:" + units + "</text:p>";
    return b;
}

// mimetype is always stored and added first. With deflate false, content.xml is stored too, which
// only the twenty-row seed uses.
QByteArray archive(const QByteArray &contentXml, bool deflate = true)
{
    ZipBuilder b;
    b.add(ZipBuilder::stored("mimetype", "application/vnd.oasis.opendocument.text"));
    b.add(deflate ? ZipBuilder::deflated("content.xml", contentXml) : ZipBuilder::stored("content.xml", contentXml));
    b.add(ZipBuilder::deflated("styles.xml", "<office:document-styles><text:p>XXPN</text:p></office:document-styles>"));
    return b.finish();
}

void write(const QDir &out)
{
    writeSeed(out, "one-row", archive(content(body(1, ""))));
    writeSeed(out, "five-rows-kmn", archive(content(body(5, "KMN"))));
    writeSeed(out, "twenty-rows-mfk", archive(content(body(20, "MFK")), false));
    writeSeed(out, "lower-units", archive(content(body(2, "kmn"))));
    // The seeds from here on break the content on purpose: no H0 paragraph, an empty office:body,
    // an opening tag hidden in an XML comment, a closing tag before the opening one, and a lone
    // opening tag.
    writeSeed(out, "no-h0", archive(content("<text:p>H1</text:p><text:p>XDATE</text:p>")));
    writeSeed(out, "empty-body", archive("<x>" + QByteArray(100, ' ') + "<office:body></office:body></x>"));
    writeSeed(out, "tag-in-comment",
              archive("<x><!-- <office:body> --><office:body><text:p>H0</text:p>" + QByteArray(100, ' ')
                      + "</office:body></x>"));
    writeSeed(out, "close-first", archive("<x></office:body>" + QByteArray(100, ' ') + "<office:body>>H0<</office:body>"));
    writeSeed(out, "short", archive("<office:body>"));
    // This archive has no content.xml entry; the full content sits under styles.xml instead.
    ZipBuilder none;
    none.add(ZipBuilder::deflated("styles.xml", content(body(1, ""))));
    writeSeed(out, "no-content", none.finish());
}

} // namespace

int main(int argc, char **argv)
{
    return seedWriterMain(argc, argv, seedCount, write);
}
