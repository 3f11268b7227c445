// Opening an archive: the end record, the central directory, closing.
#include "unzip_p.h"

#include "bytes.h"

#include <QDebug>

#include <algorithm>

using namespace ZipFormat;

namespace {

// The end record search reads backwards in blocks that overlap by the three
// bytes a signature can straddle.
constexpr qint64 SearchBlockSize = 65536;
constexpr qint64 SignatureSize = 4;

// "45" reads "4.5": the version field counts tenths.
QString versionText(int8_t version)
{
    QString s = QString::number(version);
    if (s.size() == 2)
        s.insert(1, QLatin1Char('.'));
    return s;
}

// Whether a central record of version 4.5 leaves a field to its 64-bit
// extension, which this reader does not read.
bool needs64Bits(const unsigned char *rec)
{
    // Any of the three 32-bit fields at Zip64Mark32, or the disk field at Zip64Mark16, means the
    // real value lies in the extension.
    return plix::le32(rec + Central::CompressedSize) == Zip64Mark32 || plix::le32(rec + Central::UncompressedSize) == Zip64Mark32
           || plix::le32(rec + Central::LocalHeaderOffset) == Zip64Mark32 || plix::le16(rec + Central::DiskStart) == Zip64Mark16;
}

} // namespace

// crc32Table is zlib's table; ZipKeys uses it for decryption.
UnzipPrivate::UnzipPrivate()
    : inBuffer(new unsigned char[BufferSize]), outBuffer(new unsigned char[BufferSize]), crc32Table(get_crc_table())
{
}

uint32_t UnzipPrivate::getULong(const unsigned char *data, uint32_t offset) const
{
    return plix::le32(data + offset);
}

// device->read may return fewer bytes than asked, so this loops until n. It returns false on error
// or end of data, and true for n = 0 without reading.
bool UnzipPrivate::readExactly(unsigned char *buf, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 r = device->read(reinterpret_cast<char *>(buf) + done, n - done);
        if (r <= 0)
            return false;
        done += r;
    }
    return true;
}

bool UnzipPrivate::skipForward(qint64 n)
{
    // n == 0 needs no seek, so it succeeds even where seeking fails.
    return n == 0 || device->seek(device->pos() + n);
}

// Opens dev read-only if it is closed, finds the end record, then parses central records until one
// lacks the central signature. A device not held in ownedFile is watched for destruction. Any
// failure other than an early end after some entries closes the archive again.
UnZip::ErrorCode UnzipPrivate::openArchive(QIODevice *dev)
{
    if (!dev->isOpen() && !dev->open(QIODevice::ReadOnly)) {
        qDebug() << "Unable to open device for reading";
        return UnZip::OpenFailed;
    }
    device = dev;
    if (device != ownedFile.get())
        connect(device, &QObject::destroyed, this, &UnzipPrivate::deviceDestroyed);

    UnZip::ErrorCode ec = seekToCentralDirectory();
    if (ec != UnZip::Ok) {
        closeArchive();
        return ec;
    }
    if (centralDirEntries == 0)
        return UnZip::Ok;

    unsigned char *sig = inBuffer.get();
    for (;;) {
        // Running out of data where a record should start: with no entry read the archive is
        // refused, otherwise the entries so far stay usable.
        if (!readExactly(sig, SignatureSize)) {
            if (entries.empty()) {
                closeArchive();
                qDebug() << "Corrupted or invalid zip archive. Closing.";
                return UnZip::Corrupted;
            }
            qDebug() << "Corrupted zip archive. Some files might be extracted.";
            return UnZip::PartlyCorrupted;
        }
        // Any other signature, such as that of the end record, ends the directory.
        if (plix::le32(sig) != Central::Signature)
            return UnZip::Ok;
        ec = parseCentralDirectoryRecord();
        if (ec != UnZip::Ok) {
            closeArchive();
            return ec;
        }
    }
}

// Finds the end record and takes from it the central directory's offset, the entry count and the
// archive comment, then leaves the device at the directory's start. The first read covers an
// archive without a comment, whose end record closes the file.
UnZip::ErrorCode UnzipPrivate::seekToCentralDirectory()
{
    const qint64 size = device->size();
    if (size < End::Size)
        return UnZip::NotAZipArchive;

    unsigned char *rec = inBuffer.get();
    qint64 recordPos = size - End::Size;
    if (!device->seek(recordPos))
        return UnZip::SeekFailed;
    if (!readExactly(rec, End::Size))
        return UnZip::ReadFailed;

    if (plix::le32(rec) != End::Signature) {
        // Every position from size - 23 down to where the longest comment
        // puts the record, nearest to the end first. A record further back
        // could not reach the end with its comment, and searching there
        // would read all of a large file that is no archive.
        recordPos = -1;
        const qint64 lowest = std::max<qint64>(0, size - End::Size - End::MaxComment);
        qint64 highest = size - End::Size - 1;
        while (highest >= lowest && recordPos < 0) {
            // The block reaches three bytes past highest so a signature starting at highest is
            // whole. Example: highest 70000 reads 4468 to 70003; the next round starts at 4467 and
            // reads up to 4470, three bytes again.
            const qint64 blockEnd = highest + SignatureSize;
            const qint64 blockStart = std::max<qint64>(lowest, blockEnd - SearchBlockSize);
            if (!device->seek(blockStart))
                return UnZip::SeekFailed;
            unsigned char *block = outBuffer.get();
            if (!readExactly(block, blockEnd - blockStart))
                return UnZip::ReadFailed;
            for (qint64 p = highest; p >= blockStart; --p) {
                if (plix::le32(block + (p - blockStart)) == End::Signature) {
                    recordPos = p;
                    break;
                }
            }
            highest = blockStart - 1;
        }
        if (recordPos < 0)
            return UnZip::NotAZipArchive;
        if (!device->seek(recordPos))
            return UnZip::SeekFailed;
        if (!readExactly(rec, End::Size))
            return UnZip::ReadFailed;
    }

    centralDirOffset = getULong(rec, End::CentralDirOffset);
    centralDirEntries = plix::le16(rec + End::TotalEntries);
    const uint16_t commentLength = plix::le16(rec + End::CommentLength);
    if (commentLength != 0) {
        unsigned char *text = outBuffer.get();
        if (!readExactly(text, commentLength))
            return UnZip::ReadFailed;
        // The comment stops at its first NUL and is read as UTF-8, while names and entry comments
        // are read as Latin-1.
        const auto end = std::find(text, text + commentLength, 0);
        comment = QString::fromUtf8(reinterpret_cast<const char *>(text), int(end - text));
    }
    if (!device->seek(centralDirOffset))
        return UnZip::SeekFailed;
    return UnZip::Ok;
}

// Called with the signature already in inBuffer; reads the rest of one central record, its name,
// extra field and comment. A skipped record still consumes all its bytes so the next record starts
// where expected.
UnZip::ErrorCode UnzipPrivate::parseCentralDirectoryRecord()
{
    unsigned char *rec = inBuffer.get();
    const int fixedRest = Central::Size - int(SignatureSize);
    // The fields keep their record offsets: rec[0..3] holds the signature.
    if (!readExactly(rec + SignatureSize, fixedRest))
        return UnZip::ReadFailed;

    const uint16_t method = plix::le16(rec + Central::Method);
    const uint16_t nameLength = plix::le16(rec + Central::NameLength);
    const uint16_t extraLength = plix::le16(rec + Central::ExtraLength);
    const uint16_t commentLength = plix::le16(rec + Central::CommentLength);

    bool skip = false;
    if (method != MethodStored && method != MethodDeflated) {
        qDebug() << "Unsupported compression method. Skipping file.";
        skip = true;
    } else if (nameLength == 0) {
        qDebug() << "Skipping file with no name.";
        skip = true;
    }

    unsigned char *text = outBuffer.get();
    if (!readExactly(text, nameLength))
        return UnZip::ReadFailed;
    const QString name = QString::fromLatin1(reinterpret_cast<const char *>(text), nameLength);

    const int8_t version = int8_t(rec[Central::VersionNeeded]);
    // Versions above VersionNeeded are passed over, except VersionZip64 when no field uses the
    // 64-bit extension. Example: a 4.5 record with plain sizes and offset is kept.
    if (!skip && version > int8_t(VersionNeeded) && !(version == int8_t(VersionZip64) && !needs64Bits(rec))) {
        qDebug() << QStringLiteral("Unsupported PKZip version (%1). Skipping file: %2")
                        .arg(versionText(version), name.isEmpty() ? QStringLiteral("<undefined>") : name);
        skip = true;
    }
    if (skip) {
        ++skippedRecords;
        if (!skipForward(qint64(extraLength) + commentLength))
            return UnZip::SeekFailed;
        return UnZip::Ok;
    }

    auto entry = std::make_unique<ZipEntryP>();
    entry->gpFlags = plix::le16(rec + Central::Flags);
    entry->method = method;
    entry->modTime = plix::le16(rec + Central::ModTime);
    entry->modDate = plix::le16(rec + Central::ModDate);
    entry->crc = getULong(rec, Central::Crc);
    entry->compressedSize = getULong(rec, Central::CompressedSize);
    entry->uncompressedSize = getULong(rec, Central::UncompressedSize);
    entry->localHeaderOffset = getULong(rec, Central::LocalHeaderOffset);

    if (!skipForward(extraLength))
        return UnZip::SeekFailed;
    if (!readExactly(text, commentLength))
        return UnZip::ReadFailed;
    entry->comment = QString::fromLatin1(reinterpret_cast<const char *>(text), commentLength);

    // A duplicate name replaces the earlier entry.
    entries[name] = std::move(entry);
    return UnZip::Ok;
}

// Leaves the device's connections alone, so it serves after the device is gone too. The password
// is kept.
void UnzipPrivate::dropArchive()
{
    entries.clear();
    device = nullptr;
    ownedFile.reset();
    centralDirOffset = 0;
    centralDirEntries = 0;
    comment.clear();
    skipEncryptedEntries = false;
    skippedRecords = 0;
}

void UnzipPrivate::closeArchive()
{
    if (!device)
        return;
    // ownedFile was never connected when the archive was opened.
    if (device != ownedFile.get())
        disconnect(device, nullptr, this, nullptr);
    dropArchive();
}

// The destroyed device must not be touched, so only the state is dropped.
void UnzipPrivate::deviceDestroyed(QObject *)
{
    qDebug() << "Unexpected device destruction detected.";
    dropArchive();
}
