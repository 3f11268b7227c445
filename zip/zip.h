/*
 * Public interface for writing one archive at a time, to a named file or to a caller's device,
 * with all state and work handed to the ZipPrivate held in d. An archive must be open before any
 * add call; otherwise the call returns NoArchiveOpen. Each add call turns paths into entries named
 * from a root prefix and the path options, at a chosen level, and reports the outcome as an
 * ErrorCode.
 */
#pragma once
// Writes ZIP archives: stored or deflated entries from files and directory
// trees, traditional encryption, the central directory and a comment.

#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;
class ZipPrivate;

class Zip
{
public:
    enum ErrorCode {
        Ok,
        ZlibInitFailed,
        ZlibFailed,
        FileExists,
        OpenFailed,
        NoArchiveOpen,
        NotFound,
        ReadFailed,
        WriteFailed,
        SeekFailed
    };

    // StoreOnly and Level1 to Level9 pass through as zlib levels 0 to 9, and LevelAuto becomes 5.
    // Both by-type values pick the level from the file extension. Directories and files under 60
    // bytes are always stored.
    enum CompressionLevel {
        StoreOnly,
        Level1,
        Level2,
        Level3,
        Level4,
        Level5,
        Level6,
        Level7,
        Level8,
        Level9,
        LevelAuto,
        LevelByType,
        LevelByTypeFull
    };

    // SkipDuplicates passes over sources whose path key and size match an earlier entry.
    // SkipUnreadable lets a call go on past items that fail.
    enum CompressionOption {
        PathsRelative = 0x0001,
        PathsAbsolute = 0x0002,
        PathsNone = 0x0004,
        OmitRootDir = 0x0008,
        SkipUnreadable = 0x0020,
        SkipDuplicates = 0x0040
    };
    Q_DECLARE_FLAGS(CompressionOptions, CompressionOption)

    Zip();
    virtual ~Zip();
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    bool isOpen() const;
    ErrorCode createArchive(const QString &file, bool overwrite = true);
    ErrorCode createArchive(QIODevice *device);
    ErrorCode closeArchive();

    ErrorCode setArchiveComment(const QString &comment);
    QString archiveComment() const;
    void setPassword(const QString &pwd);
    void clearPassword();
    QString password() const;
    QString formatError(Zip::ErrorCode c) const;

    ErrorCode addDirectory(const QString &path, CompressionLevel level = LevelAuto);
    ErrorCode addDirectory(const QString &path, const QString &root, CompressionLevel level = LevelAuto);
    // Unlike addFiles, this does not reset addedFiles: it gains one for the directory and one for
    // each written file.
    ErrorCode addDirectory(const QString &path, const QString &root, CompressionOptions options,
                           CompressionLevel level, int *addedFiles = nullptr);
    ErrorCode addDirectoryContents(const QString &path, CompressionLevel level = LevelAuto);
    ErrorCode addDirectoryContents(const QString &path, const QString &root, CompressionLevel level = LevelAuto);

    ErrorCode addFiles(const QStringList &paths, CompressionLevel level = LevelAuto);
    ErrorCode addFiles(const QStringList &paths, const QString &root, CompressionLevel level = LevelAuto);
    ErrorCode addFiles(const QStringList &paths, const QString &root, CompressionOptions options,
                       CompressionLevel level, int *addedFiles = nullptr);
    ErrorCode addFile(const QString &path, CompressionLevel level = LevelAuto);
    ErrorCode addFile(const QString &path, const QString &root, CompressionLevel level = LevelAuto);
    ErrorCode addFile(const QString &path, const QString &root, CompressionOptions options,
                      CompressionLevel level);

private:
    std::unique_ptr<ZipPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Zip::CompressionOptions)
