#pragma once
// Walks an archive's records as bytes, independently of the library, so
// tests can check what was written where.

#include <QByteArray>
#include <QList>

#include <cstdint>

struct ZipRecord {
    int offset = 0;            // of the record's signature
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t localHeaderOffset = 0;
    QByteArray name;
    QByteArray data;           // local records: the bytes behind the header
    QByteArray descriptor;     // local records: the data descriptor, when flag bit 3 is set
};

struct ZipLayout {
    bool ok = false;
    QList<ZipRecord> locals;   // in file order
    QList<ZipRecord> centrals; // in directory order
    uint16_t totalEntries = 0;
    uint32_t centralDirSize = 0;
    uint32_t centralDirOffset = 0;
    QByteArray comment;
    int endOffset = 0;
};

inline uint16_t layout16(const QByteArray &b, int at)
{
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
inline uint32_t layout32(const QByteArray &b, int at)
{
    return uint32_t(layout16(b, at)) | (uint32_t(layout16(b, at + 2)) << 16);
}

// Expects the library's own layout: local records back to back from offset
// 0, then the central directory, then the end record and its comment.
inline ZipLayout parseLayout(const QByteArray &b)
{
    ZipLayout z;
    int pos = 0;
    while (pos + 30 <= b.size() && layout32(b, pos) == 0x04034b50) {
        ZipRecord r;
        r.offset = pos;
        r.versionNeeded = layout16(b, pos + 4);
        r.flags = layout16(b, pos + 6);
        r.method = layout16(b, pos + 8);
        r.time = layout16(b, pos + 10);
        r.date = layout16(b, pos + 12);
        r.crc = layout32(b, pos + 14);
        r.compressedSize = layout32(b, pos + 18);
        r.uncompressedSize = layout32(b, pos + 22);
        const int n = layout16(b, pos + 26);
        const int m = layout16(b, pos + 28);
        r.name = b.mid(pos + 30, n);
        pos += 30 + n + m;
        r.data = b.mid(pos, int(r.compressedSize));
        pos += int(r.compressedSize);
        if (r.flags & 0x0008) {
            r.descriptor = b.mid(pos, 16);
            pos += 16;
        }
        z.locals.append(r);
    }
    while (pos + 46 <= b.size() && layout32(b, pos) == 0x02014b50) {
        ZipRecord r;
        r.offset = pos;
        r.versionMadeBy = layout16(b, pos + 4);
        r.versionNeeded = layout16(b, pos + 6);
        r.flags = layout16(b, pos + 8);
        r.method = layout16(b, pos + 10);
        r.time = layout16(b, pos + 12);
        r.date = layout16(b, pos + 14);
        r.crc = layout32(b, pos + 16);
        r.compressedSize = layout32(b, pos + 20);
        r.uncompressedSize = layout32(b, pos + 24);
        const int n = layout16(b, pos + 28);
        const int m = layout16(b, pos + 30);
        const int k = layout16(b, pos + 32);
        r.localHeaderOffset = layout32(b, pos + 42);
        r.name = b.mid(pos + 46, n);
        pos += 46 + n + m + k;
        z.centrals.append(r);
    }
    if (pos + 22 <= b.size() && layout32(b, pos) == 0x06054b50) {
        z.endOffset = pos;
        z.totalEntries = layout16(b, pos + 10);
        z.centralDirSize = layout32(b, pos + 12);
        z.centralDirOffset = layout32(b, pos + 16);
        const int k = layout16(b, pos + 20);
        z.comment = b.mid(pos + 22, k);
        z.ok = pos + 22 + k == b.size();
    }
    return z;
}

inline QList<QByteArray> namesOf(const QList<ZipRecord> &records)
{
    QList<QByteArray> names;
    for (const ZipRecord &r : records)
        names.append(r.name);
    return names;
}
