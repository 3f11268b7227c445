#include "templatecontent.h"

#include "unzip.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace {
// An in-memory sink that refuses every write past its limit, so an entry
// that inflates to more than it declares is stopped where it crosses it.
class BoundedBuffer : public QIODevice
{
public:
    BoundedBuffer(QByteArray *data, qint64 limit) : data(data), limit(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *bytes, qint64 size) override
    {
        if (size < 0 || size > limit - data->size())
            return -1;
        data->append(bytes, int(size));
        return size;
    }

private:
    QByteArray *data;
    qint64 limit;
};

bool declaredSizeFits(const UnZip &archive, const QString &name)
{
    const QList<UnZip::ZipEntry> entries = archive.entryList();
    for (const UnZip::ZipEntry &entry : entries) {
        if (entry.filename == name)
            return entry.uncompressedSize <= MaxTemplateContentBytes;
    }
    return true;  // missing: the extraction reports it
}
} // namespace

TemplateContent readTemplateContent(const QString &path, QByteArray *content)
{
    content->clear();
    UnZip archive;
    if (archive.openArchive(path) != UnZip::Ok)
        return TemplateContent::NotAnArchive;
    const QString name = QLatin1String(TemplateContentEntry);
    UnZip::ErrorCode result = UnZip::Corrupted;
    if (declaredSizeFits(archive, name)) {
        BoundedBuffer sink(content, MaxTemplateContentBytes);
        result = archive.extractFile(name, &sink, UnZip::KeepPaths);
    }
    archive.closeArchive();
    if (result != UnZip::Ok) {
        content->clear();
        content->squeeze();
        return TemplateContent::NotExtracted;
    }
    return TemplateContent::Ok;
}

bool isDocumentBody(const QString &text, int open, int close)
{
    static const QString Body = QStringLiteral("office:body");
    const qint64 openEnd = open + qint64(sizeof "<office:body>" - 1);
    const qint64 closeEnd = close + qint64(sizeof "</office:body>" - 1);
    QXmlStreamReader xml(text);
    // Well-formed as XML 1.0 has it: a template need not declare its prefixes.
    xml.setNamespaceProcessing(false);
    int depth = 0;
    int bodies = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // The offset after a tag is where its ">" ends.
            if (xml.qualifiedName() == Body && (++bodies > 1 || depth != 2 || xml.characterOffset() != openEnd))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            if (xml.qualifiedName() == Body && xml.characterOffset() != closeEnd)
                return false;
            --depth;
            break;
        default:
            break;
        }
    }
    return !xml.hasError() && bodies == 1;
}
