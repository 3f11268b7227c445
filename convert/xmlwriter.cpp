// The writer's streams: the output file, the buffered track of the waypoint
// mode, and the texts that go to them.

#include "xmlwriter.h"

#include "cformat.h"
#include "unnamedfile.h"
#include "xmlwriter_pointformat.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// A write that does not take the whole text has failed.
bool writeAll(QIODevice &device, const QByteArray &text)
{
    return device.write(text) == text.size();
}

// Characters that may appear in an XML 1.0 document (surrogates are checked
// in pairs by the caller).
bool isXmlChar(char16_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

namespace {
// A new output file at `fileName`, opened as the writer writes it.
std::unique_ptr<ReplacingFile> openedOutput(const QString &fileName, int writerFormat)
{
    auto output = std::make_unique<ReplacingFile>(fileName);
    // The table is read back when its empty columns are taken out, and most
    // likely dropped for the table without them.
    if (writerFormat == int(WriterFormat::Csv))
        output->open(QIODevice::ReadWrite, ReplacingFile::Use::Scratch);
    else
        output->open(QIODevice::WriteOnly);
    return output;
}
} // namespace

XmlWriter::XmlWriter(const QString &fileName, int writerFormat, bool waypoints, QChar decimalSep, bool semicolon)
    : XmlWriter(openedOutput(fileName, writerFormat), writerFormat, waypoints, decimalSep, semicolon)
{
}

XmlWriter::XmlWriter(std::unique_ptr<ReplacingFile> openOutput, int writerFormat, bool waypoints, QChar decimalSep,
                     bool semicolon)
    : output(std::move(openOutput)),
      decimalSep(decimalSep),
      semicolon(semicolon),
      waypointMode(waypoints),
      writerFormat(WriterFormat(writerFormat)),
      pointFormat(makePointFormat(*this, this->writerFormat))
{
    std::fill(std::begin(cells), std::end(cells), std::nan(""));
    std::fill(std::begin(present), std::end(present), false);
    // The table is Latin-1: a separator outside it becomes "?", as any text would.
    decimalText = QByteArray(1, decimalSep.unicode() < 0x100 ? char(decimalSep.unicode()) : '?');
    // Reserved buffers keep their storage when they are emptied with resize(0).
    for (QByteArray *buffer : {&pointText, &scratchText, &trkCmt, &trkExt, &wptCmt, &wptExt})
        buffer->reserve(4096);
    for (QByteArray *buffer : {&pointEle, &pointTime, &pointName, &csvTime, &csvAudio})
        buffer->reserve(128);

    if (output->isOpen() && waypointMode && !openScratchFile(trackBuffer))
        output->discard();
}

XmlWriter::~XmlWriter()
{
    trackBuffer.close();
}

bool XmlWriter::write(const QByteArray &text, int target)
{
    if (text.isEmpty())
        return true;
    if (target & TargetMain) {
        if (!writeAll(output->device(), text))
            return false;
        if (!waypointMode)
            return true;  // both targets are the output file: the text is written once
    }
    if (target & TargetTrack) {
        if (waypointMode) {
            trackBuffered = true;
            return writeAll(trackBuffer, text);
        }
        return writeAll(output->device(), text);
    }
    return true;
}

bool XmlWriter::insertTag(const QString &tag, const QString &text, int target, bool escape)
{
    const QString body = QLatin1Char('<') + tag + QLatin1Char('>') + (escape ? quoteXml(text) : text)
                         + QLatin1String("</") + tag + QLatin1String(">\r\n");
    return write(body.toUtf8(), target);
}

QString XmlWriter::quoteXml(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size());
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate()) {
            // Only a complete pair stands for a character; a lone half is dropped.
            if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                quoted += c;
                quoted += text.at(++i);
            }
            continue;
        }
        // Other vessels' transmitters send names with control bytes; one of
        // them would make the whole document unreadable.
        if (!isXmlChar(c.unicode()))
            continue;
        switch (c.unicode()) {
        case '&':
            quoted += QLatin1String("&amp;");
            break;
        case '"':
            quoted += QLatin1String("&quot;");
            break;
        case '<':
            quoted += QLatin1String("&lt;");
            break;
        case '>':
            quoted += QLatin1String("&gt;");
            break;
        case '%':
            quoted += QLatin1String("&#37;");
            break;
        default:
            quoted += c;
        }
    }
    return quoted;
}

void XmlWriter::addNote(const QByteArray &text)
{
    trkCmt += text;
    if (waypointMode)
        wptCmt += text;
}

void XmlWriter::addExtension(const QByteArray &text)
{
    trkExt += text;
    if (waypointMode)
        wptExt += text;
}

QByteArray &XmlWriter::newText()
{
    scratchText.resize(0);
    return scratchText;
}

QByteArray &XmlWriter::newText(const char *format, va_list args)
{
    QByteArray &text = newText();
    appendFormatV(text, format, args);
    return text;
}

void XmlWriter::addNoteFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    addNote(newText(format, args));
    va_end(args);
}

void XmlWriter::addExtensionFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    addExtension(newText(format, args));
    va_end(args);
}

bool XmlWriter::WaypointsFinished()
{
    waypointsFinished = true;
    if (!waypointMode)
        return true;
    waypointMode = false;
    if (!trackBuffered)
        return true;
    if (!trackBuffer.seek(0))  // also flushes what is still buffered
        return false;
    char chunk[TrackCopyChunk];
    qint64 copied = 0;
    for (;;) {
        const qint64 n = trackBuffer.read(chunk, sizeof chunk);
        if (n < 0)
            return false;  // a track cut short would look complete
        if (n == 0)
            break;
        if (output->device().write(chunk, n) != n)
            return false;
        copied += n;
    }
    return copied > 0;
}

bool XmlWriter::End(const Commit &commit)
{
    const Commit own = [](ReplacingFile &file) { return file.commit(); };
    return table() ? endCsv(commit ? commit : own) : endGpx(commit ? commit : own);
}

bool XmlWriter::DeleteFile()
{
    trackBuffer.close();
    return output->discard();
}
