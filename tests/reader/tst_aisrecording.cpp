// The AIS targets of a real recording against those decoded, by a separate
// small script, from the capture the recording was made from; and the same
// targets when the reader hands the AIS messages over window by window.

#include "aisfleet.h"
#include "bytes.h"
#include "readerprobe.h"
#include "recordformat.h"
#include "shareddata.h"
#include "timemessages.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

#include "tools.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

struct TimedRecord {
    int offset;
    qint64 utcMs;
};

// UTC start of the minute of a FAT date-time written in a zone of
// `zoneQuarters` quarter hours east.
qint64 fatMinuteUtcMs(uint32_t fat, int zoneQuarters)
{
    // FAT packs the year since 1980 into bits 25 to 31, the month into 21 to 24, the day into 16
    // to 20, the hour into 11 to 15 and the minute into 5 to 10. The seconds in bits 0 to 4 are
    // dropped, which yields the start of the minute. A zone of 4 quarters east then subtracts 4 ×
    // 15 × 60000 = 3,600,000 ms.
    const QDate date(int(fat >> 25) + 1980, int((fat >> 21) & 0x0F), int((fat >> 16) & 0x1F));
    const QTime time(int((fat >> 11) & 0x1F), int((fat >> 5) & 0x3F));
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(zoneQuarters) * 15 * 60000;
}

// Walks the records up to the end record, counting minutes by the wraps of
// the time field and by minute gap records, and dates them from the end
// record's clock. Fails the test on a record that is not valid.
std::vector<TimedRecord> walkRecording(const QByteArray &file)
{
    std::vector<TimedRecord> records;
    const auto *data = reinterpret_cast<const unsigned char *>(file.constData());
    std::vector<qint64> minuteOf;
    if (file.mid(SignatureRecord::SignatureOffset, SignatureRecord::SignatureLength) != SignatureRecord::Signature) {
        QTest::qFail("no signature record", __FILE__, __LINE__);
        return {};
    }
    // The first comparison is against the field at the very start of the file. So a first record
    // whose field is smaller than that one already counts as a new minute.
    int prevField = plix::le16(data);
    qint64 minute = 0;
    int pos = SignatureRecord::Size;
    while (pos + FastPacketHeaderSize <= file.size()) {
        const unsigned char *rec = data + pos;
        // Validation is given at most RecordReadSize bytes and never more than remain in the file.
        const int available = std::min<int>(file.size() - pos, RecordReadSize);
        if (validateMessage(available, rec) == MessageDamaged) {
            QTest::qFail(qPrintable(QStringLiteral("record at %1 is damaged").arg(pos)), __FILE__, __LINE__);
            return {};
        }
        const int field = plix::le16(rec);
        const bool service = plix::le32(rec + RecordIdOffset) == ServiceId;
        const char kind = char(rec[ServiceRecord::KindOffset]);
        if (service && kind == ServiceRecord::KindMinuteGap) {
            const int now = plix::le16(rec + MinuteGapRecord::CounterNowOffset);
            const int before = plix::le16(rec + MinuteGapRecord::CounterPrevOffset);
            // The modulo keeps a counter that wrapped between the two readings positive. With now
            // = 2 and before = CounterModulo − 3, (2 − before + CounterModulo) % CounterModulo = 5
            // minutes.
            minute += (now - before + MinuteGapRecord::CounterModulo) % MinuteGapRecord::CounterModulo;
        } else if (field < prevField) {
            ++minute;
        }
        prevField = field;
        if (service && kind == ServiceRecord::KindEnd) {
            const qint64 endMinuteMs = fatMinuteUtcMs(plix::le32(rec + EndRecord::FatTimeOffset),
                                                      int8_t(rec[EndRecord::ZoneOffset]));
            // Each record's minute lies as many minutes before the end record's minute as were
            // counted after it. A record kept at minute 7 when the end record comes at minute 10
            // gets endMinuteMs − 180000 added to its field.
            for (size_t i = 0; i < records.size(); ++i)
                records[i].utcMs += endMinuteMs - (minute - minuteOf[i]) * 60000;
            return records;
        }
        // Service records are only used for counting minutes and dating, so only the other records
        // are returned.
        if (!service) {
            records.push_back({pos, field});
            minuteOf.push_back(minute);
        }
        pos += messageSize(rec);
    }
    // Running out of complete records before an end record leaves the minutes undated, so nothing
    // is returned.
    QTest::qFail("no end record", __FILE__, __LINE__);
    return {};
}

// The records hold byte offsets into bytes, so the two are only meaningful together.
struct WalkedRecording {
    QByteArray bytes;
    std::vector<TimedRecord> records; // empty when the file could not be walked
};

WalkedRecording walkFile(const QString &path)
{
    WalkedRecording w;
    QFile file(path);
    // A file that cannot be opened leaves both members empty, which the tests catch through the
    // emptiness of records.
    if (file.open(QIODevice::ReadOnly)) {
        w.bytes = file.readAll();
        w.records = walkRecording(w.bytes);
    }
    return w;
}

// Every AIS position of the walked records, each at its record's time.
void fillFleet(AISFleet &fleet, const WalkedRecording &w)
{
    fleet.SetPointsInterval(1000);
    // The UTC time is split into whole seconds and a millisecond remainder. 1,234,567 ms is passed
    // as 1234 s and 567 ms.
    for (const TimedRecord &r : w.records)
        fleet.AddData(reinterpret_cast<const unsigned char *>(w.bytes.constData()) + r.offset, r.utcMs / 1000,
                      uint16_t(r.utcMs % 1000));
}

} // namespace

class TestAisRecording : public QObject
{
    Q_OBJECT
private slots:
    void vesselsAgreeWithCapture();
    void windowsGiveTheSameFleet();
};

void TestAisRecording::vesselsAgreeWithCapture()
{
    PLIX_REQUIRE_SHARED(datPath, "data/susteranna.DAT");
    PLIX_REQUIRE_SHARED(capturePath, "data/captures/susteranna-actisense-serial.raw");
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        PLIX_CHECKER_MISSING("python3 is not installed");

    // The script prints one JSON object keyed by MMSI as decimal text. Each value holds name,
    // callsign, classA and a positions array of [ms, lat, lon].
    const ToolRun reference = runTool(python, {QStringLiteral(AIS_REFERENCE_SCRIPT), capturePath});
    QVERIFY2(reference.ok(), reference.err.constData());
    const QJsonObject expected = QJsonDocument::fromJson(reference.out).object();
    // More than 50 targets rules out an empty or cut-short reference passing the checks below.
    QVERIFY(expected.size() > 50);

    const WalkedRecording walk = walkFile(datPath);
    QVERIFY(!walk.records.empty());
    AISFleet fleet;
    fillFleet(fleet, walk);

    QCOMPARE(int(fleet.vessels.size()), expected.size());
    int named = 0;
    int positions = 0;
    for (const auto &v : fleet.vessels) {
        const QString key = QString::number(v->mmsi);
        QVERIFY2(expected.contains(key), qPrintable(key));
        const QJsonObject e = expected.value(key).toObject();
        QCOMPARE(QString::fromLatin1(v->name), e.value("name").toString());
        QCOMPARE(QString::fromLatin1(v->callsign), e.value("callsign").toString());
        QCOMPARE(v->classA, e.value("classA").toBool());
        const QJsonArray track = e.value("positions").toArray();
        QCOMPARE(int(v->positions.size()), track.size());
        for (int i = 0; i < track.size(); ++i) {
            const QJsonArray p = track.at(i).toArray();
            const AISPosition &got = v->positions[size_t(i)];
            // The reference time is a double and is truncated to whole milliseconds before the
            // comparison.
            QCOMPARE(got.time * 1000 + got.ms, qint64(p.at(0).toDouble()));
            // The reference gives coordinates as integers in units of 1e-7 degrees.
            QCOMPARE(got.lat, p.at(1).toInt() / 1e7);
            QCOMPARE(got.lon, p.at(2).toInt() / 1e7);
        }
        // Vessels whose name starts with a nul character count as unnamed.
        named += v->name[0] != '\0';
        positions += int(v->positions.size());
    }
    QCOMPARE(named, 4);
    QVERIFY(positions > 200);

    fleet.SortVesselsByName();
    for (size_t i = 1; i < fleet.vessels.size(); ++i)
        QVERIFY(!vesselNameLessThan(fleet.vessels[i].get(), fleet.vessels[i - 1].get()));
    QCOMPARE(fleet.vessels.front()->GetPrintableName(), QStringLiteral("COMRADE"));
}

void TestAisRecording::windowsGiveTheSameFleet()
{
    PLIX_REQUIRE_SHARED(datPath, "data/susteranna.DAT");
    const WalkedRecording walk = walkFile(datPath);
    QVERIFY(!walk.records.empty());
    AISFleet walked;
    fillFleet(walked, walk);

    // The windows date messages by the system time messages, whose senders'
    // clocks differ from the recording's by their own offsets.
    qint64 minOffset = LLONG_MAX;
    // The range starts inverted, so a recording without a usable system time message fails the
    // check that follows the loop.
    qint64 maxOffset = LLONG_MIN;
    for (const TimedRecord &r : walk.records) {
        const auto *rec = reinterpret_cast<const unsigned char *>(walk.bytes.constData()) + r.offset;
        if (getPGN(recordId(rec)) != PgnSystemTime)
            continue;
        const uint16_t date = plix::le16(rec + SystemTime::DateOffset);
        const uint32_t units = plix::le32(rec + SystemTime::TimeOffset);
        if (date == DateNotAvailable || units == TimeOfDayNotAvailable)
            continue;
        // Days and the time of day are combined into milliseconds. Sub-millisecond units are
        // dropped by the integer division.
        const qint64 said = qint64(date) * MsPerDay + units / TimeUnitsPerMs;
        // Each offset is how far a sender's stated time lies from the time the recording gives the
        // same record.
        minOffset = std::min(minOffset, said - r.utcMs);
        maxOffset = std::max(maxOffset, said - r.utcMs);
    }
    QVERIFY(minOffset <= maxOffset);
    constexpr qint64 StampTolerance = 2; // 0.1 ms units cut to whole milliseconds

    AISFleet windowed;
    windowed.SetPointsInterval(1000);
    ReaderProbe reader;
    QCOMPARE(reader.open(datPath), int(HeaderUsable));
    reader.aisFleet = &windowed;
    int windows = 0;
    // Windows of 1000 are read until ProcessNextData reports no more data. ResetVars clears the
    // per-window state before the next window.
    for (bool ok = reader.ProcessFirstData(1000); ok; ok = reader.ProcessNextData(1000)) {
        ++windows;
        reader.ResetVars();
    }
    QVERIFY(windows >= 25);

    // Vessels are matched by index, so both fleets must list them in the same order.
    QCOMPARE(windowed.vessels.size(), walked.vessels.size());
    int positions = 0;
    for (size_t i = 0; i < walked.vessels.size(); ++i) {
        const AISVessel &want = *walked.vessels[i];
        const AISVessel &got = *windowed.vessels[i];
        QCOMPARE(got.mmsi, want.mmsi);
        QCOMPARE(QByteArray(got.name), QByteArray(want.name));
        QCOMPARE(QByteArray(got.callsign), QByteArray(want.callsign));
        QCOMPARE(got.classA, want.classA);
        QCOMPARE(got.positions.size(), want.positions.size());
        for (size_t p = 0; p < want.positions.size(); ++p) {
            QCOMPARE(got.positions[p].lat, want.positions[p].lat);
            QCOMPARE(got.positions[p].lon, want.positions[p].lon);
            // Seconds and milliseconds are combined into one difference. 2 s apart with 100 ms
            // against 900 ms gives 2000 + 100 − 900 = 1200 ms.
            const qint64 offset = (got.positions[p].time - want.positions[p].time) * 1000 + got.positions[p].ms
                                  - want.positions[p].ms;
            // A windowed position may carry any sender's offset, so it must fall within the
            // observed range widened by the rounding tolerance.
            QVERIFY2(offset >= minOffset - StampTolerance && offset <= maxOffset + StampTolerance,
                     qPrintable(QStringLiteral("MMSI %1: position %2 ms off").arg(want.mmsi).arg(offset)));
        }
        positions += int(want.positions.size());
    }
    QVERIFY(positions > 200);
}

QTEST_GUILESS_MAIN(TestAisRecording)
#include "tst_aisrecording.moc"
