#pragma once
// A log book page without a pass over the whole page per macro: the
// template's page body is cut once into literal text and macro slots
// (PageTemplate); a page (BookPage) fills slots and is joined once, as UTF-8,
// when it is written.
//
// Filling a key fills every slot of that key that is still open, so the
// result is that of replacing every occurrence of the tag in the page text:
// a slot that is filled is no longer a tag, and a later fill of the same key
// leaves it as it is (the first engine-hours reading of a page wins).

#include "bookmacros.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Calls f(start, end) for every element text of `text`: `start` is the index
// of a ">" and `end` the index of the next "<", with neither character
// between them.
template<typename F>
void forEachElementText(const QString &text, F &&f)
{
    const QChar *data = text.constData();
    const int n = text.size();
    int open = -1;
    for (int i = 0; i < n; ++i) {
        const ushort c = data[i].unicode();
        if (c == '>') {
            open = i;
        } else if (c == '<') {
            if (open >= 0)
                f(open, i);
            open = -1;
        }
    }
}

// How often each macro occurs in a body, counted in one scan: every element
// text that is a macro of rows 0 to 19 counts for its key. The same numbers
// as searching the body for each macro's tag, one pass per macro.
class MacroCounts
{
public:
    explicit MacroCounts(const QString &body);

    int count(int key) const { return counts[size_t(key)]; }
    // The rows from 0 on in which the row macro occurs, up to the first row
    // without it.
    int rows(int rowMacro) const;

private:
    std::vector<int> counts;
};

class PageTemplate
{
public:
    PageTemplate() = default;
    // Row macros of rows at or after `rows` stay literal text.
    PageTemplate(const QString &body, int rows);

    int slotCount() const { return int(slotKeys.size()); }
    int slotKey(int slot) const { return slotKeys[size_t(slot)]; }
    // Index of the slot's ">" in the body.
    int slotOffset(int slot) const { return slotOffsets[size_t(slot)]; }
    // The slots of a key in text order, as the range [keySlotsBegin, keySlotsEnd).
    const int *keySlotsBegin(int key) const { return keySlots.data() + keyStart[size_t(key)]; }
    const int *keySlotsEnd(int key) const { return keySlots.data() + keyStart[size_t(key) + 1]; }

    // The body as UTF-8, tags included; slot s covers [tagBegin, tagEnd).
    const QByteArray &bytes() const { return utf8; }
    int tagBegin(int slot) const { return tagBegins[size_t(slot)]; }
    int tagEnd(int slot) const { return tagEnds[size_t(slot)]; }

private:
    QByteArray utf8;
    std::vector<int> slotKeys;
    std::vector<int> slotOffsets;
    std::vector<int> tagBegins;
    std::vector<int> tagEnds;
    std::vector<int> keyStart = std::vector<int>(MacroKeyCount + 1, 0);  // into keySlots, per key
    std::vector<int> keySlots;
};

class BookPage
{
public:
    BookPage() = default;
    // The template must outlive the page.
    explicit BookPage(const PageTemplate *layout);

    // A fresh page: every slot open again.
    void reset();
    // Fills every open slot of the key with ">" + text + "<".
    void fill(int key, const QString &text);
    // The first open slot of the key in text order, -1 when there is none.
    int firstOpenSlot(int key) const;
    void fillSlot(int slot, const QString &text);

    // The page, joined once.
    QByteArray toUtf8() const;
    QString toString() const;

    const PageTemplate *layout() const { return tmpl; }

private:
    const PageTemplate *tmpl = nullptr;
    std::vector<QByteArray> values;
    std::vector<uint8_t> filled;
};
