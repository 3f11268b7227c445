// Renders the user manual from its Markdown source to PDF. Run at build time,
// so it renders offscreen: no display is needed.
// Usage: plix_writemanual SOURCE.md OUTPUT.pdf
//
// The document is laid out on A4 pages here rather than by QTextDocument's
// own printing, so that a chapter starts on a new page, a heading is never
// the last line of a page, a table row is not cut in two, every page
// carries its number, and the contents give the page of every chapter and
// section.

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// The manual is a few pages; anything larger is not our source.
constexpr qint64 MaxSourceBytes = 1 << 20;
constexpr int BodyPointSize = 10;
constexpr int TablePointSize = 9;
constexpr int Resolution = 300;
constexpr double MarginCm = 2.0;
constexpr double CmPerInch = 2.54;
// Lengths of frame, block and table formats are in pixels of a 96 dpi
// screen; the layout scales them to the page.
constexpr double ScreenDpi = 96;
constexpr qreal ChapterSpaceAfter = 10;
constexpr qreal SectionSpaceBefore = 16;
constexpr qreal SubsectionSpaceBefore = 10;
constexpr qreal HeadingSpaceAfter = 4;
constexpr qreal TableBorder = 0.75;
constexpr qreal CellPadding = 3;
constexpr qreal CellGap = 8;  // between a cell's text and the next column
constexpr qreal ContentsChapterSpace = 4;
constexpr qreal ContentsSectionIndent = 16;
// The paragraph the contents follow.
const char ContentsTitle[] = "Contents";
const QColor HeadingColour(0x1a, 0x3a, 0x5c);
const QColor HeaderRowColour(0xe8, 0xec, 0xf0);
const QColor RuleColour(0xa0, 0xa8, 0xb0);
const QColor CodeColour(0xf2, 0xf4, 0xf6);
constexpr qreal CodeIndent = 12;
const char BodyFamily[] = "DejaVu Sans";
const char CodeFamily[] = "DejaVu Sans Mono";

int fail(const char *what, const char *path)
{
    std::fprintf(stderr, "plix_writemanual: %s %s\n", what, path);
    return 1;
}

void setFont(QTextDocument &document)
{
    QFont body{QLatin1String(BodyFamily)};
    body.setPointSize(BodyPointSize);
    document.setDefaultFont(body);
}

// No ligatures, in code too: a switch copied out of the manual must be the
// switch ("/fixdate" with the letters f and i, not one "fi" glyph).
QTextCharFormat noLigatures()
{
    QTextCharFormat format;
    format.setFontStyleStrategy(QFont::PreferNoShaping);
    return format;
}

// No ligatures anywhere. Code in a monospaced face: the Markdown reader
// gives it the platform's fixed font, which offscreen is no fixed-pitch face
// at all.
void setCharacters(QTextDocument &document)
{
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(noLigatures());

    const QString readerCodeFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QTextCharFormat mono;
    mono.setFontFamily(QLatin1String(CodeFamily));
    // Found first, changed after: a change splits and merges the fragments.
    QVector<QPair<int, int>> code;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().fontFamily() == readerCodeFamily)
                code.append({fragment.position(), fragment.position() + fragment.length()});
        }
    }
    for (const auto &[from, to] : code) {
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(mono);
    }
    // A block of code (examples of files, commands, reports) set off from the text.
    QTextBlockFormat codeBlock;
    codeBlock.setLeftMargin(CodeIndent);
    codeBlock.setBackground(CodeColour);
    const auto isCode = [](const QTextBlock &block) {
        if (!block.isValid() || block.length() <= 1 || QTextCursor(block).currentTable())
            return false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontFamily() != QLatin1String(CodeFamily))
                return false;
        }
        return true;
    };
    // Found first, set after, and the empty lines inside a block of code too.
    QVector<QTextBlock> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (isCode(block) || (block.length() == 1 && isCode(block.previous()) && isCode(block.next())))
            blocks.append(block);
    }
    for (const QTextBlock &block : blocks)
        QTextCursor(block).mergeBlockFormat(codeBlock);
}

// Chapters (level 1) begin a page, the manual's title and contents having
// the first; sections get room above them.
void setHeadings(QTextDocument &document)
{
    int chapters = 0;  // the title counts as one
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0)
            continue;
        QTextBlockFormat format;
        format.setBottomMargin(level == 1 ? ChapterSpaceAfter : HeadingSpaceAfter);
        if (level == 1 && ++chapters > 1)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        else
            format.setTopMargin(level <= 2 ? SectionSpaceBefore : SubsectionSpaceBefore);
        QTextCursor cursor(block);
        cursor.mergeBlockFormat(format);
        QTextCharFormat colour;
        colour.setForeground(HeadingColour);
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.mergeCharFormat(colour);
    }
}

// A rule under every row, some room inside the cells, the header row shaded
// and repeated on every page the table runs over.
void setTables(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorder(0);
            format.setCellSpacing(0);
            format.setCellPadding(CellPadding);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setHeaderRowCount(1);
            table->setFormat(format);
            QTextCursor cells = table->firstCursorPosition();
            cells.setPosition(table->lastPosition(), QTextCursor::KeepAnchor);
            QTextCharFormat small;
            small.setFontPointSize(TablePointSize);
            cells.mergeCharFormat(small);
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell cell = table->cellAt(row, column);
                    QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                    cellFormat.setBottomBorder(TableBorder);
                    cellFormat.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                    cellFormat.setBottomBorderBrush(RuleColour);
                    cellFormat.setRightPadding(CellGap);
                    if (row == 0)
                        cellFormat.setBackground(HeaderRowColour);
                    cell.setFormat(cellFormat);
                }
            }
        }
        setTables(child);
    }
}

// The bottom of a table row: of its tallest cell.
qreal rowBottom(QTextDocument &document, QTextTable *table, int row)
{
    qreal bottom = 0;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextBlock last = document.findBlock(table->cellAt(row, column).lastPosition());
        bottom = std::max(bottom, document.documentLayout()->blockBoundingRect(last).bottom());
    }
    return bottom;
}

// Where the block after a heading has to end for the heading not to stand
// alone: its first line, or, for a table, the first row under the header.
qreal keptBottom(QTextDocument &document, const QTextBlock &next)
{
    QTextCursor at(next);
    if (QTextTable *table = at.currentTable(); table && table->rows() > 1)
        return rowBottom(document, table, 1);
    const QRectF rect = document.documentLayout()->blockBoundingRect(next);
    const QTextLine first = next.layout()->lineCount() > 0 ? next.layout()->lineAt(0) : QTextLine();
    return rect.top() + (first.isValid() ? first.rect().bottom() : rect.height());
}

// Lays the whole document out now. After a change the layout may catch up
// lazily, block by block, and a block not yet laid out would measure and
// print as empty.
void layOut(QTextDocument &document)
{
    document.markContentsDirty(0, document.characterCount());
    document.documentLayout()->documentSize();
}

// The page keeping of one layout: what a move needs, and the move itself,
// after which the document is laid out again.
struct Pages {
    QTextDocument &document;
    qreal height;
    qreal devicePerScreenPixel;
    qreal margin; // at the top and the foot of every page

    // Where a page's text ends, above its foot margin.
    qreal textBottom(int page) const { return (page + 1) * height - margin; }

    int at(qreal y) const { return int(std::floor(y / height)); }
    qreal top(const QTextBlock &block) const { return document.documentLayout()->blockBoundingRect(block).top(); }
    void breakBefore(const QTextBlock &block) const
    {
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).mergeBlockFormat(format);
        layOut(document);
    }
};

// A table starts on the page of what introduces it (a paragraph, and a
// heading just above that) with its header and first row.
void keepTableWithIntroduction(const Pages &pages, QTextTable *table, const QTextBlock &firstCell)
{
    QTextBlock introduction = firstCell.previous();
    if (introduction.blockFormat().headingLevel() == 0 && introduction.previous().isValid()
        && introduction.previous().blockFormat().headingLevel() > 0)
        introduction = introduction.previous();
    if (!introduction.isValid() || QTextCursor(introduction).currentTable())
        return;
    if (pages.at(pages.top(introduction)) != pages.at(rowBottom(pages.document, table, 1)))
        pages.breakBefore(introduction);
}

// Qt splits a table row line by line, and moves a row to the next page,
// under the repeated header, only when not even its first line fits. So
// the row before it is stretched down to where the page's text ends: the
// row then starts below that and goes over whole, with no room above it.
// A row taller than half a page is left to split.
void keepRowWhole(const Pages &pages, QTextTable *table, int row, qreal top)
{
    const qreal bottom = rowBottom(pages.document, table, row);
    if (pages.at(top) == pages.at(bottom) || bottom - top > pages.height / 2)
        return;
    // One device pixel short of the page's end, so that the row before still fits.
    const qreal room = pages.textBottom(pages.at(top)) - rowBottom(pages.document, table, row - 1)
        - CellPadding * pages.devicePerScreenPixel - 1;
    if (room <= 0)
        return;
    for (int column = 0; column < table->columns(); ++column) {
        QTextTableCell cell = table->cellAt(row - 1, column);
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        format.setBottomPadding(format.bottomPadding() + room / pages.devicePerScreenPixel);
        cell.setFormat(format);
    }
    layOut(pages.document);
}

// Moves every heading that the page would part from what follows it, every
// table that it would part from its introduction, and every table row that
// it would cut in two, onto the next page. A move shifts only what comes
// after it, so one pass in document order is enough.
void keepTogether(const Pages &pages)
{
    QTextDocument &document = pages.document;
    layOut(document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            // Once per row, at its first cell's first block; the first row
            // under the header moves with the whole table.
            const QTextTableCell cell = table->cellAt(block.position());
            if (cell.column() != 0 || block.position() != cell.firstPosition() || table->rows() < 2)
                continue;
            if (cell.row() == 0)
                keepTableWithIntroduction(pages, table, block);
            else if (cell.row() > 1)
                keepRowWhole(pages, table, cell.row(), pages.top(block));
            continue;
        }
        if (block.blockFormat().headingLevel() > 0 && block.next().isValid()
            && pages.at(pages.top(block)) != pages.at(keptBottom(document, block.next())))
            pages.breakBefore(block);
    }
}

// The chapters and sections that the contents list: every heading of level
// 1 but the manual's title, and of level 2, in document order.
QVector<QTextBlock> contentsHeadings(const QTextDocument &document)
{
    QVector<QTextBlock> headings;
    bool title = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 1 && title)
            title = false;
        else if (level == 1 || level == 2)
            headings.append(block);
    }
    return headings;
}

// The paragraph "Contents" that the contents follow; invalid when the
// manual has none.
QTextBlock contentsTitle(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text() == QLatin1String(ContentsTitle) && block.blockFormat().headingLevel() == 0)
            return block;
    }
    return QTextBlock();
}

// The lines of the contents, one for each chapter and section.
QVector<QTextBlock> contentsLines(const QTextDocument &document)
{
    QVector<QTextBlock> lines;
    QTextBlock block = contentsTitle(document).next();
    for (int i = contentsHeadings(document).size(); i > 0 && block.isValid(); --i, block = block.next())
        lines.append(block);
    return lines;
}

// A line after the paragraph "Contents" for every chapter (bold) and
// section (indented): its title, and at the right end of the text its page,
// 0 until the pages are known. The text is `textWidth` device pixels wide;
// tab positions, like frame margins, are in pixels that the layout scales
// by about `scale` to the device's (alignContents makes them exact), block
// margins in the device's own. False when the manual has no contents.
bool insertContents(QTextDocument &document, qreal textWidth, qreal scale)
{
    const QTextBlock title = contentsTitle(document);
    if (!title.isValid())
        return false;
    QTextCursor cursor(title);
    cursor.movePosition(QTextCursor::EndOfBlock);
    for (const QTextBlock &heading : contentsHeadings(document)) {
        const bool chapter = heading.blockFormat().headingLevel() == 1;
        QTextBlockFormat line;
        const qreal indent = chapter ? 0 : ContentsSectionIndent * scale;
        line.setLeftMargin(indent);
        if (chapter)
            line.setTopMargin(ContentsChapterSpace * scale);
        // A device pixel short of the text's end, so that the number never wraps.
        line.setTabPositions({QTextOption::Tab((textWidth - indent - 1) / scale, QTextOption::RightTab)});
        QTextCharFormat text = noLigatures();
        text.setFontWeight(chapter ? QFont::Bold : QFont::Normal);
        cursor.insertBlock(line, text);
        cursor.insertText(heading.text() + QLatin1String("\t0"));
    }
    return true;
}

// The page, counted from 1, that a heading's first line is printed on.
int pageOf(const Pages &pages, const QTextBlock &heading)
{
    const QRectF rect = pages.document.documentLayout()->blockBoundingRect(heading);
    const QTextLayout *layout = heading.layout();
    const qreal firstLine = layout->lineCount() > 0 ? layout->lineAt(0).rect().center().y() : 0;
    return pages.at(rect.top() + firstLine) + 1;
}

// Where the text of a one-line block ends, in device pixels from the left
// of its room (inside its margin).
qreal lineEnd(const QTextBlock &block)
{
    const QTextLine line = block.layout()->lineAt(0);
    return line.cursorToX(block.length() - 1) - line.x();
}

// Puts each page number's end a device pixel short of the text's end: the
// scale of tab positions is read off where the first line's number ended.
void alignContents(QTextDocument &document)
{
    layOut(document);
    const QVector<QTextBlock> lines = contentsLines(document);
    if (lines.isEmpty())
        return;
    const qreal scale = lineEnd(lines.first()) / lines.first().blockFormat().tabPositions().value(0).position;
    for (const QTextBlock &line : lines) {
        QTextBlockFormat format;
        const qreal room = line.layout()->lineAt(0).width();
        format.setTabPositions({QTextOption::Tab((room - 1) / scale, QTextOption::RightTab)});
        QTextCursor(line).mergeBlockFormat(format);
    }
    layOut(document);
}

// Whether every line of the contents is one line, its page number ending
// where the text does.
bool contentsAligned(const QTextDocument &document)
{
    for (const QTextBlock &line : contentsLines(document)) {
        const QTextLayout *layout = line.layout();
        if (layout->lineCount() != 1)
            return false;
        const qreal room = layout->lineAt(0).width();
        if (lineEnd(line) > room || lineEnd(line) < room - 2)
            return false;
    }
    return true;
}

// Writes the page of every chapter and section into its line of the
// contents. The numbers take no more lines than the zeros did, so no heading
// moves; false if one did all the same, or a number is not in its place.
bool fillContents(const Pages &pages)
{
    const QVector<QTextBlock> headings = contentsHeadings(pages.document);
    QVector<int> numbers;
    for (const QTextBlock &heading : headings)
        numbers.append(pageOf(pages, heading));
    const QVector<QTextBlock> lines = contentsLines(pages.document);
    for (int i = 0; i < lines.size(); ++i) {
        QTextCursor number(lines[i]);
        number.setPosition(lines[i].position() + lines[i].text().lastIndexOf(QLatin1Char('\t')) + 1);
        number.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        number.insertText(QString::number(numbers[i]));
    }
    layOut(pages.document);
    for (int i = 0; i < headings.size(); ++i) {
        if (pageOf(pages, headings[i]) != numbers[i])
            return false;
    }
    return contentsAligned(pages.document);
}

// Each page with its number at the foot, right, as the office suites do.
void print(QTextDocument &document, QPdfWriter &pdf, qreal margin)
{
    const QSizeF page = document.pageSize();
    QPainter painter(&pdf);
    QFont footer = document.defaultFont();
    painter.setFont(footer);
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            pdf.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        const QRectF visible(0, i * page.height(), page.width(), page.height());
        document.drawContents(&painter, visible);
        painter.restore();
        const QRectF foot(margin, page.height() - margin, page.width() - 2 * margin, margin / 2);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
    }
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

    // A half-written manual must not stand beside the program.
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly))
        return fail("cannot create", argv[2]);
    {
        QPdfWriter pdf(&output);
        pdf.setResolution(Resolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setTitle(QStringLiteral("PLIX Converter - Manual"));
        pdf.setCreator(QStringLiteral("PlixConv"));

        QTextDocument document;
        setFont(document);
        document.setMarkdown(markdown);
        document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("PlixConv"));
        setCharacters(document);
        setHeadings(document);
        setTables(document.rootFrame());

        // Laid out on the page itself: the text measured as it is printed.
        document.documentLayout()->setPaintDevice(&pdf);
        QTextFrameFormat root = document.rootFrame()->frameFormat();
        const qreal margin = MarginCm / CmPerInch * ScreenDpi;
        root.setMargin(margin);
        document.rootFrame()->setFrameFormat(root);
        document.setPageSize(QSizeF(pdf.width(), pdf.height()));
        // The scale the layout gives frame margins and tab positions, read
        // off where it put the text.
        layOut(document);
        const qreal scale = document.documentLayout()->blockBoundingRect(document.begin()).left() / margin;
        if (!insertContents(document, pdf.width() - 2 * margin * scale, scale))
            return fail("no paragraph \"Contents\" in", argv[1]);
        alignContents(document);
        const qreal devicePerScreenPixel = pdf.logicalDpiY() / ScreenDpi;
        const Pages pages{document, document.pageSize().height(), devicePerScreenPixel,
                          margin * devicePerScreenPixel};
        keepTogether(pages);
        if (!fillContents(pages))
            return fail("the contents' page numbers are not in their place in", argv[1]);
        print(document, pdf, MarginCm / CmPerInch * pdf.logicalDpiY());
    }
    if (!output.commit())
        return fail("cannot write", argv[2]);
    return 0;
}
