/*
 * Builds the recordings for the filter tests and reads them back through a filter. Each builder is
 * driven the same way: `start` sets the clock, then `advance` moves it forward by a delta and
 * `message` stamps a message at the new time, and `finish` closes the recording. `messageLines`
 * opens a file with a `LogReader` that uses the given filters and turns each record it hands out
 * into one text line.
 */
#include "filteredtraffic.h"

#include "logreader.h"
#include "recordformat.h"

#include <QDateTime>

namespace filteredtraffic {

const char HeadingsAndTimes[] = "FILTER_MODE=ALLOW\nFILTER_1=1F11200\nMASK_1=1FFFF00\n"
                                "FILTER_2=1F01000\nMASK_2=1FFFF00\n";

namespace {
const QByteArray Wind = QByteArray::fromHex("0110002030fa");
}

QByteArray heading(int k)
{
    // A zero byte, then `k` in 16 bits through `put16`, then fixed bytes, so only `k` differs from
    // one heading to the next.
    QByteArray b(1, '\0');
    DatBuilder::put16(b, uint16_t(k));
    return b + QByteArray::fromHex("ff7fff7ffc");
}

DatBuilder pairsEveryTenMinutes(qint64 startMs, bool windBetween)
{
    // 3006 seconds, which is 50 minutes and 6 seconds.
    constexpr int LastSecond = 50 * 60 + 6;
    DatBuilder b;
    b.start(startMs);
    for (int s = 0; s <= LastSecond; ++s) {
        if (s % 600 == 0) {
            // `advance` takes a delta, so the target time minus the current clock puts the heading
            // exactly at `startMs + s * 1000`; for example, when `s` is 1200, `heading(2)` lands
            // there and the system time follows 5 ms later.
            b.advance(startMs + s * 1000 - b.clockMs()).message(127250, heading(s / 600));
            b.advance(5).message(126992, DatBuilder::systemTime126992(b.clockMs()));
        }
        // Wind comes 10 ms after each whole second, which is after the pair's 5 ms at a ten-minute
        // mark, so the delta is never negative.
        if (windBetween || s == LastSecond)
            b.advance(startMs + s * 1000 + 10 - b.clockMs()).message(130306, Wind);
    }
    b.finish();
    return b;
}

DatBuilder everyOtherMessage(qint64 startMs, qint64 stepMs, int count)
{
    DatBuilder b;
    b.start(startMs);
    b.advance(10).message(126992, DatBuilder::systemTime126992(b.clockMs()));
    for (int k = 0; k < count; ++k) {
        b.advance(stepMs);
        if (k % 2 == 0)
            b.message(127250, heading(k));
        else
            b.message(130306, Wind);
    }
    b.finish();
    return b;
}

QStringList messageLines(const QString &path, const QString &filtersIni, bool keptOnly)
{
    LogReader r(0, filtersIni);
    r.SetNewFile(path);
    QStringList lines;
    // A header that is not usable gives an empty list.
    if (r.ValidateHeader() != HeaderUsable)
        return lines;
    uint32_t id = 0;
    unsigned char data[RecordReadSize];
    // A zero-length read before the data ends does not stop the loop.
    for (int n = r.GetFirstData(&id, nullptr, nullptr, data); n != 0 || !r.DataEnded();
         n = r.GetNextData(&id, nullptr, nullptr, data)) {
        const uint32_t pgn = getPGN(id);
        if (keptOnly && pgn != 127250 && pgn != 126992)
            continue;
        // The identifier is written as 8 zero-padded hex digits and the data in hex, followed by
        // the reader's time in UTC as ISO 8601 with milliseconds.
        lines << QString("%1 %2 %3")
                     .arg(id, 8, 16, QLatin1Char('0'))
                     .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(data), n).toHex()))
                     .arg(QDateTime::fromMSecsSinceEpoch(r.DataTimeMs(), Qt::UTC).toString(Qt::ISODateWithMs));
    }
    return lines;
}

} // namespace filteredtraffic
