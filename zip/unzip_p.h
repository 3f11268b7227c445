/*
 * Holds the state behind UnZip: the open device, the entries parsed from the central directory
 * keyed by their Latin-1 name, two work buffers shared by every read step, and the password.
 * Opening fills the entries through seekToCentralDirectory and parseCentralDirectoryRecord. Each
 * extraction then checks the entry's local header and decodes its data. Being a QObject lets it
 * drop the archive when a device it does not own is destroyed.
 */
#pragma once
// State of an open archive and the steps of reading it.

#include "unzip.h"
#include "zipentry_p.h"

#include <QFile>
#include <QObject>

#include <zlib.h>

#include <map>
#include <memory>

class ZipKeys;

class UnzipPrivate : public QObject
{
    Q_OBJECT
public:
    using EntryMap = std::map<QString, std::unique_ptr<ZipEntryP>>;

    UnzipPrivate();

    QString password;
    // Set by extractAll on SkipAllEncrypted; cleared only when the archive is dropped.
    bool skipEncryptedEntries = false;
    EntryMap entries;
    QIODevice *device = nullptr;
    // When device points to it, no destroyed connection is made.
    std::unique_ptr<QFile> ownedFile;
    // Reused by every step, so data read into them lasts only until the next read.
    std::unique_ptr<unsigned char[]> inBuffer;
    std::unique_ptr<unsigned char[]> outBuffer;
    const z_crc_t *crc32Table = nullptr;
    uint32_t centralDirOffset = 0;
    uint16_t centralDirEntries = 0;
    QString comment;
    int skippedRecords = 0;  // central records passed over at opening

    UnZip::ErrorCode openArchive(QIODevice *dev);
    UnZip::ErrorCode seekToCentralDirectory();
    UnZip::ErrorCode parseCentralDirectoryRecord();
    UnZip::ErrorCode parseLocalHeaderRecord(const QString &path, ZipEntryP &entry);

    UnZip::ErrorCode extractFile(const QString &path, ZipEntryP &entry, QIODevice *out,
                                 UnZip::ExtractionOptions options);
    UnZip::ErrorCode extractFile(const QString &path, ZipEntryP &entry, const QDir &dir,
                                 UnZip::ExtractionOptions options);
    UnZip::ErrorCode extractAll(const QDir &dir, UnZip::ExtractionOptions options);

    void closeArchive();
    uint32_t getULong(const unsigned char *data, uint32_t offset) const;

private slots:
    void deviceDestroyed(QObject *);

private:
    // The next block of the entry's data in inBuffer, decrypted: its size,
    // 0 at the end, -1 on a read error.
    qint64 readDataBlock(uint32_t *remaining, ZipKeys *keys);
    UnZip::ErrorCode extractStoredFile(uint32_t n, ZipKeys *keys, uLong *crc, QIODevice *out,
                                       UnZip::ExtractionOptions options);
    UnZip::ErrorCode inflateFile(uint32_t n, uint32_t maxOutput, ZipKeys *keys, uLong *crc, QIODevice *out,
                                 UnZip::ExtractionOptions options);
    UnZip::ErrorCode testPassword(std::unique_ptr<ZipKeys> *keys, const ZipEntryP &entry);
    bool testKeys(const unsigned char *header, const ZipEntryP &entry, ZipKeys *keys);
    bool createDirectory(const QString &path);
    bool readExactly(unsigned char *buf, qint64 n);
    bool skipForward(qint64 n);
    void dropArchive();
};
