// Renders the user manual from its Markdown source to PDF. Run at build time,
// so it renders offscreen: no display is needed.
// Usage: plix_writemanual SOURCE.md OUTPUT.pdf

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {
// The manual is a few pages; anything larger is not our source.
constexpr qint64 MaxSourceBytes = 1 << 20;
constexpr int BodyPointSize = 10;
constexpr int Resolution = 300;

int fail(const char *what, const char *path)
{
    std::fprintf(stderr, "plix_writemanual: %s %s\n", what, path);
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.md OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        return fail("cannot read", argv[1]);
    if (source.size() > MaxSourceBytes)
        return fail("too large:", argv[1]);
    const QString markdown = QString::fromUtf8(source.read(MaxSourceBytes));

    QTextDocument document;
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSize(BodyPointSize);
    document.setDefaultFont(body);
    document.setMarkdown(markdown);
    // No ligatures, in code too: a switch copied out of the manual must be
    // the switch ("/fixdate" with the letters f and i, not one "fi" glyph).
    QTextCharFormat noLigatures;
    noLigatures.setFontStyleStrategy(QFont::PreferNoShaping);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(noLigatures);
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("PlixConv"));

    // A half-written manual must not stand beside the program.
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly))
        return fail("cannot create", argv[2]);
    {
        QPdfWriter pdf(&output);
        pdf.setResolution(Resolution);
        // The document keeps margins of its own (2 cm) and numbers the pages.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setTitle(QStringLiteral("PLIX Converter - Manual"));
        pdf.setCreator(QStringLiteral("PlixConv"));
        document.print(&pdf);
    }
    if (!output.commit())
        return fail("cannot write", argv[2]);
    return 0;
}
