// LogReader's raw-message stream: what each record kind hands out, how minute
// gaps and time messages move the running time, where the stream ends.

#include "readerprobe.h"
#include "recordformat.h"
#include "filteredtraffic.h"
#include "shareddata.h"

#include <QtTest>

namespace {
// Start of files without a known start time.
const qint64 Fallback = utcMs(2015, 1, 1, 0, 0, 0);

struct Message {
    uint32_t id = 0;
    int sequence = 0;
    qint64 timeMs = 0;
    QByteArray data;
    uint16_t lastDataTime = 0;
};

// The whole raw stream, up to its end.
QList<Message> readRaw(ReaderProbe &r)
{
    QList<Message> out;
    Message m;
    QDateTime time;
    unsigned char data[255];
    for (int n = r.GetFirstData(&m.id, &m.sequence, &time, data); !r.DataEnded();
         n = r.GetNextData(&m.id, &m.sequence, &time, data)) {
        m.timeMs = time.toMSecsSinceEpoch();
        m.data = QByteArray(reinterpret_cast<const char *>(data), n);
        m.lastDataTime = r.lastDataTime;
        out << m;
    }
    return out;
}

QList<qint64> timesOf(const QList<Message> &messages)
{
    QList<qint64> times;
    for (const Message &m : messages)
        times << m.timeMs;
    return times;
}

QByteArray fill(int n, char first)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(first + i));
    return b;
}

uint32_t idOf(uint32_t pgn)
{
    return DatBuilder::canId(pgn);
}

const uint32_t EndFat = DatBuilder::fatTime(2020, 6, 1, 12, 0, 0);

// QSettings keeps what it read of an INI file by path: one path per file.
QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    static int serial = 0;
    return writeFile(dir, QString("raw-filters-%1.ini").arg(++serial), text);
}
} // namespace

class TestLogReaderRaw : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordKinds();
    void fallbackStart_data();
    void fallbackStart();
    void minuteGaps();
    void minuteGapBack();
    void streamEnds_data();
    void streamEnds();
    void timeDateResync();
    void systemTimeForwardOnly();
    void filterApplies();
    void filteredCopyKeepsTimes_data();
    void filteredCopyKeepsTimes();
    void recordStreamAfterwards();
    void realRecordings_data();
    void realRecordings();

private:
    QTemporaryDir m_dir;
};

void TestLogReaderRaw::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestLogReaderRaw::recordKinds()
{
    // No time message: the file starts at the fallback, every message at its step.
    const QByteArray frameData = fill(8, 'a');
    const QByteArray gnss = fill(43, 'A');
    DatBuilder b;
    b.signature(1000)
        .frame(1100, idOf(130306), frameData)
        .isoRequest(1200, idOf(59904), 126996)
        .fastPacket(1300, idOf(129029), 0x40, gnss)
        .fastPacket(1400, idOf(126996), 0x25, QByteArray())
        .audioNote(1500, 1, 2, 0x8005)
        .information(1600)
        .fastPacket(1700, idOf(126996), 0x26, QByteArray("\x07", 1))
        .frame(1700, idOf(130306), frameData)
        .endRecord(1700, 1, EndFat);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "kinds.DAT", b.bytes())), 0);
    const QList<Message> m = readRaw(r);
    QCOMPARE(m.size(), 8);
    QVERIFY(!r.needsRepair);

    const QList<uint32_t> ids{idOf(130306), idOf(59904), idOf(129029), idOf(126996),
                              ServiceId,    ServiceId,   idOf(126996), idOf(130306)};
    const QList<int> sequences{-1, -1, 0x40, 0x25, -1, -1, 0x26, -1};
    QByteArray iso;
    DatBuilder::put16(iso, uint16_t(126996 & 0xFFFF));
    iso.append(char(126996 >> 16));
    const QList<QByteArray> data{frameData,
                                 iso,
                                 gnss,
                                 QByteArray(),
                                 QByteArray("YW\x01\x00\x02\x00\x05\x80", 8),
                                 QByteArray("YI\0\0\0\0\0\0", 8),
                                 QByteArray("\x07", 1),
                                 frameData};
    const QList<qint64> offsets{100, 200, 300, 400, 500, 600, 700, 700};
    for (int i = 0; i < m.size(); ++i) {
        QCOMPARE(m[i].id, ids[i]);
        QCOMPARE(m[i].sequence, sequences[i]);
        QCOMPARE(m[i].data, data[i]);
        QCOMPARE(m[i].timeMs, Fallback + offsets[i]);
    }

    // The same lengths without anything to fill in.
    ReaderProbe again;
    QCOMPARE(again.open(writeFile(m_dir, "kinds.DAT", b.bytes())), 0);
    QList<int> lengths;
    for (int n = again.GetFirstData(nullptr, nullptr, nullptr, nullptr); !again.DataEnded();
         n = again.GetNextData(nullptr, nullptr, nullptr, nullptr))
        lengths << n;
    QCOMPARE(lengths, (QList<int>{8, 3, 43, 0, 8, 8, 1, 8}));
    // Past its end the stream stays ended.
    QCOMPARE(again.GetNextData(nullptr, nullptr, nullptr, nullptr), 0);
    QVERIFY(again.DataEnded());
}

void TestLogReaderRaw::fallbackStart_data()
{
    QTest::addColumn<bool>("withEnd");
    QTest::newRow("end record") << true;
    QTest::newRow("no end record") << false;
}

void TestLogReaderRaw::fallbackStart()
{
    QFETCH(bool, withEnd);
    DatBuilder b;
    b.signature(59900).frame(100, idOf(130306), QByteArray()).frame(300, idOf(130306), QByteArray());
    if (withEnd)
        b.endRecord(300, 0, EndFat);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "nostart.DAT", b.bytes())), 0);
    QCOMPARE(timesOf(readRaw(r)), (QList<qint64>{Fallback + 200, Fallback + 400}));
    QCOMPARE(r.startTime, int64_t(Fallback / 1000));
    QCOMPARE(r.needsRepair, !withEnd);
}

void TestLogReaderRaw::minuteGaps()
{
    // 59500 -> gap record at 100 three minutes on -> 200: the gap is not
    // handed out, but the message behind it is 3 minutes and 700 ms later.
    DatBuilder b;
    b.signature(59000)
        .frame(59500, idOf(130306), QByteArray())
        .minuteGap(100, 5, 2)
        .frame(200, idOf(130310), QByteArray())
        .minuteGap(100, 14398 + 2 - 14400, 14398) // 2 minutes across the counter wrap
        .frame(150, idOf(130311), QByteArray())
        .endRecord(160, 5, EndFat);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "gaps.DAT", b.bytes())), 0);
    const QList<Message> m = readRaw(r);
    QCOMPARE(m.size(), 3);
    QCOMPARE(m[1].id, idOf(130310));
    QCOMPARE(m[2].id, idOf(130311));
    const qint64 first = Fallback + 500;
    const qint64 second = first + (100 - 59500) + 3 * 60000 + 100;
    const qint64 third = second + (100 - 200) + 2 * 60000 + 50;
    QCOMPARE(timesOf(m), (QList<qint64>{first, second, third}));
    QCOMPARE(m[1].lastDataTime, uint16_t(200));
    QCOMPARE(r.lastDataTime, uint16_t(160)); // the end record was read last
    QVERIFY(!r.needsRepair);
}

void TestLogReaderRaw::minuteGapBack()
{
    // A gap record whose previous counter is out of range steps a minute
    // back, 200 ms before the message read last: the message 100 ms behind
    // it lies 60.1 s before that one, at 23:58:59.900.
    DatBuilder b;
    b.signature(59000)
        .frame(59000, idOf(130306), QByteArray())
        .minuteGap(58800, 0, 14401)
        .frame(58900, idOf(130310), QByteArray())
        .endRecord(59000, 0, EndFat);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "back.DAT", b.bytes())), 0);
    QCOMPARE(timesOf(readRaw(r)), (QList<qint64>{Fallback, Fallback - 60100}));
}

void TestLogReaderRaw::streamEnds_data()
{
    QTest::addColumn<QByteArray>("tail"); // after a first message at 1000
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("marked");

    const auto frame = [](uint16_t time) {
        DatBuilder b;
        return b.frame(time, idOf(130306), QByteArray()).bytes();
    };
    const auto service = [](uint16_t time, char kind, const QByteArray &rest) {
        DatBuilder b;
        return b.service(time, kind, rest).bytes();
    };
    const auto gap = [](uint16_t now, uint16_t before) {
        DatBuilder b;
        return b.minuteGap(1100, now, before).bytes();
    };
    QTest::newRow("end record") << QByteArray() << 1 << false;
    QTest::newRow("zero minute gap") << gap(7, 7) + frame(1200) << 1 << true;
    QTest::newRow("other Y record") << service(1100, 'Y', "X") + frame(1200) << 1 << false;
    QTest::newRow("damaged record") << frame(60001) + frame(1200) << 1 << true;
    QTest::newRow("skipped record in step") << service(1100, 'X', "") + frame(1120) << 2 << true;
    QTest::newRow("skipped record out of step") << service(1100, 'X', "") + frame(1150) << 1 << true;
}

void TestLogReaderRaw::streamEnds()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, messages);
    QFETCH(bool, marked);
    DatBuilder b;
    b.signature(900).frame(1000, idOf(130306), QByteArray()).raw(tail).endRecord(1300, 0, EndFat);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "ends.DAT", b.bytes())), 0);
    QVERIFY(!r.needsRepair);
    QCOMPARE(readRaw(r).size(), messages);
    QVERIFY(r.DataEnded());
    QCOMPARE(r.needsRepair, marked);
}

void TestLogReaderRaw::timeDateResync()
{
    // Only 129033 carries the time: the start comes from it, and each used
    // 129033 lies at its own time, unless that is older than the message
    // before it: the running time never goes back.
    const qint64 t0 = utcMs(2020, 6, 1, 11, 59, 50);
    DatBuilder b;
    b.start(t0);
    b.advance(100).message(129033, DatBuilder::timeDate129033(b.clockMs())); // first: never used
    b.advance(900).message(129033, DatBuilder::timeDate129033(b.clockMs()));
    b.advance(1000).message(130306, QByteArray());
    const QByteArray noon = DatBuilder::timeDate129033(utcMs(2020, 6, 1, 12, 0, 0, 100));
    b.advance(250).message(129033, noon);
    b.advance(100).message(130306, QByteArray());
    b.advance(100).message(129033, noon); // a repeat is not used
    b.advance(100).message(129033, DatBuilder::timeDate129033(utcMs(2020, 6, 1, 12, 0, 1, 0), 60));
    b.advance(30000).message(130306, QByteArray());
    b.advance(100).message(129033, DatBuilder::timeDate129033(utcMs(2020, 6, 1, 12, 0, 5, 0), 60)); // older
    b.advance(100).message(130306, QByteArray());
    b.finish();
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "timedate.DAT", b.bytes())), 0);
    const QList<Message> m = readRaw(r);
    QVERIFY(r.useTimeDate);
    QCOMPARE(r.startTime * 1000 + r.startMs, t0);
    const qint64 noonMs = utcMs(2020, 6, 1, 12, 0, 0, 100);
    const qint64 sender = utcMs(2020, 6, 1, 13, 0, 1, 0); // its local time: one hour east
    QCOMPARE(timesOf(m), (QList<qint64>{t0 + 100, t0 + 1000, t0 + 2000, noonMs, noonMs + 100, noonMs + 200, sender,
                                        sender + 30000, sender + 30000, sender + 30100}));
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(m[3].timeMs, Qt::UTC).toString("HH:mm:ss.zzz"),
             QString("12:00:00.100"));
}

void TestLogReaderRaw::systemTimeForwardOnly()
{
    // 126992 gave the start: it may move the running time forward only and
    // is not added to it; 129029 and 129033 do not re-synchronise.
    const qint64 t0 = utcMs(2020, 6, 1, 11, 59, 50);
    DatBuilder b;
    b.start(t0);
    b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs()));
    b.advance(1000).message(130306, QByteArray());
    b.advance(500).message(126992, DatBuilder::systemTime126992(b.clockMs() - 3000)); // older
    b.advance(500).message(130306, QByteArray());
    b.advance(200).message(126992, DatBuilder::systemTime126992(b.clockMs() + 2000)); // newer
    b.advance(100).message(129029, DatBuilder::gnssPosition129029(b.clockMs() + 5000));
    b.advance(100).message(129033, DatBuilder::timeDate129033(b.clockMs() + 5000));
    b.advance(100).message(129033, DatBuilder::timeDate129033(b.clockMs() + 6000));
    b.advance(100).message(126992, DatBuilder::systemTime126992(0xFFFF, 0)); // not available
    b.advance(30000).message(130306, QByteArray());
    b.finish();
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "systime.DAT", b.bytes())), 0);
    const QList<Message> m = readRaw(r);
    QVERIFY(r.useSystemTime);
    const qint64 older = t0 + 1100;            // the running time as it was
    const qint64 newer = t0 + 2300 + 2000;     // the message's own time
    QCOMPARE(timesOf(m), (QList<qint64>{t0 + 100, t0 + 1100, older, older + 500, newer, newer + 100,
                                        newer + 200, newer + 300, newer + 400, newer + 30400}));
}

void TestLogReaderRaw::filterApplies()
{
    DatBuilder b;
    b.signature(0)
        .frame(100, idOf(130306), QByteArray())
        .frame(200, idOf(130310), QByteArray())
        .frame(300, idOf(130306), QByteArray())
        .endRecord(300, 0, EndFat);
    ReaderProbe r(0, writeIni(m_dir, "FILTER_MODE=BLOCK\nFILTER_1=1FD0200\nMASK_1=1FFFF00\n"));
    QCOMPARE(r.open(writeFile(m_dir, "filtered.DAT", b.bytes())), 0);
    const QList<Message> m = readRaw(r);
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].id, idOf(130310));
    QCOMPARE(m[0].timeMs, Fallback + 200);
}

void TestLogReaderRaw::filteredCopyKeepsTimes_data()
{
    using namespace filteredtraffic;
    QTest::addColumn<QByteArray>("recording");
    const qint64 start = utcMs(2020, 6, 1, 12, 26, 40);
    // The filter drops every message between the pairs, whose steps carry the time.
    QTest::newRow("pairs, wind every second between") << pairsEveryTenMinutes(start, true).bytes();
    // The filter drops the minute gap records between the pairs.
    QTest::newRow("pairs alone") << pairsEveryTenMinutes(start, false).bytes();
    // The kept messages lie more, or less, than a minute apart.
    QTest::newRow("every other message, 40 s apart") << everyOtherMessage(start, 40000, 60).bytes();
    QTest::newRow("every other message, 500 ms apart") << everyOtherMessage(start, 500, 600).bytes();
}

void TestLogReaderRaw::filteredCopyKeepsTimes()
{
    // The filter chooses which messages a repaired copy keeps, never their
    // times: read again, each has the time it has in the original.
    using namespace filteredtraffic;
    QFETCH(QByteArray, recording);
    const QString original = writeFile(m_dir, "filtered-original.DAT", recording);
    const QStringList expected = messageLines(original, noFiltersIni(), true);
    QVERIFY(expected.size() > 10);
    ReaderProbe plain;
    QCOMPARE(plain.open(original), 0);
    plain.ForceRepair();

    // "/fixdate" reads the original through the filter: its times stay.
    const QString filters = writeIni(m_dir, HeadingsAndTimes);
    QCOMPARE(messageLines(original, filters, false), expected);
    ReaderProbe filtered(0, filters);
    QCOMPARE(filtered.open(original), 0);
    filtered.ForceRepair();
    QCOMPARE(filtered.Duration(), plain.Duration());
    QCOMPARE(filtered.LastRecordTimeGmt(), plain.LastRecordTimeGmt());
    const QString copy = writeFile(m_dir, "filtered-copy.DAT", filtered.copy());

    ReaderProbe again;
    QCOMPARE(again.open(copy), 0);
    QVERIFY(!again.needsRepair);
    QCOMPARE(again.Duration(), plain.Duration());
    QCOMPARE(again.LastRecordTimeGmt(), plain.LastRecordTimeGmt());
    QCOMPARE(messageLines(copy, noFiltersIni(), false), expected);
    QCOMPARE(messageLines(copy, filters, false), expected);
}

void TestLogReaderRaw::recordStreamAfterwards()
{
    // A repair runs the record stream after the raw stream on the same reader.
    DatBuilder b;
    b.start(utcMs(2020, 6, 1, 11, 59, 0));
    for (int i = 0; i < 20; ++i)
        b.advance(7000).message(126992, DatBuilder::systemTime126992(b.clockMs()));
    b.finish();
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "both.DAT", b.bytes())), 0);
    QCOMPARE(readRaw(r).size(), 20);
    r.DirtyHack();
    const QByteArray copy = r.copy();
    QCOMPARE(copy.left(b.size() - 14), b.bytes().left(b.size() - 14));
    QCOMPARE(copy.size(), b.size());
}

void TestLogReaderRaw::realRecordings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("emptyMessages"); // fast packets without payload
    QTest::newRow("susteranna") << "data/susteranna.DAT" << 1;
    QTest::newRow("dirona") << "data/dirona.DAT" << 0;
}

void TestLogReaderRaw::realRecordings()
{
    // Every data and audio record in file order (an empty fast packet does
    // not end the stream), with times that never go back.
    QFETCH(QString, file);
    QFETCH(int, emptyMessages);
    PLIX_REQUIRE_SHARED(path, file);
    ReaderProbe records;
    QCOMPARE(records.open(path), 0);
    QList<uint32_t> expectedIds;
    QList<int> expectedLengths;
    for (const QByteArray &rec : records.readAll()) {
        const unsigned char *p = bytesOf(rec);
        if (isServiceRecord(p) && !isAudioOrInformation(p))
            continue;
        expectedIds << recordId(p);
        expectedLengths << rec.size() - (isFastPGN(getPGN(recordId(p))) ? FastPacketHeaderSize : RecordDataOffset);
    }

    ReaderProbe r;
    QCOMPARE(r.open(path), 0);
    const QDateTime start = r.GetStartRecordGmtDateTime();
    QVERIFY(start.isValid());
    const QList<Message> m = readRaw(r);
    QCOMPARE(m.size(), expectedIds.size());
    QVERIFY(m.size() > 9000);
    QCOMPARE(int(expectedLengths.count(0)), emptyMessages);
    qint64 previous = start.toMSecsSinceEpoch();
    QDateTime end = QDateTime::fromString(r.LastRecordTimeGmt(), "yyyy-MM-dd HH:mm:ss");
    end.setTimeSpec(Qt::UTC);
    QVERIFY(end.isValid());
    for (int i = 0; i < m.size(); ++i) {
        QCOMPARE(m[i].id, expectedIds[i]);
        QCOMPARE(m[i].data.size(), expectedLengths[i]);
        QVERIFY2(m[i].timeMs >= previous && m[i].timeMs <= end.toMSecsSinceEpoch() + 60000,
                 qPrintable(QString::number(i)));
        previous = m[i].timeMs;
    }
}

QTEST_GUILESS_MAIN(TestLogReaderRaw)
#include "tst_logreader_raw.moc"
