/*
 * Builds ZIP archives byte by byte. add() appends a local header, the entry's data and an optional
 * data descriptor to m_bytes, and queues the entry with the offset where it went. finish() copies
 * those bytes and appends one central record per queued entry, then the end record. Each header
 * field takes the entry's central value unless its local or descriptor override is set, so a test
 * can make the parts disagree. stored() and deflated() fill the CRC-32 and sizes from plain
 * content with zlib, while raw() and centralOnly() add bytes or central records that have no local
 * part.
 */
#include "zipbuilder.h"

#include "datbuilder.h"

#include <zlib.h>

namespace {
// Both formats are little-endian.
void put16(QByteArray &b, uint16_t v)
{
    DatBuilder::put16(b, v);
}
void put32(QByteArray &b, uint32_t v)
{
    DatBuilder::put32(b, v);
}
} // namespace

// crc32(0, Z_NULL, 0) yields zlib's starting value, so the result is the plain CRC-32 of the whole
// content, as ZIP stores it.
uint32_t ZipBuilder::crc(const QByteArray &content)
{
    return uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef *>(content.constData()),
                          uInt(content.size())));
}

QByteArray ZipBuilder::rawDeflate(const QByteArray &content, int level)
{
    z_stream zs{};
    // A negative window size makes zlib write a raw deflate stream with no zlib header or trailer,
    // which is the form ZIP method 8 holds.
    deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer so that the single Z_FINISH call below can end the stream;
    // total_out then trims it to the bytes written.
    QByteArray out(int(deflateBound(&zs, uLong(content.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
    zs.avail_in = uInt(content.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

uint16_t ZipBuilder::dosTime(int hour, int minute, int second)
{
    // DOS time keeps hours in bits 11 to 15, minutes in bits 5 to 10 and seconds halved: 14:07:58
    // gives 28672 + 224 + 29 = 28925, and an odd second is lost.
    return uint16_t(hour * 2048 + minute * 32 + second / 2);
}

uint16_t ZipBuilder::dosDate(int year, int month, int day)
{
    // Year is counted from 1980 in bits 9 to 15: 2021-07-15 gives 41 * 512 + 7 * 32 + 15 = 21231.
    // Nothing keeps month or day inside their 4 and 5 bits.
    return uint16_t((year - 1980) * 512 + month * 32 + day);
}

ZipBuilder::Entry ZipBuilder::stored(const QByteArray &name, const QByteArray &content)
{
    Entry e;
    e.name = name;
    e.data = content;
    e.method = 0;
    e.crc = crc(content);
    e.compressedSize = uint32_t(content.size());
    e.uncompressedSize = uint32_t(content.size());
    return e;
}

ZipBuilder::Entry ZipBuilder::deflated(const QByteArray &name, const QByteArray &content, int level)
{
    // Starts from the stored entry so that the CRC and uncompressed size describe the plain
    // content, not the deflated bytes.
    Entry e = stored(name, content);
    e.method = 8;
    e.data = rawDeflate(content, level);
    e.compressedSize = uint32_t(e.data.size());
    return e;
}

ZipBuilder::Entry ZipBuilder::directory(const QByteArray &name)
{
    return stored(name, QByteArray());
}

ZipBuilder::Entry &ZipBuilder::Entry::streamed(Descriptor kind)
{
    // Flag bit 3 tells a reader that the sizes and CRC follow the data. The local overrides set to
    // zero are what add() writes into the local header, while the descriptor still carries the
    // central values.
    flags |= 0x0008;
    descriptor = kind;
    localCrc = 0;
    localCompressedSize = 0;
    localUncompressedSize = 0;
    return *this;
}

ZipBuilder &ZipBuilder::add(const Entry &e)
{
    // Taken before anything is written, so it points at this entry's local signature, including
    // after raw() bytes.
    const uint32_t offset = uint32_t(m_bytes.size());
    const QByteArray localName = e.localName.value_or(e.name);
    QByteArray &b = m_bytes;
    put32(b, 0x04034b50);
    put16(b, e.versionNeeded);
    put16(b, e.localFlags.value_or(e.flags));
    put16(b, e.localMethod.value_or(e.method));
    put16(b, e.localTime.value_or(e.time));
    put16(b, e.localDate.value_or(e.date));
    put32(b, e.localCrc.value_or(e.crc));
    put32(b, e.localCompressedSize.value_or(e.compressedSize));
    put32(b, e.localUncompressedSize.value_or(e.uncompressedSize));
    put16(b, uint16_t(localName.size()));
    put16(b, uint16_t(e.localExtra.size()));
    b += localName;
    b += e.localExtra;
    b += e.data;
    // Only the signed form gets the 4-byte signature; both descriptor kinds then carry CRC,
    // compressed size and uncompressed size.
    if (e.descriptor == DescriptorWithSignature)
        put32(b, 0x08074b50);
    if (e.descriptor != NoDescriptor) {
        put32(b, e.descriptorCrc.value_or(e.crc));
        put32(b, e.descriptorCompressedSize.value_or(e.compressedSize));
        put32(b, e.descriptorUncompressedSize.value_or(e.uncompressedSize));
    }
    // The entry is copied whole, so later changes to the caller's entry do not reach the central
    // record.
    m_central.push_back({e, offset});
    return *this;
}

ZipBuilder &ZipBuilder::raw(const QByteArray &bytes)
{
    m_bytes += bytes;
    return *this;
}

ZipBuilder &ZipBuilder::centralOnly(const Entry &e)
{
    // Without an explicit localHeaderOffset the record points at offset 0, whatever lies there.
    m_central.push_back({e, e.localHeaderOffset.value_or(0)});
    return *this;
}

QByteArray ZipBuilder::finish(const QByteArray &comment, const EndRecord &end) const
{
    // Works on a copy, so finish() can be called again after more add() calls, and the builder
    // stays unchanged.
    QByteArray b = m_bytes;
    const uint32_t cdOffset = uint32_t(b.size());
    for (const Central &c : m_central) {
        const Entry &e = c.entry;
        put32(b, 0x02014b50);
        put16(b, e.versionMadeBy);
        put16(b, e.versionNeeded);
        put16(b, e.flags);
        put16(b, e.method);
        put16(b, e.time);
        put16(b, e.date);
        put32(b, e.crc);
        put32(b, e.compressedSize);
        put32(b, e.uncompressedSize);
        put16(b, uint16_t(e.name.size()));
        put16(b, uint16_t(e.centralExtra.size()));
        put16(b, uint16_t(e.comment.size()));
        put16(b, 0);      // disk number start
        put16(b, 0);      // internal attributes
        put32(b, 0);      // external attributes
        // An override lets the central record point anywhere, for example into the middle of a
        // signature.
        put32(b, e.localHeaderOffset.value_or(c.offset));
        b += e.name;
        b += e.centralExtra;
        b += e.comment;
    }
    const uint32_t cdSize = uint32_t(b.size()) - cdOffset;
    // Entry counts are cut to 16 bits; the end record follows the central directory directly.
    return b + endRecord(uint16_t(m_central.size()), cdSize, cdOffset, comment, end);
}

QByteArray ZipBuilder::endRecord(uint16_t entries, uint32_t centralDirSize, uint32_t centralDirOffset,
                                 const QByteArray &comment, const EndRecord &end)
{
    QByteArray b;
    put32(b, 0x06054b50);
    // Both disk numbers are 0: a single-disk archive.
    put16(b, 0);
    put16(b, 0);
    put16(b, end.entriesOnDisk.value_or(entries));
    put16(b, end.totalEntries.value_or(entries));
    put32(b, end.centralDirSize.value_or(centralDirSize));
    put32(b, end.centralDirOffset.value_or(centralDirOffset));
    put16(b, end.commentLength.value_or(uint16_t(comment.size())));
    return b + comment;
}

QByteArray ZipBuilder::emptyArchive(const QByteArray &comment)
{
    // With no entries the central directory is empty, so the result is the 22-byte end record
    // followed by the comment.
    return ZipBuilder().finish(comment);
}
