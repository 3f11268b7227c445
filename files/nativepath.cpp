#include "nativepath.h"

#include <QFile>
#include <QTextCodec>

namespace {
// A byte that is no part of a valid UTF-8 sequence stands for itself as a
// lone low surrogate, which no encoding turns into bytes.
constexpr ushort EscapedByte = 0xDC00;
// The encoding's number for UTF-8 (IANA MIBenum).
constexpr int Utf8Mib = 106;

// The length of the valid UTF-8 sequence at `s` (of `n` bytes left), 0 when
// there is none: overlong forms, surrogates and code points beyond U+10FFFF
// are not valid.
int validSequence(const unsigned char *s, int n, uint &codePoint)
{
    const unsigned char lead = s[0];
    int length = 0;
    uint minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (length > n)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (s[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

std::optional<QByteArray> nativePath(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
#ifdef Q_OS_WIN
    // The system's names are UTF-16 text here: the text is the name.
    for (int i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return path.toUtf8();
#else
    QByteArray bytes = QFile::encodeName(path);
    // Text that has no bytes of its own (a lone surrogate) comes back changed.
    if (QFile::decodeName(bytes) != path)
        return std::nullopt;
    return bytes;
#endif
}

QString displayPath(const QByteArray &path)
{
    return QFile::decodeName(path);
}

QString argumentText(const char *argument)
{
#ifdef Q_OS_WIN
    // Qt's entry adapter has already turned the wide command line into the
    // ANSI code page; the text of each argument is that page's.
    return QString::fromLocal8Bit(argument);
#else
    // File names are bytes in the locale's encoding, as Qt encodes them.
    const QTextCodec *codec = QTextCodec::codecForLocale();
    if (codec && codec->mibEnum() != Utf8Mib) {
        const QByteArray raw(argument);
        const QString text = QFile::decodeName(raw);
        return QFile::encodeName(text) == raw ? text : text + QChar(EscapedByte);
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(argument);
    const int size = int(qstrlen(argument));
    QString text;
    text.reserve(size);
    for (int i = 0; i < size;) {
        uint codePoint = 0;
        const int length = validSequence(bytes + i, size - i, codePoint);
        if (length == 0) {
            text += QChar(ushort(EscapedByte + bytes[i]));
            ++i;
            continue;
        }
        if (codePoint >= 0x10000) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(ushort(codePoint));
        }
        i += length;
    }
    return text;
#endif
}

QStringList argumentTexts(int argc, char **argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts << argumentText(argv[i]);
    return texts;
}
