/*
 * Declares the public reader of ZIP archives. An UnZip object opens an archive from a file name or
 * a device and lists its entries with their sizes, CRC-32, times and comments. It extracts one
 * entry, a list of entries or all of them into a device or a directory tree, and every outcome is
 * an ErrorCode. The state of the open archive lives in a private object reached through a pointer,
 * and copying is deleted.
 */
#pragma once
// Reads ZIP archives: stored and deflated entries, traditional encryption,
// archive and entry comments; extracts into a device or a directory tree.

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class UnzipPrivate;

class UnZip
{
public:
    enum ErrorCode {
        Ok,
        ZlibInitFailed,
        ZlibFailed,
        OpenFailed,
        // Returned by opening when the central directory ends early after at least one entry was
        // read; the archive stays open with those entries.
        PartlyCorrupted,
        Corrupted,
        BadPassword,
        NoArchiveOpen,
        NotFound,
        ReadFailed,
        WriteFailed,
        SeekFailed,
        MkdirFailed,
        InvalidDevice,
        NotAZipArchive,
        // A local header, its name or its data descriptor disagrees with the same entry's central
        // record.
        HeadersMismatch,
        // SkipEntry comes from a wrong password and lets extractAll go on; after SkipAllEncrypted,
        // extractAll passes over every later encrypted entry.
        SkipEntry,
        SkipAllEncrypted
    };

    // Options combine. TestOnly decodes and checks the CRC-32 but writes nothing. FlattenPaths
    // drops the directories of names and creates no directory entries. NoOutputDirCreation leaves
    // the target directory to exist already.
    enum ExtractionOption {
        KeepPaths = 0x0001,
        FlattenPaths = 0x0002,
        TestOnly = 0x0004,
        NoOutputDirCreation = 0x0008
    };
    Q_DECLARE_FLAGS(ExtractionOptions, ExtractionOption)

    enum CompressionMethod { Stored, Deflated, OtherMethod };
    enum FileType { File, Directory };

    struct ZipEntry {
        QString filename;
        QString comment;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint32_t crc = 0;
        QDateTime lastModified;
        CompressionMethod compression = Stored;
        FileType type = File;
        bool encrypted = false;
    };

    UnZip();
    virtual ~UnZip();
    UnZip(const UnZip &) = delete;
    UnZip &operator=(const UnZip &) = delete;

    bool isOpen() const;
    ErrorCode openArchive(const QString &fileName);
    ErrorCode openArchive(QIODevice *device);
    void closeArchive();

    QString archiveComment() const;
    QString formatError(UnZip::ErrorCode c) const;

    bool contains(const QString &file) const;
    QStringList fileList() const;
    QList<ZipEntry> entryList() const;
    // Central records the opening passed over (an unsupported method or
    // version, no name): their entries are in no list and cannot be extracted.
    int skippedEntries() const;

    ErrorCode extractFile(const QString &filename, QIODevice *device, ExtractionOptions options = KeepPaths);
    ErrorCode extractFile(const QString &filename, const QDir &dir, ExtractionOptions options = KeepPaths);
    ErrorCode extractFile(const QString &filename, const QString &dirname,
                          ExtractionOptions options = KeepPaths);
    ErrorCode extractAll(const QDir &dir, ExtractionOptions options = KeepPaths);
    ErrorCode extractAll(const QString &dirname, ExtractionOptions options = KeepPaths);
    ErrorCode extractFiles(const QStringList &filenames, const QDir &dir,
                           ExtractionOptions options = KeepPaths);
    ErrorCode extractFiles(const QStringList &filenames, const QString &dirname,
                           ExtractionOptions options = KeepPaths);
    ErrorCode verifyArchive();

    void setPassword(const QString &pwd);

private:
    std::unique_ptr<UnzipPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(UnZip::ExtractionOptions)
