#include "casefolding.h"

#include <QString>

namespace {
// The text of `name`, when its bytes are valid UTF-8.
bool utf8Text(const QByteArray &name, QString &text)
{
    text = QString::fromUtf8(name);
    return text.toUtf8() == name;
}

char toggledAscii(char c)
{
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    return c;
}
} // namespace

QByteArray caseFoldKey(const QByteArray &name)
{
    QString text;
    if (!utf8Text(name, text)) {
        QByteArray folded = name;
        for (char &c : folded)
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        return '\0' + folded;  // apart from every valid name's key
    }
    // Capitals first: letters with one capital and several small forms (a
    // dotless i, a long s) come together.
    return text.normalized(QString::NormalizationForm_D).toUpper().toCaseFolded().toUtf8();
}

QByteArray otherCaseName(const QByteArray &name)
{
    QByteArray ascii = name;
    for (char &c : ascii)
        c = toggledAscii(c);
    if (ascii != name)
        return ascii;
    QString text;
    if (!utf8Text(name, text))
        return name;
    for (QChar &c : text)
        c = c.isLower() ? c.toUpper() : c.isUpper() ? c.toLower() : c;
    return text.toUtf8();
}
