#pragma once
// Reads the "content.xml" entry of a template archive into memory, bounded:
// a template is untrusted (typed in, restored from the settings, chosen by
// the user) and is checked in the GUI thread.

#include <QByteArray>
#include <QString>

// The entry of a template archive that holds the document's text.
constexpr char TemplateContentEntry[] = "content.xml";

// Larger content, declared or inflated, is refused before it is held.
constexpr qint64 MaxTemplateContentBytes = 64 * 1024 * 1024;

enum class TemplateContent {
    Ok,
    NotAnArchive,   // the archive cannot be opened
    NotExtracted,   // no such entry, or it cannot be decompressed, or it is too large
};

TemplateContent readTemplateContent(const QString &path, QByteArray *content);

// Whether `text`, a whole "content.xml", is well-formed XML whose element
// "office:body" is one child of the root element, the only one of its name,
// written as the tag "<office:body>" at `open` and "</office:body>" at `close`:
// then the text between the two is that element's content, and repeating it
// keeps the document well-formed. Read as a stream; the entity expansion
// stays within the XML reader's limit.
bool isDocumentBody(const QString &text, int open, int close);
