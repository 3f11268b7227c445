// The public face of the reader: opening, listing, the extraction calls.
#include "unzip_p.h"
#include "ziptime.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Pairs each error code with its untranslated source text. QT_TRANSLATE_NOOP only marks the text
// for extraction under the "UnZip" context. The text is translated in formatError.
struct ErrorText {
    UnZip::ErrorCode code;
    const char *text;
};

// formatError searches this table in order. A code that is not listed falls back to unknownError.
const ErrorText unzipErrorTexts[] = {
    {UnZip::Ok, QT_TRANSLATE_NOOP("UnZip", "ZIP operation completed successfully.")},
    {UnZip::ZlibInitFailed, QT_TRANSLATE_NOOP("UnZip", "Failed to initialize or load zlib library.")},
    {UnZip::ZlibFailed, QT_TRANSLATE_NOOP("UnZip", "zlib library error.")},
    {UnZip::OpenFailed, QT_TRANSLATE_NOOP("UnZip", "Unable to create or open file.")},
    {UnZip::PartlyCorrupted, QT_TRANSLATE_NOOP("UnZip", "Partially corrupted archive. Some files might be extracted.")},
    {UnZip::Corrupted, QT_TRANSLATE_NOOP("UnZip", "Corrupted archive.")},
    {UnZip::BadPassword, QT_TRANSLATE_NOOP("UnZip", "Wrong password.")},
    {UnZip::NoArchiveOpen, QT_TRANSLATE_NOOP("UnZip", "No archive has been created yet.")},
    {UnZip::NotFound, QT_TRANSLATE_NOOP("UnZip", "File or directory does not exist.")},
    {UnZip::ReadFailed, QT_TRANSLATE_NOOP("UnZip", "File read error.")},
    {UnZip::WriteFailed, QT_TRANSLATE_NOOP("UnZip", "File write error.")},
    {UnZip::SeekFailed, QT_TRANSLATE_NOOP("UnZip", "File seek error.")},
    {UnZip::MkdirFailed, QT_TRANSLATE_NOOP("UnZip", "Unable to create a directory.")},
    {UnZip::InvalidDevice, QT_TRANSLATE_NOOP("UnZip", "Invalid device.")},
    {UnZip::NotAZipArchive, QT_TRANSLATE_NOOP("UnZip", "Invalid or incompatible zip archive.")},
    {UnZip::HeadersMismatch, QT_TRANSLATE_NOOP("UnZip", "Inconsistent headers. Archive might be corrupted.")},
};

const char unknownError[] = QT_TRANSLATE_NOOP("UnZip", "Unknown error.");

} // namespace

// The private object is created once per UnZip and kept across opening and closing archives.
UnZip::UnZip() : d(new UnzipPrivate) {}

UnZip::~UnZip()
{
    // Any open archive is closed before d is destroyed.
    closeArchive();
}

bool UnZip::isOpen() const
{
    // An archive counts as open exactly when d holds a device.
    return d->device != nullptr;
}

UnZip::ErrorCode UnZip::openArchive(const QString &fileName)
{
    // The previous archive is closed first, even if this open then fails.
    closeArchive();
    d->ownedFile.reset(new QFile(fileName));
    // Existence is checked before opening, so a missing file gives NotFound rather than
    // OpenFailed. On either failure the QFile is released before returning.
    if (!d->ownedFile->exists()) {
        d->ownedFile.reset();
        return NotFound;
    }
    if (!d->ownedFile->open(QIODevice::ReadOnly)) {
        d->ownedFile.reset();
        return OpenFailed;
    }
    // The owned file then follows the same path as a device supplied by the caller.
    return d->openArchive(d->ownedFile.get());
}

UnZip::ErrorCode UnZip::openArchive(QIODevice *device)
{
    closeArchive();
    // A null device is rejected only after closeArchive, so the earlier archive is closed anyway.
    if (!device) {
        qDebug() << "Invalid device.";
        return InvalidDevice;
    }
    return d->openArchive(device);
}

void UnZip::closeArchive()
{
    d->closeArchive();
}

QString UnZip::archiveComment() const
{
    // When no archive is open, this returns an empty string, whatever comment d still holds.
    return d->device ? d->comment : QString();
}

QString UnZip::formatError(UnZip::ErrorCode c) const
{
    for (const ErrorText &e : unzipErrorTexts) {
        if (e.code == c)
            return QCoreApplication::translate("UnZip", e.text);
    }
    // Reached for any code that is missing from unzipErrorTexts.
    return QCoreApplication::translate("UnZip", unknownError);
}

bool UnZip::contains(const QString &file) const
{
    // Entries are keyed by the name stored in the archive, so only an exact name matches.
    return d->entries.count(file) != 0;
}

QStringList UnZip::fileList() const
{
    QStringList list;
    // Names are listed in the iteration order of d->entries.
    for (const auto &e : d->entries)
        list.append(e.first);
    return list;
}

int UnZip::skippedEntries() const
{
    return d->skippedRecords;
}

QList<UnZip::ZipEntry> UnZip::entryList() const
{
    QList<ZipEntry> list;
    for (const auto &e : d->entries) {
        const ZipEntryP &p = *e.second;
        ZipEntry z;
        z.filename = e.first;
        z.comment = p.comment;
        z.compressedSize = p.compressedSize;
        z.uncompressedSize = p.uncompressedSize;
        z.crc = p.crc;
        // The DOS words are decoded to local time. A stamp with an out-of-range field gives an
        // invalid QDateTime.
        z.lastModified = zip_fromDosStamp(p.modTime, p.modDate);
        // Any method other than stored or deflated is reported as OtherMethod.
        z.compression = p.method == ZipFormat::MethodStored     ? Stored
                        : p.method == ZipFormat::MethodDeflated ? Deflated
                                                                : OtherMethod;
        // The type is taken only from a trailing slash in the name.
        z.type = z.filename.endsWith(QLatin1Char('/')) ? Directory : File;
        z.encrypted = p.isEncrypted();
        list.append(z);
    }
    return list;
}

UnZip::ErrorCode UnZip::extractFile(const QString &filename, QIODevice *device, ExtractionOptions options)
{
    // Checks run in this order, so an archive with no entries gives NotFound before a null device
    // is checked.
    if (!d->device)
        return NoArchiveOpen;
    if (d->entries.empty())
        return NotFound;
    if (!device)
        return InvalidDevice;
    auto it = d->entries.find(filename);
    if (it == d->entries.end())
        return NotFound;
    return d->extractFile(it->first, *it->second, device, options);
}

UnZip::ErrorCode UnZip::extractFile(const QString &filename, const QDir &dir, ExtractionOptions options)
{
    if (!d->device)
        return NoArchiveOpen;
    // Unlike the device overload, this one does not check first for an archive with no entries.
    auto it = d->entries.find(filename);
    if (it == d->entries.end())
        return NotFound;
    return d->extractFile(it->first, *it->second, dir, options);
}

UnZip::ErrorCode UnZip::extractFile(const QString &filename, const QString &dirname, ExtractionOptions options)
{
    return extractFile(filename, QDir(dirname), options);
}

UnZip::ErrorCode UnZip::extractAll(const QDir &dir, ExtractionOptions options)
{
    if (!d->device)
        return NoArchiveOpen;
    return d->extractAll(dir, options);
}

UnZip::ErrorCode UnZip::extractAll(const QString &dirname, ExtractionOptions options)
{
    return extractAll(QDir(dirname), options);
}

UnZip::ErrorCode UnZip::extractFiles(const QStringList &filenames, const QDir &dir, ExtractionOptions options)
{
    if (!d->device)
        return NoArchiveOpen;
    // Names that are not in the archive are skipped without error. The loop stops at the first
    // failure, and files extracted before it stay in place.
    for (const QString &name : filenames) {
        auto it = d->entries.find(name);
        if (it == d->entries.end())
            continue;
        const ErrorCode ec = d->extractFile(it->first, *it->second, dir, options);
        if (ec != Ok)
            return ec;
    }
    return Ok;
}

UnZip::ErrorCode UnZip::extractFiles(const QStringList &filenames, const QString &dirname, ExtractionOptions options)
{
    return extractFiles(filenames, QDir(dirname), options);
}

UnZip::ErrorCode UnZip::verifyArchive()
{
    // Verification reuses extractAll with the TestOnly option and QDir(QString()), which Qt
    // resolves to the current directory.
    return extractAll(QDir(QString()), TestOnly);
}

void UnZip::setPassword(const QString &pwd)
{
    // The password is stored as given. Setting it does not need an open archive.
    d->password = pwd;
}
