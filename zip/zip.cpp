// The writer's life: creating, the central directory and end record, closing.
#include "zip_p.h"

#include "bytes.h"

#include <QCoreApplication>
#include <QDebug>

using namespace ZipFormat;

namespace {

struct ErrorText {
    Zip::ErrorCode code;
    const char *text;
};

// FileExists has no text of its own.
const ErrorText zipErrorTexts[] = {
    {Zip::Ok, QT_TRANSLATE_NOOP("Zip", "ZIP operation completed successfully.")},
    {Zip::ZlibInitFailed, QT_TRANSLATE_NOOP("Zip", "Failed to initialize or load zlib library.")},
    {Zip::ZlibFailed, QT_TRANSLATE_NOOP("Zip", "zlib library error.")},
    {Zip::OpenFailed, QT_TRANSLATE_NOOP("Zip", "Unable to create or open file.")},
    {Zip::NoArchiveOpen, QT_TRANSLATE_NOOP("Zip", "No archive has been created yet.")},
    {Zip::NotFound, QT_TRANSLATE_NOOP("Zip", "File or directory does not exist.")},
    {Zip::ReadFailed, QT_TRANSLATE_NOOP("Zip", "File read error.")},
    {Zip::WriteFailed, QT_TRANSLATE_NOOP("Zip", "File write error.")},
    {Zip::SeekFailed, QT_TRANSLATE_NOOP("Zip", "File seek error.")},
};

// The text for any code not in the table.
const char unknownError[] = QT_TRANSLATE_NOOP("Zip", "Unknown error.");

} // namespace

ZipPrivate::ZipPrivate()
    : inBuffer(new unsigned char[BufferSize]), outBuffer(new unsigned char[BufferSize]), crc32Table(get_crc_table())
{
}

// A short write counts as failure; nothing is retried.
bool ZipPrivate::writeAll(const unsigned char *data, qint64 n)
{
    return device->write(reinterpret_cast<const char *>(data), n) == n;
}

// Stops watching a device that is not ownedFile and forgets it without closing it.
void ZipPrivate::detach()
{
    if (device && device != ownedFile.get())
        disconnect(device, nullptr, this, nullptr);
    device = nullptr;
}

// Finishes any archive still open, then attaches dev and opens it write-only if it is closed.
// Closing does not clear the entries, so they are cleared here. A device opened here is closed
// again when refused, and one the caller opened is left open.
Zip::ErrorCode ZipPrivate::createArchive(QIODevice *dev)
{
    if (!dev) {
        qDebug() << "Invalid device.";
        return Zip::OpenFailed;
    }
    if (device) {
        // The archive still open is finished; its comment carries over.
        closeArchive();
        entries.clear();
    }
    device = dev;
    if (device != ownedFile.get())
        connect(device, &QObject::destroyed, this, &ZipPrivate::deviceDestroyed);
    // Recorded before opening, to know later whether closing is up to this method.
    const bool openedHere = !device->isOpen();
    if (openedHere && !device->open(QIODevice::WriteOnly)) {
        detach();
        qDebug() << "Unable to open device for writing.";
        return Zip::OpenFailed;
    }
    // The sizes are patched into each local header afterwards.
    if (device->isSequential()) {
        if (openedHere)
            device->close();
        detach();
        qDebug() << "Unable to write an archive to a sequential device.";
        return Zip::OpenFailed;
    }
    entries.clear();
    return Zip::Ok;
}

// Writes the central directory and end record. device and entries stay set until reset.
Zip::ErrorCode ZipPrivate::closeArchive()
{
    if (!device)
        return Zip::Ok;
    if (device != ownedFile.get())
        disconnect(device, nullptr, this, nullptr);
    return do_closeArchive();
}

// The central directory starts at the device's current position, after the last entry's data. Its
// offset and size must fit 32-bit fields. Each record counts Central::Size plus the Latin-1 name,
// since no extra field or comment is written. On failure an owned file is closed and deleted; a
// caller's device is left as it is.
Zip::ErrorCode ZipPrivate::do_closeArchive()
{
    Zip::ErrorCode ec = Zip::Ok;
    const qint64 offset = device->pos();
    uint64_t size = 0;
    if (uint64_t(offset) > MaxField32) {
        qDebug() << "The central directory would start beyond 4 GiB.";
        ec = Zip::WriteFailed;
    }
    // Stops at the first failed record.
    for (auto it = entries.cbegin(); ec == Zip::Ok && it != entries.cend(); ++it) {
        ec = writeEntry(it->first, *it->second);
        size += uint64_t(Central::Size) + uint64_t(it->first.toLatin1().size());
    }
    if (ec == Zip::Ok && size > MaxField32) {
        qDebug() << "The central directory would be larger than 4 GiB.";
        ec = Zip::WriteFailed;
    }
    if (ec == Zip::Ok)
        ec = writeCentralDir(uint32_t(offset), uint32_t(size));
    // A file buffers what it is given: a full disk shows only when it flushes.
    auto *file = qobject_cast<QFileDevice *>(device);
    if (ec == Zip::Ok && file && !file->flush())
        ec = Zip::WriteFailed;

    if (ec != Zip::Ok && device == ownedFile.get()) {
        ownedFile->close();
        if (!ownedFile->remove())
            qDebug() << "Failed to delete corrupt archive.";
    }
    return ec;
}

// Rebuilds the central record from what the entry kept of its local header. The zero fill leaves
// every field not set here, such as extra, comment and attributes, at 0.
Zip::ErrorCode ZipPrivate::writeEntry(const QString &name, const ZipEntryP &entry)
{
    const QByteArray latinName = name.toLatin1();
    unsigned char *rec = inBuffer.get();
    std::fill(rec, rec + Central::Size, 0);
    plix::put32(rec, Central::Signature);
    plix::put16(rec + Central::VersionMadeBy, VersionMadeBy);
    plix::put16(rec + Central::VersionNeeded, VersionNeeded);
    plix::put16(rec + Central::Flags, entry.gpFlags);
    plix::put16(rec + Central::Method, entry.method);
    plix::put16(rec + Central::ModTime, entry.modTime);
    plix::put16(rec + Central::ModDate, entry.modDate);
    plix::put32(rec + Central::Crc, entry.crc);
    plix::put32(rec + Central::CompressedSize, entry.compressedSize);
    plix::put32(rec + Central::UncompressedSize, entry.uncompressedSize);
    plix::put16(rec + Central::NameLength, uint16_t(latinName.size()));
    plix::put32(rec + Central::LocalHeaderOffset, entry.localHeaderOffset);
    if (!writeAll(rec, Central::Size)
        || !writeAll(reinterpret_cast<const unsigned char *>(latinName.constData()), latinName.size()))
        return Zip::WriteFailed;
    return Zip::Ok;
}

// One disk only, so the entries on this disk and the total are the same count.
Zip::ErrorCode ZipPrivate::writeCentralDir(uint32_t offset, uint32_t size)
{
    // The end record has 16 bits for the comment's length.
    const QByteArray latinComment = comment.toLatin1().left(MaxField16);
    unsigned char *rec = inBuffer.get();
    std::fill(rec, rec + End::Size, 0);
    plix::put32(rec, End::Signature);
    plix::put16(rec + End::EntriesOnDisk, uint16_t(entries.size()));
    plix::put16(rec + End::TotalEntries, uint16_t(entries.size()));
    plix::put32(rec + End::CentralDirSize, size);
    plix::put32(rec + End::CentralDirOffset, offset);
    plix::put16(rec + End::CommentLength, uint16_t(latinComment.size()));
    if (!writeAll(rec, End::Size)
        || !writeAll(reinterpret_cast<const unsigned char *>(latinComment.constData()), latinComment.size()))
        return Zip::WriteFailed;
    return Zip::Ok;
}

// Also drops the comment, and it does not disconnect: callers disconnect first, or the device is
// already gone.
void ZipPrivate::reset()
{
    comment.clear();
    entries.clear();
    device = nullptr;
    ownedFile.reset();
}

void ZipPrivate::deviceDestroyed(QObject *)
{
    qDebug() << "Unexpected device destruction detected.";
    reset();
}

Zip::Zip() : d(new ZipPrivate) {}

// Writes out an open archive; the result of closing is lost.
Zip::~Zip()
{
    closeArchive();
}

bool Zip::isOpen() const
{
    return d->device != nullptr;
}

// Refuses an existing file unless overwrite is set and truncates it otherwise. The QFile is owned,
// so it is not watched for destruction.
Zip::ErrorCode Zip::createArchive(const QString &file, bool overwrite)
{
    // Closing first writes out any archive in progress and also clears the comment, unlike
    // createArchive on a device.
    closeArchive();
    if (file.isEmpty())
        return NotFound;
    d->ownedFile.reset(new QFile(file));
    if (d->ownedFile->exists() && !overwrite) {
        d->ownedFile.reset();
        return FileExists;
    }
    if (!d->ownedFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        d->ownedFile.reset();
        return OpenFailed;
    }
    const ErrorCode ec = d->createArchive(d->ownedFile.get());
    if (ec != Ok)
        closeArchive();
    return ec;
}

Zip::ErrorCode Zip::createArchive(QIODevice *device)
{
    return d->createArchive(device);
}

// The error from writing is returned, but the state is reset either way.
Zip::ErrorCode Zip::closeArchive()
{
    const ErrorCode ec = d->closeArchive();
    d->reset();
    return ec;
}

// Kept until close, then written as Latin-1 and cut to the 16-bit length.
Zip::ErrorCode Zip::setArchiveComment(const QString &comment)
{
    d->comment = comment;
    return Ok;
}

QString Zip::archiveComment() const
{
    return d->comment;
}

void Zip::setPassword(const QString &pwd)
{
    d->password = pwd;
}

void Zip::clearPassword()
{
    d->password.clear();
}

QString Zip::password() const
{
    return d->password;
}

QString Zip::formatError(Zip::ErrorCode c) const
{
    // A linear search; a code missing from the table gets the unknown-error text.
    for (const ErrorText &e : zipErrorTexts) {
        if (e.code == c)
            return QCoreApplication::translate("Zip", e.text);
    }
    return QCoreApplication::translate("Zip", unknownError);
}
