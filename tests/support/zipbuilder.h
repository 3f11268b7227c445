#pragma once
// Composes ZIP archives record by record for tests, benchmarks and fuzz seeds.
//
// Every field of the local header, the optional data descriptor, the central
// record and the end record can be set on its own, so that an archive can
// disagree with itself in exactly the way a test needs. Data is taken as the
// bytes that stand in the archive (already deflated when the method says so);
// stored() and deflated() fill a consistent entry from plain content.

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class ZipBuilder
{
public:
    enum Descriptor { NoDescriptor, DescriptorWithSignature, DescriptorWithoutSignature };

    struct Entry {
        QByteArray name;               // as in the central record
        std::optional<QByteArray> localName;
        QByteArray data;               // the bytes behind the local header
        uint16_t versionNeeded = 20;
        uint16_t versionMadeBy = 0;
        uint16_t flags = 0;
        uint16_t method = 0;
        uint16_t time = 0;
        uint16_t date = 0x21;          // 1980-01-01
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        QByteArray localExtra;
        QByteArray centralExtra;
        QByteArray comment;
        Descriptor descriptor = NoDescriptor;
        // Local header fields that differ from the central record's.
        std::optional<uint16_t> localFlags, localMethod, localTime, localDate;
        std::optional<uint32_t> localCrc, localCompressedSize, localUncompressedSize;
        // Descriptor fields that differ from the central record's.
        std::optional<uint32_t> descriptorCrc, descriptorCompressedSize, descriptorUncompressedSize;
        // Offset the central record points at, instead of where the entry went.
        std::optional<uint32_t> localHeaderOffset;

        // Moves the CRC-32 and sizes behind the data (flag bit 3), with zeros
        // in the local header as streaming writers leave them.
        Entry &streamed(Descriptor kind = DescriptorWithSignature);
    };

    struct EndRecord {
        std::optional<uint16_t> entriesOnDisk, totalEntries, commentLength;
        std::optional<uint32_t> centralDirSize, centralDirOffset;
    };

    static Entry stored(const QByteArray &name, const QByteArray &content);
    static Entry deflated(const QByteArray &name, const QByteArray &content, int level = 6);
    static Entry directory(const QByteArray &name);

    static uint32_t crc(const QByteArray &content);
    static QByteArray rawDeflate(const QByteArray &content, int level = 6);
    static uint16_t dosTime(int hour, int minute, int second);
    static uint16_t dosDate(int year, int month, int day);

    // Writes the entry's local header, data and descriptor now; its central
    // record is written by finish().
    ZipBuilder &add(const Entry &e);
    // Arbitrary bytes at the current position (a prefix, garbage, padding).
    ZipBuilder &raw(const QByteArray &bytes);
    // Extra central records without a local part, for directory tests.
    ZipBuilder &centralOnly(const Entry &e);

    // The archive: what was added, the central directory, the end record.
    QByteArray finish(const QByteArray &comment = QByteArray(), const EndRecord &end = EndRecord()) const;
    // The 22-byte end record alone with a comment.
    static QByteArray emptyArchive(const QByteArray &comment = QByteArray());
    static QByteArray endRecord(uint16_t entries, uint32_t centralDirSize, uint32_t centralDirOffset,
                                const QByteArray &comment, const EndRecord &end = EndRecord());
    // What add() and raw() wrote so far: the archive up to its central directory.
    const QByteArray &localPart() const { return m_bytes; }

private:
    struct Central {
        Entry entry;
        uint32_t offset;
    };
    QByteArray m_bytes;
    std::vector<Central> m_central;
};
