#include "templatecontent.h"

#include "unzip.h"

#include <QIODevice>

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
