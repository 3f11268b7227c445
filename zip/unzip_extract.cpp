// Extracting one entry's bytes: the local header check, decryption, copying
// stored data and inflating deflated data, with the CRC-32 check.
#include "unzip_p.h"

#include "bytes.h"
#include "zipcipher.h"

#include <QDebug>

#include <algorithm>

using namespace ZipFormat;

// Reads the entry's local header and checks it against the central record. Method, flags, time and
// date are always checked; CRC-32 and sizes are checked only when no data descriptor defers them.
// On success dataOffset marks where the data starts, after name and extra field. Both buffers are
// overwritten.
UnZip::ErrorCode UnzipPrivate::parseLocalHeaderRecord(const QString &path, ZipEntryP &entry)
{
    unsigned char *rec = inBuffer.get();
    if (!device->seek(entry.localHeaderOffset))
        return UnZip::SeekFailed;
    if (!readExactly(rec, 4))
        return UnZip::ReadFailed;
    if (plix::le32(rec) != Local::Signature)
        return UnZip::NotAZipArchive;
    if (!readExactly(rec + 4, Local::Size - 4))
        return UnZip::ReadFailed;

    if (plix::le16(rec + Local::Method) != entry.method || plix::le16(rec + Local::Flags) != entry.gpFlags
        || plix::le16(rec + Local::ModTime) != entry.modTime || plix::le16(rec + Local::ModDate) != entry.modDate)
        return UnZip::HeadersMismatch;
    if (!entry.hasDataDescriptor()
        && (plix::le32(rec + Local::Crc) != entry.crc || plix::le32(rec + Local::CompressedSize) != entry.compressedSize
            || plix::le32(rec + Local::UncompressedSize) != entry.uncompressedSize))
        return UnZip::HeadersMismatch;

    const uint16_t nameLength = plix::le16(rec + Local::NameLength);
    const uint16_t extraLength = plix::le16(rec + Local::ExtraLength);
    if (nameLength == 0)
        return UnZip::HeadersMismatch;
    unsigned char *text = outBuffer.get();
    if (!readExactly(text, nameLength))
        return UnZip::ReadFailed;
    // Compared as Latin-1, the same decoding the central directory used for the map key.
    if (QString::fromLatin1(reinterpret_cast<const char *>(text), nameLength) != path) {
        qDebug() << "Filename in local header mismatches.";
        return UnZip::HeadersMismatch;
    }
    if (!skipForward(extraLength))
        return UnZip::SeekFailed;
    // Taken before the descriptor check moves the position past the data.
    const qint64 dataOffset = device->pos();

    // With a data descriptor the real CRC-32 and sizes follow the data. Skipping compressedSize
    // bytes reaches it, and it must agree with the central record.
    if (entry.hasDataDescriptor()) {
        if (!skipForward(entry.compressedSize))
            return UnZip::SeekFailed;
        unsigned char *desc = inBuffer.get();
        if (!readExactly(desc, 4))
            return UnZip::ReadFailed;
        if (plix::le32(desc) == Descriptor::Signature) {
            // Reads over the signature, so in both branches desc holds CRC-32, compressed size and
            // uncompressed size at offsets 0, 4 and 8.
            if (!readExactly(desc, Descriptor::FieldsSize))
                return UnZip::ReadFailed;
        } else {
            // No signature: the four bytes already read are the CRC-32.
            if (!readExactly(desc + 4, Descriptor::FieldsSize - 4))
                return UnZip::ReadFailed;
        }
        if (plix::le32(desc) != entry.crc || plix::le32(desc + 4) != entry.compressedSize
            || plix::le32(desc + 8) != entry.uncompressedSize)
            return UnZip::HeadersMismatch;
    }
    entry.dataOffset = uint64_t(dataOffset);
    return UnZip::Ok;
}

// Decrypts a copy of the header, which also advances the keys as over the real bytes. The last
// plain byte must equal the high byte of the CRC-32, or of modTime when a data descriptor is used.
// Example: crc 0x1A2B3C4D needs 0x1A.
bool UnzipPrivate::testKeys(const unsigned char *header, const ZipEntryP &entry, ZipKeys *keys)
{
    unsigned char plain[EncryptionHeaderSize];
    std::copy(header, header + EncryptionHeaderSize, plain);
    keys->decrypt(plain, EncryptionHeaderSize);
    const uint8_t check = entry.hasDataDescriptor() ? uint8_t(entry.modTime >> 8) : uint8_t(entry.crc >> 24);
    return plain[EncryptionHeaderSize - 1] == check;
}

// The device must stand at the entry's data. On success *keys holds keys already past the header,
// ready for the data. A wrong password gives SkipEntry and a short read gives Corrupted.
UnZip::ErrorCode UnzipPrivate::testPassword(std::unique_ptr<ZipKeys> *keys, const ZipEntryP &entry)
{
    unsigned char header[EncryptionHeaderSize];
    if (!readExactly(header, EncryptionHeaderSize))
        return UnZip::Corrupted;
    keys->reset(new ZipKeys(crc32Table, password.toLatin1()));
    if (!testKeys(header, entry, keys->get()))
        return UnZip::SkipEntry;
    return UnZip::Ok;
}

UnZip::ErrorCode UnzipPrivate::extractFile(const QString &path, ZipEntryP &entry, QIODevice *out,
                                           UnZip::ExtractionOptions options)
{
    // The local header is parsed once per entry and its result kept, so a failed check stays
    // failed on later calls.
    if (!entry.localHeaderChecked) {
        entry.localHeaderResult = parseLocalHeaderRecord(path, entry);
        entry.localHeaderChecked = true;
    }
    if (entry.localHeaderResult != UnZip::Ok)
        return UnZip::ErrorCode(entry.localHeaderResult);

    // An encrypted entry too short for its header would make n wrap around.
    if (entry.isEncrypted() && entry.compressedSize < uint32_t(EncryptionHeaderSize))
        return UnZip::Corrupted;

    // Needed on every call: the header check may have left the device after the data descriptor,
    // and a decode from an earlier call may have left it elsewhere.
    if (!device->seek(qint64(entry.dataOffset)))
        return UnZip::SeekFailed;

    uint32_t n = entry.compressedSize;
    std::unique_ptr<ZipKeys> keys;
    if (entry.isEncrypted()) {
        const UnZip::ErrorCode ec = testPassword(&keys, entry);
        if (ec != UnZip::Ok) {
            qDebug() << QStringLiteral("Unable to decrypt %1").arg(path);
            return ec;
        }
        n -= EncryptionHeaderSize;
    }
    // The CRC-32 of no bytes is zero, so only a recorded crc of 0 passes.
    if (n == 0)
        return entry.crc == 0 ? UnZip::Ok : UnZip::Corrupted;

    // zlib's start value for a running CRC-32 over the uncompressed bytes.
    uLong crc = crc32(0L, Z_NULL, 0);
    const UnZip::ErrorCode ec = entry.method == MethodStored
                                    ? extractStoredFile(n, keys.get(), &crc, out, options)
                                    : inflateFile(n, entry.uncompressedSize, keys.get(), &crc, out, options);
    if (ec != UnZip::Ok)
        return ec;
    return uint32_t(crc) == entry.crc ? UnZip::Ok : UnZip::Corrupted;
}

qint64 UnzipPrivate::readDataBlock(uint32_t *remaining, ZipKeys *keys)
{
    if (*remaining == 0)
        return 0;
    unsigned char *buf = inBuffer.get();
    // Reads no further than the entry's remaining bytes and no more than BufferSize per call.
    const qint64 got = device->read(reinterpret_cast<char *>(buf), std::min<qint64>(*remaining, BufferSize));
    if (got <= 0)
        return got;
    *remaining -= uint32_t(got);
    // Decrypts in place; the keys change with every byte, so blocks must be decrypted in order.
    if (keys)
        keys->decrypt(buf, got);
    return got;
}

UnZip::ErrorCode UnzipPrivate::extractStoredFile(uint32_t n, ZipKeys *keys, uLong *crc, QIODevice *out,
                                                 UnZip::ExtractionOptions options)
{
    const unsigned char *buf = inBuffer.get();
    qint64 got;
    while ((got = readDataBlock(&n, keys)) > 0) {
        *crc = crc32(*crc, buf, uInt(got));
        if (!(options & UnZip::TestOnly) && out->write(reinterpret_cast<const char *>(buf), got) != got)
            return UnZip::WriteFailed;
    }
    return got < 0 ? UnZip::ReadFailed : UnZip::Ok;
}

namespace {
// Ends the inflate stream on every path out of the loop.
struct InflateStream {
    z_stream zs{};
    bool open = false;
    ~InflateStream()
    {
        if (open)
            inflateEnd(&zs);
    }
};
} // namespace

UnZip::ErrorCode UnzipPrivate::inflateFile(uint32_t n, uint32_t maxOutput, ZipKeys *keys, uLong *crc,
                                           QIODevice *out, UnZip::ExtractionOptions options)
{
    InflateStream s;
    // Negative window bits select raw deflate without a zlib header, as ZIP entries carry it.
    if (inflateInit2(&s.zs, -MAX_WBITS) != Z_OK)
        return UnZip::ZlibFailed;
    s.open = true;

    unsigned char *in = inBuffer.get();
    unsigned char *outBuf = outBuffer.get();
    uint64_t produced = 0;
    int ret = Z_OK;
    // Only the entry's own compressed bytes are fed, and no more output is
    // taken than the entry declares: a small archive cannot inflate without end.
    qint64 got;
    while ((got = readDataBlock(&n, keys)) > 0) {
        s.zs.next_in = in;
        s.zs.avail_in = uInt(got);
        // One input block can expand into many output buffers, so inflate repeats while the output
        // buffer fills.
        do {
            s.zs.next_out = outBuf;
            s.zs.avail_out = BufferSize;
            ret = inflate(&s.zs, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
                return UnZip::ZlibFailed;
            const uInt have = BufferSize - s.zs.avail_out;
            produced += have;
            // Example: with uncompressedSize 1000, the entry is refused once the 1001st byte comes
            // out.
            if (produced > maxOutput)
                return UnZip::Corrupted;
            if (!(options & UnZip::TestOnly) && out->write(reinterpret_cast<const char *>(outBuf), have) != have)
                return UnZip::WriteFailed;
            *crc = crc32(*crc, outBuf, have);
        } while (s.zs.avail_out == 0 && ret != Z_STREAM_END);
        // At stream end any input still unread is left, and the CRC-32 check in extractFile
        // decides.
        if (ret == Z_STREAM_END)
            return UnZip::Ok;
    }
    // Input ran out before the stream end: a truncated result is left to the CRC-32 check.
    return got < 0 ? UnZip::ReadFailed : UnZip::Ok;
}
