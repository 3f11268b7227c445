#pragma once
// Test access to a reader's point: its value arrays by name, and messages
// handed to the dispatch as records.

#include "optionmask.h"
#include "pointquantities.h"
#include "readerprobe.h"

#include <QString>
#include <QVector>

class PointProbe : public ReaderProbe
{
public:
    explicit PointProbe(uint64_t mask = OptDataBits, const QString &filtersIni = noFiltersIni())
        : ReaderProbe(mask, filtersIni)
    {
    }

    using LogReader::dispatchMessage;
    using LogReader::onPosition129025;
    using LogReader::pointAccMs;

    // One message as a record of the recorder's layout, handed to the dispatch.
    void feed(uint32_t pgn, const QByteArray &payload, uint8_t source = 1)
    {
        DatBuilder b;
        b.record(0, pgn, payload, source);
        dispatchMessage(bytesOf(b.bytes()), b.size());
    }
};

// A value array of the point and its validity flag, by the name the header uses.
struct ArrayRef {
    QString name;
    bool *valid;
    double *stat;
};

inline QVector<ArrayRef> pointArrays(LogReader &r)
{
    QVector<ArrayRef> a;
    visitValueArrays(r, [&a](const auto &q, int instance, bool &valid, double *stat) {
        const QString name = QString::fromLatin1(q.name);
        a.append({q.indexed ? QStringLiteral("%1[%2]").arg(name).arg(instance) : name, &valid, stat});
    });
    return a;
}

// The names of the arrays whose flag is set, sorted.
inline QStringList validArrays(const QVector<ArrayRef> &arrays)
{
    QStringList names;
    for (const ArrayRef &a : arrays)
        if (*a.valid)
            names << a.name;
    names.sort();
    return names;
}

inline QStringList validArrays(LogReader &r)
{
    return validArrays(pointArrays(r));
}
