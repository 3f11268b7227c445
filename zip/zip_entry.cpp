// Writing one entry: its name and level, the local header, the data stored
// or deflated (and encrypted), the patched sizes and the data descriptor.
#include "zip_p.h"

#include "bytes.h"
#include "zipcipher.h"
#include "zipnames.h"
#include "ziptime.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

using namespace ZipFormat;

namespace {

// Smaller files are stored: deflate would not pay for its own overhead.
constexpr qint64 MinDeflateSize = 60;
// LevelAuto becomes this zlib level.
constexpr int AutoLevel = 5;
// Level for extensions found in none of the lists.
constexpr int DefaultTypeLevel = 5;
// Random bytes at the head of the encryption header; the two bytes after them carry the
// modification time.
constexpr int RandomHeaderBytes = 10;

// Sorted for the binary search; the null entry ends each list.
const char *const storedExtensions[] = {"7z", "bin", "deb", "exe", "gz", "gz2", "jar", "rar", "rpm", "tar", "tgz",
                                        "z", "zip", nullptr};
// Files with these extensions get Level2. The lists are in plain byte order, as the case-sensitive
// compare needs.
const char *const fastExtensions[] = {"asf",  "avi", "divx", "doc", "docx", "flv", "gif", "iso",
                                      "jpeg", "jpg", "mka",  "mkv", "mp3",  "mp4", "mpeg", "mpg",
                                      "odt",  "ogg", "ogm",  "ra",  "rm",   "wma", "wmv", nullptr};
// These get Level9 and must stay sorted like the others.
const char *const bestExtensions[] = {"asp", "bat", "c",   "conf", "cpp", "css", "csv", "cxx", "h",
                                      "hpp", "htm", "html", "hxx", "ini", "js",  "php", "pl",  "py",
                                      "rtf", "sh",  "tsv", "txt", "vb",  "vbs", "xml", "xst", nullptr};

// Counts the terminating null as well, so the searchable range ends at N - 2.
template <int N>
constexpr int lengthOf(const char *const (&)[N])
{
    return N;
}

// Binary search over the entries before the terminating null one.
bool hasExtension(const QString &ext, const char *const *list, int length)
{
    int lo = 0;
    // For storedExtensions, N is 14 and hi starts at 12, the index of "zip".
    int hi = length - 2;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        // The compare is case-sensitive, so the caller must pass the extension in lower case.
        const int c = ext.compare(QLatin1String(list[mid]));
        if (c == 0)
            return true;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return false;
}

// Names are relative: no leading separator and no drive, whatever the paths.
QString relativeEntryName(QString name)
{
    // Repeats until neither test matches, so any mix of leading separators and drive prefixes is
    // removed.
    for (;;) {
        if (zip_startsWithSeparator(name))
            name.remove(0, 1);
        else if (zip_startsWithDrive(name))
            name.remove(0, 2);
        else
            return name;
    }
}

// Ends the deflate stream on every path out of the loop.
struct DeflateStream {
    z_stream zs{};
    // Set only once deflateInit2 has succeeded, so deflateEnd never runs on an uninitialised
    // stream.
    bool open = false;
    ~DeflateStream()
    {
        if (open)
            deflateEnd(&zs);
    }
};

} // namespace

// The lists are tried in order: "mp3" gives Level2 and "txt" gives Level9. The caller passes
// completeSuffix, so "a.tar.gz" yields "tar.gz", which is in no list and gets level 5.
Zip::CompressionLevel ZipPrivate::detectCompressionByMime(const QString &ext) const
{
    if (hasExtension(ext, storedExtensions, lengthOf(storedExtensions)))
        return Zip::StoreOnly;
    if (hasExtension(ext, fastExtensions, lengthOf(fastExtensions)))
        return Zip::Level2;
    if (hasExtension(ext, bestExtensions, lengthOf(bestExtensions)))
        return Zip::Level9;
    return Zip::CompressionLevel(DefaultTypeLevel);
}

Zip::ErrorCode ZipPrivate::createEntry(const QFileInfo &file, const QString &root, Zip::CompressionLevel level)
{
    const bool isDir = file.isDir();
    // Directories are named by root alone, so root must already end with "/"; files take root plus
    // their file name.
    const QString name = relativeEntryName(isDir ? root : root + file.fileName());
    const QByteArray latinName = name.toLatin1();
    const qint64 size = isDir ? 0 : file.size();
    // The local header will start at the device's current position, recorded before anything is
    // written.
    const qint64 headerOffset = device->pos();
    if (!withinLimits(file, name, latinName, size, headerOffset))
        return Zip::WriteFailed;

    const int zlibLevel = entryLevel(file, size, level);
    // The offset fits in 32 bits because withinLimits has just checked it.
    std::unique_ptr<ZipEntryP> entry = newEntry(file, size, zlibLevel, uint32_t(headerOffset));
    if (!writeLocalHeader(*entry, latinName))
        return Zip::WriteFailed;
    std::unique_ptr<ZipKeys> keys;
    if (entry->isEncrypted()) {
        // Keys come from the password's Latin-1 bytes and are made fresh for each entry. They
        // encrypt the header first, then carry that state on into the data.
        keys = std::make_unique<ZipKeys>(crc32Table, password.toLatin1());
        const Zip::ErrorCode ec = writeEncryptionHeader(*entry, keys.get());
        if (ec != Zip::Ok)
            return ec;
    }
    // The order matters: the sizes and CRC are known only after the data. The header is then
    // patched, and for encrypted entries the descriptor follows the data.
    Zip::ErrorCode ec = writeEntryData(file, name, zlibLevel, keys.get(), entry.get());
    if (ec == Zip::Ok)
        ec = patchLocalHeader(*entry);
    if (ec == Zip::Ok && entry->hasDataDescriptor() && !writeDataDescriptor(*entry))
        ec = Zip::WriteFailed;
    if (ec != Zip::Ok)
        return ec;
    // Only a complete entry is recorded, and an existing entry with the same name is replaced.
    entries[name] = std::move(entry);
    return Zip::Ok;
}

bool ZipPrivate::withinLimits(const QFileInfo &file, const QString &name, const QByteArray &latinName, qint64 size,
                              qint64 headerOffset) const
{
    if (latinName.size() > MaxField16) {
        qDebug() << "Entry name too long:" << name.left(80) + QStringLiteral("...");
        return false;
    }
    // A name already present replaces its entry rather than adding one, so it passes at the limit.
    if (entries.size() >= size_t(MaxField16) && entries.count(name) == 0) {
        qDebug() << "An archive holds at most 65535 entries.";
        return false;
    }
    // Sizes and offsets must fit the 32-bit header fields.
    if (uint64_t(size) > MaxField32) {
        qDebug() << "File too large for an archive entry:" << file.absoluteFilePath();
        return false;
    }
    if (uint64_t(headerOffset) > MaxField32) {
        qDebug() << "Archive too large for another entry:" << name;
        return false;
    }
    return true;
}

int ZipPrivate::entryLevel(const QFileInfo &file, qint64 size, Zip::CompressionLevel level) const
{
    // Example: a 59-byte file asked for Level9 is stored, as is every directory.
    if (file.isDir() || size < MinDeflateSize)
        return Zip::StoreOnly;
    if (level == Zip::LevelByType || level == Zip::LevelByTypeFull)
        return detectCompressionByMime(file.completeSuffix().toLower());
    if (level == Zip::LevelAuto)
        return AutoLevel;
    // Level1 to Level9 have the values 1 to 9 and go to zlib unchanged.
    return level;
}

std::unique_ptr<ZipEntryP> ZipPrivate::newEntry(const QFileInfo &file, qint64 size, int zlibLevel,
                                                uint32_t headerOffset) const
{
    auto entry = std::make_unique<ZipEntryP>();
    entry->sourcePathLower = zip_sourcePathKey(file.absoluteFilePath());
    // The source size is kept even for directories, whose uncompressedSize is 0; containsEntry
    // compares against it.
    entry->sourceSize = file.size();
    // Only files are encrypted, and only with a non-empty password; the encryption flag brings the
    // data descriptor flag with it.
    if (!file.isDir() && !password.isEmpty())
        entry->gpFlags = FlagEncrypted | FlagDataDescriptor;
    const ZipDosStamp stamp = zip_toDosStamp(zip_fromFileTimestamp(file.lastModified()));
    entry->modTime = stamp.time;
    entry->modDate = stamp.date;
    entry->uncompressedSize = uint32_t(size);
    entry->method = zlibLevel == Zip::StoreOnly ? MethodStored : MethodDeflated;
    // Starts at the encryption header's size, so writeEntryData only has to add the data bytes
    // written.
    entry->compressedSize = entry->isEncrypted() ? EncryptionHeaderSize : 0;
    entry->localHeaderOffset = headerOffset;
    return entry;
}

bool ZipPrivate::writeLocalHeader(const ZipEntryP &entry, const QByteArray &latinName)
{
    // The header is built in inBuffer, which is free at this point. The CRC and compressed size
    // stay zero until patchLocalHeader.
    unsigned char *rec = inBuffer.get();
    std::fill(rec, rec + Local::Size, 0);
    plix::put32(rec, Local::Signature);
    plix::put16(rec + Local::VersionNeeded, VersionNeeded);
    plix::put16(rec + Local::Flags, entry.gpFlags);
    plix::put16(rec + Local::Method, entry.method);
    plix::put16(rec + Local::ModTime, entry.modTime);
    plix::put16(rec + Local::ModDate, entry.modDate);
    plix::put32(rec + Local::UncompressedSize, entry.uncompressedSize);
    plix::put16(rec + Local::NameLength, uint16_t(latinName.size()));
    return writeAll(rec, Local::Size)
           && writeAll(reinterpret_cast<const unsigned char *>(latinName.constData()), latinName.size());
}

Zip::ErrorCode ZipPrivate::writeEntryData(const QFileInfo &file, const QString &name, int zlibLevel, ZipKeys *keys,
                                          ZipEntryP *entry)
{
    const bool isDir = file.isDir();
    DataResult data;
    // This is zlib's starting CRC. A directory keeps it, but its crc is set to 0 below anyway.
    data.crc = crc32(0L, Z_NULL, 0);
    if (!isDir) {
        const Zip::ErrorCode ec = deflateFile(file, zlibLevel, keys, &data);
        if (ec != Zip::Ok)
            return ec;
    }
    // Summed in 64 bits so that a size past the 32-bit field is caught before narrowing.
    const uint64_t compressed = uint64_t(entry->compressedSize) + uint64_t(data.written);
    if (compressed > MaxField32 || uint64_t(data.read) > MaxField32) {
        qDebug() << "Entry grew beyond 4 GiB:" << name;
        return Zip::WriteFailed;
    }
    entry->crc = isDir ? 0 : uint32_t(data.crc);
    entry->compressedSize = uint32_t(compressed);
    // What was actually read: the source may have changed since its size was taken.
    entry->uncompressedSize = uint32_t(data.read);
    return Zip::Ok;
}

Zip::ErrorCode ZipPrivate::patchLocalHeader(const ZipEntryP &entry)
{
    // The end of the data, to return to once the header fields are rewritten.
    const qint64 end = device->pos();
    if (!device->seek(qint64(entry.localHeaderOffset) + Local::Crc))
        return Zip::SeekFailed;
    // Sized like a whole header so the Local offsets apply; only the SizesLength bytes from Crc
    // are written.
    unsigned char rec[Local::Size];
    plix::put32(rec + Local::Crc, entry.crc);
    plix::put32(rec + Local::CompressedSize, entry.compressedSize);
    plix::put32(rec + Local::UncompressedSize, entry.uncompressedSize);
    if (!writeAll(rec + Local::Crc, Local::SizesLength))
        return Zip::WriteFailed;
    if (!device->seek(end))
        return Zip::SeekFailed;
    return Zip::Ok;
}

bool ZipPrivate::writeDataDescriptor(const ZipEntryP &entry)
{
    unsigned char desc[Descriptor::Size];
    plix::put32(desc, Descriptor::Signature);
    plix::put32(desc + Descriptor::Crc, entry.crc);
    plix::put32(desc + Descriptor::CompressedSize, entry.compressedSize);
    plix::put32(desc + Descriptor::UncompressedSize, entry.uncompressedSize);
    return writeAll(desc, sizeof desc);
}

Zip::ErrorCode ZipPrivate::writeEncryptionHeader(const ZipEntryP &entry, ZipKeys *keys)
{
    unsigned char header[EncryptionHeaderSize];
    // The operating system's generator: headers never repeat within a second.
    quint32 random[(RandomHeaderBytes + 3) / 4];
    // Fills all three words, 12 bytes, of which only the first 10 are used.
    QRandomGenerator::system()->fillRange(random);
    memcpy(header, random, RandomHeaderBytes);
    // The last two header bytes are the modification time, low byte first. After decrypting,
    // readers check the final byte to test the password.
    header[RandomHeaderBytes] = uint8_t(entry.modTime & 0xFF);
    header[RandomHeaderBytes + 1] = uint8_t(entry.modTime >> 8);
    // Encrypting the header advances the keys, and the data must continue from that state.
    keys->encrypt(header, EncryptionHeaderSize);
    return writeAll(header, EncryptionHeaderSize) ? Zip::Ok : Zip::WriteFailed;
}

Zip::ErrorCode ZipPrivate::deflateFile(const QFileInfo &file, int level, ZipKeys *keys, DataResult *result)
{
    const QString path = file.absoluteFilePath();
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        qDebug() << QStringLiteral("An error occurred while opening %1").arg(path);
        return Zip::OpenFailed;
    }
    return level == Zip::StoreOnly ? storeFile(path, source, keys, result)
                                   : compressFile(path, source, level, keys, result);
}

bool ZipPrivate::writeBlock(unsigned char *data, qint64 n, ZipKeys *keys, DataResult *result)
{
    // Encrypts in place, so callers must take the CRC of the plain bytes before this call.
    if (keys)
        keys->encrypt(data, n);
    if (!writeAll(data, n))
        return false;
    // Counts bytes as written to the device, encrypted or not.
    result->written += n;
    return true;
}

Zip::ErrorCode ZipPrivate::storeFile(const QString &path, QIODevice &file, ZipKeys *keys, DataResult *result)
{
    unsigned char *buf = inBuffer.get();
    qint64 got;
    // Reads until end of file (0) or an error (negative); an error is reported after the loop.
    while ((got = file.read(reinterpret_cast<char *>(buf), BufferSize)) > 0) {
        result->crc = crc32(result->crc, buf, uInt(got));
        result->read += got;
        if (!writeBlock(buf, got, keys, result)) {
            qDebug() << QStringLiteral("Error while writing %1").arg(path);
            return Zip::WriteFailed;
        }
    }
    if (got < 0) {
        qDebug() << QStringLiteral("Error while reading %1").arg(path);
        return Zip::ReadFailed;
    }
    return Zip::Ok;
}

Zip::ErrorCode ZipPrivate::compressFile(const QString &path, QIODevice &file, int level, ZipKeys *keys,
                                        DataResult *result)
{
    DeflateStream s;
    // Negative window bits give raw deflate without zlib's header and trailer, which is the form
    // ZIP's deflate method holds; 8 is the memory level.
    if (deflateInit2(&s.zs, level, Z_DEFLATED, -MAX_WBITS, 8, compressionStrategy()) != Z_OK) {
        qDebug() << "Could not initialize zlib for compression";
        return Zip::ZlibFailed;
    }
    s.open = true;

    unsigned char *in = inBuffer.get();
    unsigned char *out = outBuffer.get();
    int flush = Z_NO_FLUSH;
    // The stream is finished where the data ends, whatever size the file
    // had when the entry was started.
    while (flush != Z_FINISH) {
        const qint64 got = file.read(reinterpret_cast<char *>(in), BufferSize);
        if (got < 0) {
            qDebug() << QStringLiteral("Error while reading %1").arg(path);
            return Zip::ReadFailed;
        }
        // A read of 0 bytes marks the end: deflate is called with no input and Z_FINISH to flush
        // the rest.
        if (got == 0)
            flush = Z_FINISH;
        result->crc = crc32(result->crc, in, uInt(got));
        result->read += got;
        s.zs.next_in = in;
        s.zs.avail_in = uInt(got);
        int ret;
        // Keeps calling while the output buffer comes back full, since more output may be pending.
        // When finishing, it also keeps calling until deflate reports the stream's end.
        do {
            s.zs.next_out = out;
            s.zs.avail_out = BufferSize;
            ret = deflate(&s.zs, flush);
            if (ret == Z_STREAM_ERROR)
                return Zip::ZlibFailed;
            // May be 0, in which case nothing is written.
            const qint64 have = BufferSize - s.zs.avail_out;
            if (!writeBlock(out, have, keys, result)) {
                qDebug() << QStringLiteral("Error while writing %1").arg(path);
                return Zip::WriteFailed;
            }
        } while (s.zs.avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
    }
    return Zip::Ok;
}
