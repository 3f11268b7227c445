#pragma once
// Recordings for the join tests, and what a join of them must give, read
// record by record without the reader.

#include "datbuilder.h"
#include "recordformat.h"
#include "testfiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace joinfiles {

inline qint64 utcMs(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch();
}

// A recording of whole minutes: position and wind every ten seconds, an end
// record in the given zone.
inline DatBuilder recording(qint64 startMs, int minutes, int8_t zoneQuarters = 0)
{
    DatBuilder b;
    b.start(startMs);
    for (int i = 0; i < minutes * 6; ++i) {
        b.advance(9990).message(129025, DatBuilder::position129025(50.1 + i * 1e-4, -1.2));
        b.advance(10).message(130306, QByteArray("\x01\x10\x00\x20\x30\xFA", 6));
    }
    return b.finish(zoneQuarters);
}

// End time of a recording made with the clock, as a FAT date-time in UTC.
inline uint32_t endFatOf(const DatBuilder &b)
{
    return DatBuilder::fatTime(QDateTime::fromMSecsSinceEpoch(b.clockMs(), Qt::UTC));
}

// Writes a file into the folder; its path, or empty on failure.
inline QString saveFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    return writeFile(path, bytes) ? path : QString();
}

inline const unsigned char *bytesOf(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Where the stored records of a file lie, by their sizes; a truncated tail
// is left out.
struct StoredRecord {
    int pos = 0;
    int size = 0;
};

inline QList<StoredRecord> storedRecords(const QByteArray &file)
{
    QList<StoredRecord> records;
    int pos = 0;
    while (file.size() - pos >= FastPacketHeaderSize) {
        const int size = messageSize(bytesOf(file) + pos);
        if (file.size() - pos < size)
            break;
        records << StoredRecord{pos, size};
        pos += size;
    }
    return records;
}

inline QList<QByteArray> splitRecords(const QByteArray &file)
{
    QList<QByteArray> records;
    for (const StoredRecord &r : storedRecords(file))
        records << file.mid(r.pos, r.size);
    return records;
}

// The records a join copies from a complete, undamaged file: all but the
// signature and the end record, without those a reader passes over (judged,
// as the reader does, by what a read at the record would give).
inline QList<QByteArray> bodyRecords(const QByteArray &file)
{
    QList<StoredRecord> stored = storedRecords(file).mid(1);
    stored.removeLast();
    QList<QByteArray> records;
    for (const StoredRecord &r : stored) {
        if (validateMessage(qMin(file.size() - r.pos, RecordReadSize), bytesOf(file) + r.pos) == MessageValid)
            records << file.mid(r.pos, r.size);
    }
    return records;
}

// The join of complete files: the first signature record, every body in
// order (the records of PGN `dropPgn` left out), and an end record after the
// last copied record.
inline QByteArray expectedJoin(const QList<QByteArray> &files, uint16_t minutes, uint32_t endFat,
                               uint32_t dropPgn = 0)
{
    QByteArray out = splitRecords(files.first()).first();
    uint16_t lastTime = 0;
    for (const QByteArray &file : files) {
        for (const QByteArray &r : bodyRecords(file)) {
            if (dropPgn != 0 && getPGN(recordId(bytesOf(r))) == dropPgn)
                continue;
            out += r;
            lastTime = recordTime(bytesOf(r));
        }
    }
    DatBuilder end;
    end.endRecord(lastTime, minutes, endFat, 0);
    return out + end.bytes();
}

} // namespace joinfiles
