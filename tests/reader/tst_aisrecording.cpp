// The AIS targets of a real recording against those decoded, by a separate
// small script, from the capture the recording was made from.

#include "aisfleet.h"
#include "bytes.h"
#include "recordformat.h"
#include "shareddata.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

#include "tools.h"

#include <algorithm>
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
    int prevField = plix::le16(data);
    qint64 minute = 0;
    int pos = SignatureRecord::Size;
    while (pos + FastPacketHeaderSize <= file.size()) {
        const unsigned char *rec = data + pos;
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
            minute += (now - before + MinuteGapRecord::CounterModulo) % MinuteGapRecord::CounterModulo;
        } else if (field < prevField) {
            ++minute;
        }
        prevField = field;
        if (service && kind == ServiceRecord::KindEnd) {
            const qint64 endMinuteMs = fatMinuteUtcMs(plix::le32(rec + EndRecord::FatTimeOffset),
                                                      int8_t(rec[EndRecord::ZoneOffset]));
            for (size_t i = 0; i < records.size(); ++i)
                records[i].utcMs += endMinuteMs - (minute - minuteOf[i]) * 60000;
            return records;
        }
        if (!service) {
            records.push_back({pos, field});
            minuteOf.push_back(minute);
        }
        pos += messageSize(rec);
    }
    QTest::qFail("no end record", __FILE__, __LINE__);
    return {};
}

} // namespace

class TestAisRecording : public QObject
{
    Q_OBJECT
private slots:
    void vesselsAgreeWithCapture();
};

void TestAisRecording::vesselsAgreeWithCapture()
{
    PLIX_REQUIRE_SHARED(datPath, "data/susteranna.DAT");
    PLIX_REQUIRE_SHARED(capturePath, "data/captures/susteranna-actisense-serial.raw");
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");

    const ToolRun reference = runTool(python, {QStringLiteral(AIS_REFERENCE_SCRIPT), capturePath});
    QVERIFY2(reference.ok(), reference.err.constData());
    const QJsonObject expected = QJsonDocument::fromJson(reference.out).object();
    QVERIFY(expected.size() > 50);

    QFile file(datPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::vector<TimedRecord> records = walkRecording(bytes);
    QVERIFY(!records.empty());

    AISFleet fleet;
    fleet.SetPointsInterval(1000);
    for (const TimedRecord &r : records)
        fleet.AddData(reinterpret_cast<const unsigned char *>(bytes.constData()) + r.offset, r.utcMs / 1000,
                      uint16_t(r.utcMs % 1000));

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
            QCOMPARE(got.time * 1000 + got.ms, qint64(p.at(0).toDouble()));
            QCOMPARE(got.lat, p.at(1).toInt() / 1e7);
            QCOMPARE(got.lon, p.at(2).toInt() / 1e7);
        }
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

QTEST_GUILESS_MAIN(TestAisRecording)
#include "tst_aisrecording.moc"
