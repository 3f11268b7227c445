#pragma once
// State of an archive being written and the steps of writing it.

#include "zip.h"
#include "zipentry_p.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <zlib.h>

#include <map>
#include <memory>

class ZipKeys;

// A root prefix trimmed, with exactly one "/" behind it (empty stays empty).
QString checkRootPath(const QString &path);

class ZipPrivate : public QObject
{
    Q_OBJECT
public:
    using EntryMap = std::map<QString, std::unique_ptr<ZipEntryP>>;

    ZipPrivate();

    EntryMap entries;
    QIODevice *device = nullptr;
    std::unique_ptr<QFile> ownedFile;
    std::unique_ptr<unsigned char[]> inBuffer;
    std::unique_ptr<unsigned char[]> outBuffer;
    const z_crc_t *crc32Table = nullptr;
    QString comment;
    QString password;

    Zip::ErrorCode createArchive(QIODevice *dev);
    Zip::ErrorCode closeArchive();
    void reset();

    Zip::ErrorCode createEntry(const QFileInfo &file, const QString &root, Zip::CompressionLevel level);
    Zip::CompressionLevel detectCompressionByMime(const QString &ext) const;
    int compressionStrategy() const { return Z_DEFAULT_STRATEGY; }

    Zip::ErrorCode addDirectory(const QString &path, const QString &root, Zip::CompressionOptions options,
                                Zip::CompressionLevel level, int depth, int *addedFiles);
    Zip::ErrorCode addFiles(const QStringList &paths, const QString &root, Zip::CompressionOptions options,
                            Zip::CompressionLevel level, int *addedFiles);
    bool containsEntry(const QFileInfo &info) const;

private slots:
    void deviceDestroyed(QObject *);

private:
    // What writing one entry's data produced.
    struct DataResult {
        uLong crc = 0;
        qint64 read = 0;
        qint64 written = 0;
    };

    Zip::ErrorCode do_closeArchive();
    Zip::ErrorCode writeEntry(const QString &name, const ZipEntryP &entry);
    Zip::ErrorCode writeCentralDir(uint32_t offset, uint32_t size);
    // The steps of createEntry, in its order.
    bool withinLimits(const QFileInfo &file, const QString &name, const QByteArray &latinName, qint64 size,
                      qint64 headerOffset) const;
    int entryLevel(const QFileInfo &file, qint64 size, Zip::CompressionLevel level) const;
    std::unique_ptr<ZipEntryP> newEntry(const QFileInfo &file, qint64 size, int zlibLevel,
                                        uint32_t headerOffset) const;
    bool writeLocalHeader(const ZipEntryP &entry, const QByteArray &latinName);
    Zip::ErrorCode writeEncryptionHeader(const ZipEntryP &entry, ZipKeys *keys);
    // The data stored or deflated, then its CRC-32 and sizes into the record.
    Zip::ErrorCode writeEntryData(const QFileInfo &file, const QString &name, int zlibLevel, ZipKeys *keys,
                                  ZipEntryP *entry);
    // The CRC-32 and sizes into the local header, then back to the end of the data.
    Zip::ErrorCode patchLocalHeader(const ZipEntryP &entry);
    bool writeDataDescriptor(const ZipEntryP &entry);
    Zip::ErrorCode deflateFile(const QFileInfo &file, int level, ZipKeys *keys, DataResult *result);
    Zip::ErrorCode storeFile(const QString &path, QIODevice &file, ZipKeys *keys, DataResult *result);
    Zip::ErrorCode compressFile(const QString &path, QIODevice &file, int level, ZipKeys *keys, DataResult *result);
    bool writeBlock(unsigned char *data, qint64 n, ZipKeys *keys, DataResult *result);
    bool writeAll(const unsigned char *data, qint64 n);
    void detach();
};
