#pragma once
// Test access to LogReader's record readers, time steps and state, and small
// helpers shared by the reader tests.

#include "datbuilder.h"
#include "logreader.h"
#include "recordformat.h"
#include "testfiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

// Never a real file: tests choose their filters explicitly.
inline QString noFiltersIni()
{
    return QStringLiteral("/nonexistent-plix-test-folder/filters.ini");
}

class ReaderProbe : public LogReader
{
public:
    explicit ReaderProbe(uint64_t mask = 0, const QString &filtersIni = noFiltersIni()) : LogReader(mask, filtersIni)
    {
    }

    using LogReader::curMs;
    using LogReader::curTime;
    using LogReader::durationMin;
    using LogReader::endFatTime;
    using LogReader::filePos;
    using LogReader::filterMode;
    using LogReader::filters;
    using LogReader::firstRecordTime;
    using LogReader::is_valid_time;
    using LogReader::lastDataTime;
    using LogReader::lastTimeBytes;
    using LogReader::onMessage;
    using LogReader::onPlixE;
    using LogReader::onPlixT;
    using LogReader::onSysTime;
    using LogReader::onSysTime126992;
    using LogReader::onSysTime129029;
    using LogReader::prevTime;
    using LogReader::readNextMessage;
    using LogReader::readNextMessage_nf;
    using LogReader::recoveryTimeData;
    using LogReader::timeDateSeen;
    using LogReader::useGnssTime;
    using LogReader::useSystemTime;
    using LogReader::useTimeDate;

    // Opens and checks a file in one go.
    int open(const QString &path)
    {
        SetNewFile(path);
        return ValidateHeader();
    }

    // The records readNextMessage hands out up to the end record (included)
    // or the end of the data, as byte arrays.
    QList<QByteArray> readAll()
    {
        QList<QByteArray> out;
        unsigned char buffer[RecordReadSize];
        while (const int64_t n = readNextMessage(RecordReadSize, buffer)) {
            out << QByteArray(reinterpret_cast<const char *>(buffer), int(n));
            if (isServiceRecord(buffer) && serviceKind(buffer) == ServiceRecord::KindEnd)
                break;
        }
        return out;
    }

    // The whole record stream: signature, records and end record as one file.
    QByteArray copy()
    {
        unsigned char buffer[RecordReadSize];
        QByteArray out;
        int n = GetFirstRecord(buffer);
        if (n <= 0)
            return out;
        do
            out.append(reinterpret_cast<const char *>(buffer), n);
        while ((n = GetNextRecord(buffer)) > 0);
        n = GetLastRecord(buffer);
        out.append(reinterpret_cast<const char *>(buffer), n);
        return out;
    }
};

// UTC milliseconds since 1970.
inline qint64 utcMs(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC).toMSecsSinceEpoch();
}

inline QByteArray recordAt(uint16_t time, uint32_t id, const QByteArray &rest)
{
    QByteArray b;
    DatBuilder::put16(b, time);
    DatBuilder::put32(b, id);
    return b + rest;
}

// Writes a test file into the folder; the path, or empty on failure.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    return writeFile(path, bytes) ? path : QString();
}

inline const unsigned char *bytesOf(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}
