/*
 * MacroCounts counts the macro keys over every element text of a body. PageTemplate splits the
 * body once into UTF-8 literal text and tag slots, then groups the slots by key with a counting
 * sort. A BookPage keeps one value and one filled flag per slot of its template and joins the
 * literal bytes and values into one UTF-8 output. A page's vectors are sized from its template's
 * slotCount, so it must be built from the template it is later used with.
 */
#include "bookpage.h"

MacroCounts::MacroCounts(const QString &body)
    : counts(MacroKeyCount, 0)
{
    forEachElementText(body, [&](int start, int end) {
        // MaxMacroSets as the row limit counts the macros of every row.
        const int key = macroKey(QStringView(body).mid(start + 1, end - start - 1), MaxMacroSets);
        if (key >= 0)
            ++counts[size_t(key)];
    });
}

int MacroCounts::rows(int rowMacro) const
{
    int row = 0;
    // Stops at the first missing row: a macro in rows 0, 1 and 3 gives 2.
    while (row < MaxMacroSets && count(rowMacroKey(rowMacro, row)) > 0)
        ++row;
    return row;
}

PageTemplate::PageTemplate(const QString &body, int rows)
{
    std::vector<int> counts(MacroKeyCount, 0);
    int copied = 0;  // body characters already in utf8
    forEachElementText(body, [&](int start, int end) {
        const int key = macroKey(QStringView(body).mid(start + 1, end - start - 1), rows);
        if (key < 0)
            return;
        utf8 += QStringView(body).mid(copied, start - copied).toUtf8();
        // Tag bounds are byte offsets in utf8, not QString indices, because non-ASCII text changes
        // length in UTF-8.
        tagBegins.push_back(utf8.size());
        utf8 += QStringView(body).mid(start, end + 1 - start).toUtf8();
        tagEnds.push_back(utf8.size());
        copied = end + 1;
        slotKeys.push_back(key);
        slotOffsets.push_back(start);
        ++counts[size_t(key)];
    });
    utf8 += QStringView(body).mid(copied).toUtf8();

    // Prefix sums of the counts: counts {2, 0, 1} give keyStart {0, 2, 2, 3}.
    keyStart.assign(MacroKeyCount + 1, 0);
    for (int k = 0; k < MacroKeyCount; ++k)
        keyStart[size_t(k) + 1] = keyStart[size_t(k)] + counts[size_t(k)];
    keySlots.resize(slotKeys.size());
    std::vector<int> next(keyStart.begin(), keyStart.end() - 1);
    // Slots are visited in ascending order, so each key's range lists its slots in text order.
    for (int s = 0; s < int(slotKeys.size()); ++s)
        keySlots[size_t(next[size_t(slotKeys[size_t(s)])]++)] = s;
}

BookPage::BookPage(const PageTemplate *layout)
    : tmpl(layout), values(size_t(layout->slotCount())), filled(size_t(layout->slotCount()), 0)
{
}

void BookPage::reset()
{
    // Values are left in place; only filled slots are read, so clearing the flags is enough.
    std::fill(filled.begin(), filled.end(), uint8_t(0));
}

void BookPage::fill(int key, const QString &text)
{
    if (!tmpl || key < 0 || key >= MacroKeyCount)
        return;
    QByteArray bytes;
    bool converted = false;
    // Filled slots are skipped, so the first fill of a key wins; the text is converted at most
    // once.
    for (const int *s = tmpl->keySlotsBegin(key); s != tmpl->keySlotsEnd(key); ++s) {
        if (filled[size_t(*s)])
            continue;
        if (!converted) {
            bytes = text.toUtf8();
            converted = true;
        }
        values[size_t(*s)] = bytes;
        filled[size_t(*s)] = 1;
    }
}

int BookPage::firstOpenSlot(int key) const
{
    if (!tmpl || key < 0 || key >= MacroKeyCount)
        return -1;
    for (const int *s = tmpl->keySlotsBegin(key); s != tmpl->keySlotsEnd(key); ++s) {
        if (!filled[size_t(*s)])
            return *s;
    }
    return -1;
}

void BookPage::fillSlot(int slot, const QString &text)
{
    // Overwrites the slot even when it is already filled, unlike fill().
    values[size_t(slot)] = text.toUtf8();
    filled[size_t(slot)] = 1;
}

QByteArray BookPage::toUtf8() const
{
    if (!tmpl)
        return QByteArray();
    const QByteArray &bytes = tmpl->bytes();
    qsizetype size = bytes.size();
    // Exact output size: each filled tag's bytes are replaced by its value plus the two angle
    // brackets.
    for (size_t s = 0; s < filled.size(); ++s) {
        if (filled[s])
            size += values[s].size() + 2 - (tmpl->tagEnd(int(s)) - tmpl->tagBegin(int(s)));
    }
    QByteArray out;
    out.reserve(int(size));
    int copied = 0;
    for (int s = 0; s < int(filled.size()); ++s) {
        if (!filled[size_t(s)])
            continue;
        // Slots are in text order, so tag ranges ascend and `copied` only grows.
        out.append(bytes.constData() + copied, tmpl->tagBegin(s) - copied);
        out += '>';
        out += values[size_t(s)];
        out += '<';
        copied = tmpl->tagEnd(s);
    }
    out.append(bytes.constData() + copied, bytes.size() - copied);
    return out;
}

QString BookPage::toString() const
{
    return QString::fromUtf8(toUtf8());
}
