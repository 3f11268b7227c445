// A page cut into literal text and macro slots gives what replacing every
// occurrence of each tag in the page text gives.

#include "bookmacros.h"
#include "bookpage.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// The page as a plain text, filled by replacing tags: what the slots stand in for.
struct TextPage {
    // The page text. Each fill or number call rewrites it in place, so a tag that has been
    // replaced is gone, and a second fill of the same tag changes nothing.
    QString text;
    // The tag brings its own '>' and '<', so they are put back around the value: ">H0<" filled
    // with "07" becomes ">07<", which turns "<t>H0</t>" into "<t>07</t>". An empty value leaves
    // "><".
    void fill(const QString &tag, const QString &value) { text.replace(tag, QLatin1Char('>') + value + QLatin1Char('<')); }
    // One number per occurrence, in text order, while one is found after the start.
    void number(const QString &tag, int *next)
    {
        // Each replace removes the occurrence just found. Searching again from the start therefore
        // finds the next one in text order. *next belongs to the caller and keeps counting across
        // pages.
        int at;
        while ((at = text.indexOf(tag)) > 0)
            text.replace(at, tag.size(), QLatin1Char('>') + QString::number((*next)++) + QLatin1Char('<'));
    }
};

// Keys below PageMacroCount name page macros. Above it, k = key - PageMacroCount holds the row in
// k % MaxMacroSets and the row macro's index in k / MaxMacroSets, so key PageMacroCount + 2 *
// MaxMacroSets + 1 is row macro 2 in row 1.
QString keyTag(int key)
{
    if (key < PageMacroCount)
        return QLatin1Char('>') + QLatin1String(pageMacros[key].name) + QLatin1Char('<');
    const int k = key - PageMacroCount;
    return tagStr(k % MaxMacroSets, rowMacros[k / MaxMacroSets].name);
}

// After each fill it asks again for the first open XXPN slot, because the filled slot is no longer
// open. It stops when no slot is left (a negative index) or when the slot starts the body, like
// TextPage::number, which leaves a tag at position 0 alone.
void numberPage(BookPage &page, const PageTemplate &layout, int *next)
{
    const int key = pageMacroKey(MacroXXPN);
    for (int s = page.firstOpenSlot(key); s >= 0 && layout.slotOffset(s) > 0; s = page.firstOpenSlot(key))
        page.fillSlot(s, QString::number((*next)++));
}
} // namespace

class TestBookPage : public QObject
{
    Q_OBJECT
private slots:
    void literalTextAndTags()
    {
        // "H 0" has a blank and "ÆXRT" has a letter before the name, so both stay text. "a>M0"
        // still holds ">M0<", because the '>' before the name is all a tag needs.
        const QString body = QStringLiteral("<t>H0</t><t>H 0</t><t>a>M0</t><t>H1</t><t>ÆXRT</t><t>XRT</t><t>H2</t>");
        // Two rows, so only the tags of rows 0 and 1 become slots.
        const PageTemplate layout(body, 2);
        // H0, M0, H1, XRT; H2 is beyond the rows and stays text.
        QCOMPARE(layout.slotCount(), 4);
        BookPage page(&layout);
        // With no slot filled, the joined page is the body unchanged, macro names included.
        QCOMPARE(page.toString(), body);
        page.fill(rowMacroKey(RowH, 0), QStringLiteral("07"));
        page.fill(pageMacroKey(MacroXRT), QStringLiteral("é"));
        // A two-row layout has no slot for row 2, so this fill must change nothing.
        page.fill(rowMacroKey(RowH, 2), QStringLiteral("never"));
        // The unfilled slots M0 and H1 still show their macro names.
        QCOMPARE(page.toString(), QStringLiteral("<t>07</t><t>H 0</t><t>a>M0</t><t>H1</t><t>ÆXRT</t><t>é</t><t>H2</t>"));
        // The UTF-8 form must be the UTF-8 of the string form, here with two non-ASCII characters.
        QCOMPARE(page.toUtf8(), page.toString().toUtf8());
        // reset reopens every slot, so the page shows the body again.
        page.reset();
        QCOMPARE(page.toString(), body);
    }

    void firstValueStays()
    {
        const QString body = QStringLiteral("<a>EMH</a><b>EMH</b>");
        const PageTemplate layout(body, 1);
        BookPage page(&layout);
        page.fill(pageMacroKey(MacroEMH), QStringLiteral("20"));
        // The slots of this key are already filled, so a second fill leaves them as they are and
        // both EMH cells keep 20.
        page.fill(pageMacroKey(MacroEMH), QStringLiteral("22"));
        QCOMPARE(page.toString(), QStringLiteral("<a>20</a><b>20</b>"));
    }

    void pageNumbersInTextOrder()
    {
        const QString body = QStringLiteral("<a>XXPN</a><b>H0</b><c>XXPN</c>");
        const PageTemplate layout(body, 1);
        BookPage page(&layout);
        int next = 1;
        // The two XXPN slots are numbered in text order, 1 then 2, and the H0 slot is not touched.
        numberPage(page, layout, &next);
        QCOMPARE(page.toString(), QStringLiteral("<a>1</a><b>H0</b><c>2</c>"));
        page.reset();
        // After reset the same slots are open again, and numbering goes on from next, which is now
        // 3.
        numberPage(page, layout, &next);
        QCOMPARE(page.toString(), QStringLiteral("<a>3</a><b>H0</b><c>4</c>"));
    }

    // Random bodies made of tags, near-tags and text, filled in random order
    // with random values: the joined page equals the replaced text.
    void sameAsReplacingText()
    {
        // A fixed seed gives the same 400 bodies on every run, so a failure repeats.
        QRandomGenerator rng(20261214);
        const QStringList pieces = {QStringLiteral("<p>"), QStringLiteral("</p>"), QStringLiteral(">"), QStringLiteral("<"),
                                    QStringLiteral("x"), QStringLiteral(" "), QStringLiteral("é"), QStringLiteral("XX:KMN"),
                                    QStringLiteral("H"), QStringLiteral("0"), QStringLiteral("HJ"), QStringLiteral("H10")};
        for (int round = 0; round < 400; ++round) {
            // Between 1 and MaxMacroSets rows. Row tags at or beyond rows then stay text on both
            // sides.
            const int rows = 1 + int(rng.bounded(MaxMacroSets));
            QString body;
            const int n = int(rng.bounded(60));
            for (int i = 0; i < n; ++i) {
                switch (rng.bounded(4)) {
                case 0:
                    body += pieces.at(int(rng.bounded(pieces.size())));
                    break;
                case 1:
                    body += keyTag(int(rng.bounded(MacroKeyCount)));
                    break;
                case 2:
                    // The key's name without its brackets (mid(1).chopped(1)) inside markup:
                    // "<t>H0</t>" still forms the tag out of the markup's '>' and '<'.
                    body += QStringLiteral("<t>") + keyTag(int(rng.bounded(MacroKeyCount))).mid(1).chopped(1)
                            + QStringLiteral("</t>");
                    break;
                default:
                    // Page macro tags once more, so each page macro is drawn more often than each
                    // row tag.
                    body += keyTag(int(rng.bounded(PageMacroCount)));
                    break;
                }
            }
            const PageTemplate layout(body, rows);
            BookPage page(&layout);
            int nextSlots = 1;
            int nextText = 1;
            // Two pages on one layout check that reset reopens the slots and that numbering goes
            // on from the first page.
            for (int pageNo = 0; pageNo < 2; ++pageNo) {
                page.reset();
                // The text side starts again from the body on every page, as the page does after
                // reset.
                TextPage text{body};
                // Only half the pages are numbered, so on the others the random steps below may
                // fill XXPN with an ordinary value.
                if (rng.bounded(2)) {
                    numberPage(page, layout, &nextSlots);
                    text.number(keyTag(pageMacroKey(MacroXXPN)), &nextText);
                }
                for (int step = 0; step < 40; ++step) {
                    int key = int(rng.bounded(MacroKeyCount));
                    if (key >= PageMacroCount && (key - PageMacroCount) % MaxMacroSets >= rows)
                        continue;  // callers fill rows below macroSets only
                    // One value in three is empty, so empty slots are compared as well.
                    const QString value = rng.bounded(3) == 0 ? QString() : QString::number(rng.bounded(1000));
                    page.fill(key, value);
                    text.fill(keyTag(key), value);
                }
                // The joined page must equal the replaced text, and both sides must have used the
                // same number of page numbers.
                QCOMPARE(page.toString(), text.text);
                QCOMPARE(nextSlots, nextText);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestBookPage)
#include "tst_bookpage.moc"
