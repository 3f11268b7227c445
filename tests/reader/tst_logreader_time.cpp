// LogReader's time model: time messages and their validity window, the
// recovery scans, the start time, the date range and the real recordings.

#include "readerprobe.h"
#include "recordformat.h"
#include "shareddata.h"

#include <QFile>
#include <QtTest>

#include <algorithm>

namespace {
const qint64 T0 = utcMs(2020, 6, 1, 11, 50, 10, 250);
const qint64 Noon = utcMs(2020, 6, 1, 12, 0, 0);

QByteArray frameAt(uint16_t time, uint32_t pgn, const QByteArray &payload)
{
    DatBuilder b;
    b.record(time, pgn, payload);
    return b.bytes();
}

QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Start of a recording as the reader holds it, in UTC milliseconds.
qint64 startOf(const ReaderProbe &r)
{
    return r.startTime * 1000 + r.startMs;
}

enum Kinds { System = 1, Gnss = 2, TimeAndDate = 4 };
} // namespace

class TestLogReaderTime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void validityWindow_data();
    void validityWindow();
    void dateTimeDecoders_data();
    void dateTimeDecoders();
    void timeDateSequence();
    void recoveryPriority_data();
    void recoveryPriority();
    void borrow();
    void rebuiltEndCarriesMilliseconds_data();
    void rebuiltEndCarriesMilliseconds();
    void quickScan();
    void scanSteps_data();
    void scanSteps();
    void scanStopsAtOtherY();
    void forceRepair();
    void durationSaturates();
    void startBefore1970Ignored();
    void endNotStorableTriesNextKind();
    void checkDateRange_data();
    void checkDateRange();
    void checkDateRangeByHeader_data();
    void checkDateRangeByHeader();
    void checkDateRangeWithoutEnd();
    void checkDateRangeEdges_data();
    void checkDateRangeEdges();
    void msFromFirstRecord_data();
    void msFromFirstRecord();
    void realDirona();

private:
    QTemporaryDir m_dir;
};

void TestLogReaderTime::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestLogReaderTime::validityWindow_data()
{
    QTest::addColumn<qint64>("offset"); // from the end minute 12:00:00
    QTest::addColumn<bool>("accepted");
    QTest::newRow("end minute") << qint64(0) << true;
    QTest::newRow("60 s after") << qint64(60000) << true;
    QTest::newRow("60.001 s after") << qint64(60001) << false;
    QTest::newRow("61 s after") << qint64(61000) << false;
    QTest::newRow("duration and a minute before") << qint64(-11 * 60000) << true;
    QTest::newRow("1 ms earlier") << qint64(-11 * 60000 - 1) << false;
    QTest::newRow("a day earlier") << qint64(-86400000) << false;
}

void TestLogReaderTime::validityWindow()
{
    QFETCH(qint64, offset);
    QFETCH(bool, accepted);
    ReaderProbe r;
    r.endFatTime = DatBuilder::fatTime(2020, 6, 1, 12, 0, 58); // seconds dropped: 12:00
    r.durationMin = 10;
    const qint64 t = Noon + offset;
    QCOMPARE(r.is_valid_time(uint16_t(t / 86400000), uint32_t(t % 86400000)), accepted);
    r.endFatTime = 0; // unknown end: every time
    QVERIFY(r.is_valid_time(uint16_t(t / 86400000), uint32_t(t % 86400000)));
    QVERIFY(r.is_valid_time(0, 0));
}

void TestLogReaderTime::dateTimeDecoders_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("endKnown");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("ms");

    const qint64 t = Noon + 1234;
    const QByteArray gnss = DatBuilder::gnssPosition129029(t);
    QTest::newRow("126992") << frameAt(100, 126992, DatBuilder::systemTime126992(t)) << false << t / 1000 << 234;
    QTest::newRow("126992 in window") << frameAt(100, 126992, DatBuilder::systemTime126992(t)) << true << t / 1000
                                      << 234;
    QTest::newRow("126992 out of window")
        << frameAt(100, 126992, DatBuilder::systemTime126992(t + 3600000)) << true << qint64(0) << 0;
    QTest::newRow("126992 no date")
        << frameAt(100, 126992, DatBuilder::systemTime126992(0xFFFF, DatBuilder::unitsOf(t))) << false << qint64(0)
        << 0;
    QTest::newRow("126992 no time")
        << frameAt(100, 126992, DatBuilder::systemTime126992(DatBuilder::daysOf(t), 0xFFFFFFFF)) << false << qint64(0)
        << 0;
    QTest::newRow("126992 units below a ms")
        << frameAt(100, 126992, DatBuilder::systemTime126992(DatBuilder::daysOf(t), DatBuilder::unitsOf(t) + 9))
        << false << t / 1000 << 234;
    QTest::newRow("129029") << frameAt(100, 129029, gnss) << false << t / 1000 << 234;
    QTest::newRow("129029 seven bytes") << frameAt(100, 129029, gnss.left(7)) << false << t / 1000 << 234;
    // Shorter payloads do not hold the time; the bytes behind them belong to no message.
    QTest::newRow("129029 six bytes") << frameAt(100, 129029, gnss.left(6)) << false << qint64(0) << 0;
    QTest::newRow("129029 empty") << frameAt(100, 129029, QByteArray()) << false << qint64(0) << 0;
    QTest::newRow("129029 no date")
        << frameAt(100, 129029, DatBuilder::gnssPosition129029(0xFFFF, DatBuilder::unitsOf(t))) << false << qint64(0)
        << 0;
}

void TestLogReaderTime::dateTimeDecoders()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, endKnown);
    QFETCH(qint64, seconds);
    QFETCH(int, ms);
    ReaderProbe r;
    if (endKnown) {
        r.endFatTime = DatBuilder::fatTime(2020, 6, 1, 12, 5, 0);
        r.durationMin = 10;
    }
    r.lastTimeBytes.fill(0xAA);
    // The whole 270-byte read buffer, as the readers hand it over.
    QByteArray buffer = record;
    buffer.append(QByteArray(RecordReadSize - record.size(), '\x77'));
    const bool gnss = getPGN(recordId(bytesOf(record))) == 129029;
    int outMs = -1;
    const int64_t s = gnss ? r.onSysTime129029(bytesOf(buffer), &outMs) : r.onSysTime126992(bytesOf(buffer), &outMs);
    QCOMPARE(qint64(s), seconds);
    if (seconds == 0) {
        QCOMPARE(outMs, -1);
        QCOMPARE(r.lastTimeBytes[0], uint8_t(0xAA));
    } else {
        QCOMPARE(outMs, ms);
        const int offset = gnss ? 9 : 8;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.lastTimeBytes.data()), 8),
                 record.mid(offset, 6) + QByteArray(2, '\0'));
    }
}

void TestLogReaderTime::timeDateSequence()
{
    // The first 129033 after a reset is ignored, a repeat too, a new time is
    // used; the local offset is added and the result taken as UTC.
    ReaderProbe r;
    const auto td = [](qint64 t, int16_t offset) { return frameAt(100, 129033, DatBuilder::timeDate129033(t, offset)); };
    int ms = -1;
    const QByteArray first = td(Noon + 500, 120);
    QCOMPARE(r.onSysTime(bytesOf(first), &ms), int64_t(0));
    QVERIFY(r.timeDateSeen);
    QCOMPARE(r.onSysTime(bytesOf(first), &ms), int64_t(0));
    QCOMPARE(ms, -1);
    QCOMPARE(r.onSysTime(bytesOf(td(Noon + 1500, 120)), &ms), int64_t(Noon / 1000 + 1 + 7200));
    QCOMPARE(ms, 500);
    QCOMPARE(r.onSysTime(bytesOf(td(Noon + 2750, 0x7FFF)), &ms), int64_t(Noon / 1000 + 2));
    QCOMPARE(ms, 750);
    QCOMPARE(r.onSysTime(bytesOf(td(Noon + 3000, -60)), &ms), int64_t(Noon / 1000 + 3 - 3600));
    // Local offsets as far as the time zones go, and no further: a message
    // further off is not used, but remembered.
    QCOMPARE(r.onSysTime(bytesOf(td(Noon + 3100, 840)), &ms), int64_t(Noon / 1000 + 3 + 50400));
    QCOMPARE(r.onSysTime(bytesOf(td(Noon + 3200, -840)), &ms), int64_t(Noon / 1000 + 3 - 50400));
    const QByteArray tooFar = td(Noon + 3300, 841);
    QCOMPARE(r.onSysTime(bytesOf(tooFar), &ms), int64_t(0));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.lastTimeBytes.data()), 8), tooFar.mid(6, 8));
    QCOMPARE(r.onSysTime(bytesOf(td(Noon + 3400, -841)), &ms), int64_t(0));
    QCOMPARE(r.onSysTime(bytesOf(td(Noon + 3500, 0x7FFE)), &ms), int64_t(0));

    // A 129033 carrying the date and time of the last used 126992 and a zero
    // offset counts as a repeat.
    const qint64 t = Noon + 4000;
    QVERIFY(r.onSysTime126992(bytesOf(frameAt(100, 126992, DatBuilder::systemTime126992(t))), &ms) != 0);
    QCOMPARE(r.onSysTime(bytesOf(td(t, 0)), &ms), int64_t(0));

    // Refused by the window, yet remembered: the same message again is a repeat.
    r.endFatTime = DatBuilder::fatTime(2020, 6, 1, 11, 0, 0);
    const QByteArray late = td(Noon + 5250, 0);
    ms = -1;
    QCOMPARE(r.onSysTime(bytesOf(late), &ms), int64_t(0));
    QCOMPARE(ms, 250);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.lastTimeBytes.data()), 8), late.mid(6, 8));
}

void TestLogReaderTime::recoveryPriority_data()
{
    QTest::addColumn<int>("kinds");
    QTest::addColumn<int>("offsetMin"); // 129033 local offset
    QTest::addColumn<int>("winner");
    // Each kind claims its own clock: system time the true one, GNSS 2 s
    // ahead, time and date 4 s ahead plus its local offset.
    QTest::newRow("all three") << (System | Gnss | TimeAndDate) << 0 << int(System);
    QTest::newRow("system time") << int(System) << 0 << int(System);
    QTest::newRow("GNSS and time-date") << (Gnss | TimeAndDate) << 0 << int(Gnss);
    QTest::newRow("GNSS") << int(Gnss) << 0 << int(Gnss);
    QTest::newRow("time-date") << int(TimeAndDate) << 0 << int(TimeAndDate);
    QTest::newRow("time-date, local offset") << int(TimeAndDate) << 120 << int(TimeAndDate);
}

void TestLogReaderTime::recoveryPriority()
{
    QFETCH(int, kinds);
    QFETCH(int, offsetMin);
    QFETCH(int, winner);
    DatBuilder b;
    b.start(T0);
    for (int s = 0; s < 150; ++s) {
        b.advance(37);
        if (kinds & System)
            b.message(126992, DatBuilder::systemTime126992(b.clockMs()));
        b.advance(100);
        if (kinds & Gnss)
            b.message(129029, DatBuilder::gnssPosition129029(b.clockMs() + 2000));
        b.advance(100);
        if (kinds & TimeAndDate)
            b.message(129033, DatBuilder::timeDate129033(b.clockMs() + 4000, int16_t(offsetMin)));
        b.advance(100).message(129025, DatBuilder::position129025(1, 1));
        b.advance(663);
    }
    const qint64 lastRecord = b.clockMs() - 663;
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "priority.DAT", b.bytes())), 0); // no end record: full scan
    QVERIFY(r.needsRepair);

    const qint64 ahead = winner == System ? 0 : winner == Gnss ? 2000 : 4000 + offsetMin * 60000LL;
    QCOMPARE(startOf(r), T0 + ahead);
    QCOMPARE(r.useSystemTime, winner == System);
    QCOMPARE(r.useGnssTime, winner == Gnss);
    QCOMPARE(r.useTimeDate, winner == TimeAndDate);
    // The winner's last message moved on by the time recorded after it.
    const qint64 endSeconds = (lastRecord + ahead) / 1000;
    QCOMPARE(r.endFatTime, DatBuilder::fatTime(utc(endSeconds * 1000)));
    QCOMPARE(int(r.durationMin), int((lastRecord - T0) / 60000));
}

void TestLogReaderTime::borrow()
{
    // 1234 ms after the signature a system time says 12:00:00.100: the
    // recording started at 11:59:58.866, in both kinds of scan.
    const QByteArray body = DatBuilder().signature(59000).bytes()
                            + frameAt(234, 126992, DatBuilder::systemTime126992(Noon + 100));
    for (bool withEnd : {true, false}) {
        QByteArray bytes = body;
        if (withEnd)
            bytes += DatBuilder().endRecord(1000, 1, DatBuilder::fatTime(2020, 6, 1, 12, 0, 2)).bytes();
        ReaderProbe r;
        QCOMPARE(r.open(writeFile(m_dir, "borrow.DAT", bytes)), 0);
        QCOMPARE(r.needsRepair, !withEnd);
        QCOMPARE(r.GetStartRecordGmtDateTime(), utc(utcMs(2020, 6, 1, 11, 59, 58, 866)));
        QVERIFY(r.useSystemTime);
    }
}

void TestLogReaderTime::rebuiltEndCarriesMilliseconds_data()
{
    QTest::addColumn<qint64>("lastTime");  // of the last system time, after noon
    QTest::addColumn<QByteArray>("gap");   // between it and a position 200 ms on
    QTest::addColumn<uint32_t>("end");
    // 12:00:01.900 and 200 ms: the recording ends at 12:00:02, not 12:00:01.
    QTest::newRow("200 ms on") << qint64(1900) << QByteArray() << DatBuilder::fatTime(2020, 6, 1, 12, 0, 2);
    // A minute gap whose previous counter is out of range steps a minute
    // back: 12:00:00.900 - 59.8 s is 11:59:01.100, not 11:59:02.
    QTest::newRow("a minute back") << qint64(900) << DatBuilder().minuteGap(1000, 0, 14401).bytes()
                                   << DatBuilder::fatTime(2020, 6, 1, 11, 59, 0);
}

void TestLogReaderTime::rebuiltEndCarriesMilliseconds()
{
    QFETCH(qint64, lastTime);
    QFETCH(QByteArray, gap);
    const QByteArray bytes = DatBuilder().signature(1000).bytes()
                             + frameAt(1000, 126992, DatBuilder::systemTime126992(Noon + lastTime)) + gap
                             + frameAt(1200, 129025, DatBuilder::position129025(1, 1));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "end-ms.DAT", bytes)), 0);
    QVERIFY(r.needsRepair);
    QTEST(r.endFatTime, "end");
}

void TestLogReaderTime::quickScan()
{
    // The start is found lazily: the first used system time ends the scan,
    // GNSS and time-date only count when no system time follows.
    const qint64 end = T0 + 120000;
    for (bool withSystemTime : {true, false}) {
        DatBuilder b;
        b.start(T0);
        b.advance(100).message(129029, DatBuilder::gnssPosition129029(b.clockMs() + 2000));
        b.advance(100).message(129033, DatBuilder::timeDate129033(b.clockMs() + 4000));
        b.advance(1000).message(129033, DatBuilder::timeDate129033(b.clockMs() + 4000));
        if (withSystemTime) {
            b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs() + 700));
            b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs() - 5000));
        }
        b.advance(end - b.clockMs()).finish();
        ReaderProbe r;
        QCOMPARE(r.open(writeFile(m_dir, "quick.DAT", b.bytes())), 0);
        QCOMPARE(r.startTime, int64_t(0));
        QCOMPARE(r.GetStartRecordGmtDateTime(), utc(T0 + (withSystemTime ? 700 : 2000)));
        QCOMPARE(r.useSystemTime, withSystemTime);
        QCOMPARE(r.useGnssTime, !withSystemTime);
        QCOMPARE(r.filePos(), qint64(14));
        // The end record's times stay.
        QCOMPARE(r.endFatTime, DatBuilder::fatTime(utc(end)));
        QCOMPARE(int(r.durationMin), 2);
        QVERIFY(!r.needsRepair);
    }

    // No time at all: unknown, then the fallback for the raw stream and windows.
    DatBuilder b;
    b.start(T0).advance(100).message(129025, DatBuilder::position129025(1, 1)).advance(1000).finish();
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "notime.DAT", b.bytes())), 0);
    QVERIFY(!r.GetStartRecordGmtDateTime().isValid());
    QCOMPARE(r.startTime, int64_t(0));
    r.initGmtStartTime(DefaultStartTime);
    QCOMPARE(r.startTime, int64_t(1420070400));
    QCOMPARE(r.filePos(), qint64(14));
    QCOMPARE(r.GetStartRecordGmtDateTime(), utc(1420070400000LL));
}

void TestLogReaderTime::scanSteps_data()
{
    QTest::addColumn<QByteArray>("records"); // between the signature (time 1000) and the system time (claims noon)
    QTest::addColumn<int>("systemTimeAt");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<bool>("marked");

    QTest::newRow("nothing between") << QByteArray() << 1500 << qint64(500) << false;
    QTest::newRow("five minute gap") << DatBuilder().minuteGap(3000, 12, 7).bytes() << 3500
                                     << qint64(2000 + 300000 + 500) << false;
    QTest::newRow("gap across the counter wrap") << DatBuilder().minuteGap(3000, 1, 14399).bytes() << 3500
                                                 << qint64(2000 + 120000 + 500) << false;
    QTest::newRow("zero gap") << DatBuilder().minuteGap(3000, 7, 7).bytes() << 3500 << qint64(500) << true;
    QTest::newRow("information adds nothing") << DatBuilder().information(30000).bytes() << 2000 << qint64(1000)
                                              << false;
    QTest::newRow("audio note steps") << DatBuilder().audioNote(30000, 1, 2, 5).bytes() << 2000
                                      << qint64(29000 + 32000) << false;
    QTest::newRow("wrap") << frameAt(59000, 129025, QByteArray(8, 0)) << 500 << qint64(58000 + 1500) << false;
}

void TestLogReaderTime::scanSteps()
{
    QFETCH(QByteArray, records);
    QFETCH(int, systemTimeAt);
    QFETCH(qint64, elapsed);
    QFETCH(bool, marked);
    const QByteArray bytes = DatBuilder().signature(1000).bytes() + records
                             + frameAt(uint16_t(systemTimeAt), 126992, DatBuilder::systemTime126992(Noon))
                             + DatBuilder().endRecord(uint16_t(systemTimeAt), 1, DatBuilder::fatTime(utc(Noon))).bytes();
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "steps.DAT", bytes)), 0);
    QVERIFY(!r.needsRepair);
    QCOMPARE(r.GetStartRecordGmtDateTime(), utc(Noon - elapsed));
    QCOMPARE(r.needsRepair, marked);
}

void TestLogReaderTime::scanStopsAtOtherY()
{
    const QByteArray bytes = DatBuilder().signature(1000).service(1100, 'Y', "Z").bytes()
                             + frameAt(1500, 126992, DatBuilder::systemTime126992(Noon));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "otherY.DAT", bytes)), 0);
    QCOMPARE(r.LastRecordTimeGmt(), QString("Unknown"));
    QCOMPARE(r.Duration(), QString("< 1 min"));
    QVERIFY(!r.GetStartRecordGmtDateTime().isValid());
}

void TestLogReaderTime::forceRepair()
{
    // Without time messages the scan takes the end record itself; with them
    // it rebuilds end and duration whatever the end record says.
    const uint32_t recorded = DatBuilder::fatTime(2020, 6, 1, 13, 0, 0);
    DatBuilder plain;
    plain.start(T0).advance(100).message(129025, DatBuilder::position129025(1, 1));
    plain.endRecord(5000, 42, recorded, 4);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "force1.DAT", plain.bytes())), 0);
    QVERIFY(!r.needsRepair);
    r.ForceRepair();
    QVERIFY(r.needsRepair);
    QCOMPARE(r.endFatTime, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0));
    QCOMPARE(int(r.durationMin), 42);
    QCOMPARE(r.startTime, int64_t(0));

    DatBuilder timed;
    timed.start(T0);
    for (int s = 0; s < 200; ++s)
        timed.advance(500).message(126992, DatBuilder::systemTime126992(timed.clockMs())).advance(500);
    timed.endRecord(5000, 42, recorded, 0);
    ReaderProbe t;
    QCOMPARE(t.open(writeFile(m_dir, "force2.DAT", timed.bytes())), 0);
    QCOMPARE(t.LastRecordTimeGmt(), QString("2020-06-01 13:00:00"));
    t.ForceRepair();
    QVERIFY(t.needsRepair);
    QCOMPARE(t.endFatTime, DatBuilder::fatTime(utc(T0 + 199500)));
    QCOMPARE(int(t.durationMin), 3);
    QCOMPARE(startOf(t), T0);
}

void TestLogReaderTime::durationSaturates()
{
    // 72000 minutes of gaps do not fit the 16-bit minutes: they stop at 65535.
    DatBuilder b;
    b.signature(0);
    uint16_t counter = 0;
    for (int i = 0; i < 5; ++i) {
        const uint16_t next = uint16_t((counter + 14399) % 14400);
        b.minuteGap(0, next, counter);
        counter = next;
    }
    const qint64 claim = Noon + 5LL * 14399 * 60000;
    b.raw(frameAt(0, 126992, DatBuilder::systemTime126992(claim)));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "long.DAT", b.bytes())), 0);
    QCOMPARE(int(r.durationMin), 65535);
    QCOMPARE(r.endFatTime, DatBuilder::fatTime(utc(claim)));
    QCOMPARE(startOf(r), Noon);
}

void TestLogReaderTime::startBefore1970Ignored()
{
    // A system time of 1970-01-01 00:00:01 five seconds into the recording
    // would start it before 1970; the next one gives the start.
    const QByteArray bytes = DatBuilder().signature(0).bytes()
                             + frameAt(5000, 126992, DatBuilder::systemTime126992(0, 10000))
                             + frameAt(6000, 126992, DatBuilder::systemTime126992(Noon));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "epoch.DAT", bytes)), 0);
    QCOMPARE(startOf(r), Noon - 6000);
    QCOMPARE(r.endFatTime, DatBuilder::fatTime(utc(Noon)));
    r.startTime = 0; // the quick scan likewise
    r.initGmtStartTime(0);
    QCOMPARE(startOf(r), Noon - 6000);
}

void TestLogReaderTime::endNotStorableTriesNextKind()
{
    // A system clock in 1975 gives the start but cannot end a FAT date-time:
    // the end comes from GNSS, and so does the time kind.
    const qint64 old = utcMs(1975, 3, 1, 8, 0, 0);
    const QByteArray bytes = DatBuilder().signature(0).bytes()
                             + frameAt(1000, 126992, DatBuilder::systemTime126992(old))
                             + frameAt(2000, 129029, DatBuilder::gnssPosition129029(Noon));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "1975.DAT", bytes)), 0);
    QCOMPARE(startOf(r), old - 1000);
    QCOMPARE(r.endFatTime, DatBuilder::fatTime(utc(Noon)));
    QVERIFY(r.useGnssTime);
    QVERIFY(!r.useSystemTime);

    // With no storable kind at all the end stays unknown.
    const QByteArray onlyOld = DatBuilder().signature(0).bytes()
                               + frameAt(1000, 126992, DatBuilder::systemTime126992(old));
    ReaderProbe o;
    QCOMPARE(o.open(writeFile(m_dir, "1975only.DAT", onlyOld)), 0);
    QCOMPARE(o.endFatTime, 0u);
    QCOMPARE(o.LastRecordTimeGmt(), QString("Unknown"));
}

namespace {
// Five minutes and a part, a position every second, timed by a clock of
// `kind`: "skew" a system time `skewMs` off the recorder's clock; "jump" a
// system time that jumps `skewMs` ahead after 10 s; "dst" a time and date
// at a local offset of +120 min, +180 min from 4 min on; "gnss" GNSS
// position data only; "none" no time message.
QByteArray clockRecording(const QString &kind, qint64 skewMs, bool endRecord)
{
    DatBuilder b;
    b.start(T0);
    for (int second = 0; second < 330; ++second) {
        b.advance(150);
        const qint64 now = b.clockMs();
        if (kind == "skew")
            b.message(126992, DatBuilder::systemTime126992(now + skewMs));
        else if (kind == "jump")
            b.message(126992, DatBuilder::systemTime126992(now + (second >= 10 ? skewMs : 0)));
        else if (kind == "dst")
            b.message(129033, DatBuilder::timeDate129033(now, int16_t(second >= 240 ? 180 : 120)));
        else if (kind == "gnss")
            b.message(129029, DatBuilder::gnssPosition129029(now, 50.1, -1.5));
        b.advance(850).message(129025, DatBuilder::position129025(50.1, -1.5));
    }
    if (endRecord)
        b.finish();
    return b.bytes();
}
} // namespace

void TestLogReaderTime::checkDateRange_data()
{
    // A range near either end of a recording whose time messages run off the
    // recorder's clock, or jump: the file may be passed over only when none
    // of its messages, at the times the raw-message stream gives them, lies
    // in it.
    QTest::addColumn<QString>("kind");      // as clockRecording takes it
    QTest::addColumn<qint64>("skewMs");
    QTest::addColumn<bool>("endRecord");    // else its times are rebuilt from the messages
    QTest::addColumn<QString>("anchor");    // "first" or "last" message, or the "recorder"'s start
    QTest::addColumn<qint64>("fromMs");     // from the anchor
    QTest::addColumn<qint64>("toMs");
    const struct {
        const char *name;
        const char *anchor;
        qint64 from;
        qint64 to;
    } ranges[] = {
        {"ends just before the first message", "first", -60000, -1},
        {"ends at the first message", "first", -60000, 0},
        {"the first seconds", "first", -10000, 3500},
        {"inside", "first", 60000, 120000},
        {"the last seconds", "last", -3500, 10000},
        {"the last two minutes", "last", -120000, -100},
        {"starts at the last message", "last", 0, 60000},
        {"starts just after the last message", "last", 1, 60000},
        {"an hour before", "first", -3600000, -3000000},
        {"an hour after", "last", 3000000, 3600000},
        {"around", "first", -3600000, 86400000},
        {"the recorder's span", "recorder", 0, 300000},
    };
    const struct {
        const char *kind;
        qint64 skew;
    } clocks[] = {{"skew", 0},      {"skew", 3000},  {"skew", -3000}, {"skew", 59000},
                  {"jump", 300000}, {"dst", 0},      {"gnss", 0},     {"none", 0}};
    for (const auto &c : clocks) {
        for (bool endRecord : {true, false}) {
            for (const auto &r : ranges)
                QTest::addRow("%s %+lld ms, %s, %s", c.kind, c.skew, endRecord ? "end record" : "no end record",
                              r.name)
                    << QString(c.kind) << c.skew << endRecord << QString(r.anchor) << r.from << r.to;
        }
    }
}

void TestLogReaderTime::checkDateRange()
{
    QFETCH(QString, kind);
    QFETCH(qint64, skewMs);
    QFETCH(bool, endRecord);
    QFETCH(QString, anchor);
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    const QString path = writeFile(m_dir, "clock.DAT", clockRecording(kind, skewMs, endRecord));
    // Where its messages lie, as the raw outputs show them.
    QList<qint64> times;
    bool startKnown;
    {
        ReaderProbe all;
        QCOMPARE(all.open(path), 0);
        startKnown = all.GetStartRecordGmtDateTime().isValid();
        all.GetFirstData(nullptr, nullptr, nullptr, nullptr);
        for (; !all.DataEnded(); all.GetNextData(nullptr, nullptr, nullptr, nullptr))
            times << all.DataTimeMs();
    }
    QVERIFY(times.size() > 300);
    QCOMPARE(startKnown, kind != "none");
    const qint64 at = anchor == "first" ? times.first() : anchor == "last" ? times.last() : T0;
    const qint64 from = at + fromMs;
    const qint64 to = at + toMs;
    const bool holds = std::any_of(times.begin(), times.end(), [&](qint64 t) { return t >= from && t <= to; });
    // Only a walk over the messages finds a range in the gap a clock jumped
    // over: there the check may say yes.
    const bool inGap = !holds && from > times.first() && to < times.last();
    // Both the point outputs, which may know the start first, and the raw ones.
    for (bool startFirst : {true, false}) {
        ReaderProbe r;
        QCOMPARE(r.open(path), 0);
        if (startFirst)
            r.GetStartRecordGmtDateTime();
        const bool meets = r.CheckDateRange(utc(from), utc(to));
        if (!inGap)
            QCOMPARE(meets, holds);
        // A recording without a start keeps none for the point outputs.
        QCOMPARE(r.GetStartRecordGmtDateTime().isValid(), startKnown);
        // Read from its first message again, whatever the check read.
        QCOMPARE(r.GetFirstData(nullptr, nullptr, nullptr, nullptr) > 0, true);
        QCOMPARE(r.DataTimeMs(), times.first());
    }
}

void TestLogReaderTime::checkDateRangeByHeader_data()
{
    // Farther from the range than any time message can move the clock, a
    // recording is decided by its header: not even its start is looked for
    // (which would read a recording without system time in full).
    QTest::addColumn<qint64>("fromMs");  // from the recording's start
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<bool>("read");
    const qint64 day = 86400000;
    QTest::newRow("a day before") << -day - 3600000 << -day << false;
    QTest::newRow("a day after") << day << day + 3600000 << false;
    QTest::newRow("15 hours after") << 15 * 3600000LL << 16 * 3600000LL << false;
    QTest::newRow("13 hours after") << 13 * 3600000LL << 14 * 3600000LL << true;
    QTest::newRow("13 hours before") << -14 * 3600000LL << -13 * 3600000LL << true;
}

void TestLogReaderTime::checkDateRangeByHeader()
{
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(bool, read);
    const QString path = writeFile(m_dir, "gnss.DAT", clockRecording("gnss", 0, true));
    ReaderProbe r;
    QCOMPARE(r.open(path), 0);
    QVERIFY(!r.CheckDateRange(utc(T0 + fromMs), utc(T0 + toMs)));
    QCOMPARE(r.startTime != 0, read);
}

void TestLogReaderTime::checkDateRangeWithoutEnd()
{
    // No end known: no real range meets it; no range at all does.
    ReaderProbe r;
    QVERIFY(r.CheckDateRange(QDateTime(), QDateTime()));
    QVERIFY(r.CheckDateRange(utc(T0), QDateTime()));
    QVERIFY(!r.CheckDateRange(utc(T0 - 3600000), utc(T0 + 3600000)));
}

void TestLogReaderTime::checkDateRangeEdges_data()
{
    // Where the header's own bounds decide.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("fromMs");  // from T0
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<bool>("meets");

    // No message at all: the recorder's clock decides. Its end record keeps
    // the end in steps of two seconds, rounded down: a recording that ends
    // 1.9 s after such a step says the step, and a range in the two seconds
    // after it may hold the recording's end.
    const qint64 step = (T0 + 60000) / 2000 * 2000 - T0;
    DatBuilder silent;
    silent.signature(0).minuteGap(1900, 1, 0).endRecord(1900, 1, DatBuilder::fatTime(utc(T0 + step + 1900)));
    QTest::newRow("no message, just after the end it tells")
        << silent.bytes() << step + 1000 << step + 1500 << true;
    QTest::newRow("no message, two seconds after it") << silent.bytes() << step + 2001 << step + 9000 << false;

    // A recorder that counts its minutes short: five and a half minutes of
    // GNSS time said to last four. Its last messages lie more than the
    // minutes it tells, and one more, after its first.
    DatBuilder shortCounted;
    shortCounted.start(T0);
    for (int second = 0; second < 330; ++second)
        shortCounted.message(129029, DatBuilder::gnssPosition129029(shortCounted.clockMs(), 50.1, -1.5))
            .advance(1000);
    const qint64 end = shortCounted.clockMs();
    shortCounted.endRecord(uint16_t(end % 60000), 4, DatBuilder::fatTime(utc(end)));
    QTest::newRow("minutes counted short, after four and one") << shortCounted.bytes() << qint64(5 * 60000 + 10000)
                                                               << qint64(10 * 60000) << true;
    QTest::newRow("minutes counted short, after the last message")
        << shortCounted.bytes() << qint64(5 * 60000 + 30000) << qint64(10 * 60000) << false;
}

void TestLogReaderTime::checkDateRangeEdges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "edge.DAT", bytes)), 0);
    QTEST(r.CheckDateRange(utc(T0 + fromMs), utc(T0 + toMs)), "meets");
}

void TestLogReaderTime::msFromFirstRecord_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("ms");
    QTest::newRow("across the minute") << 59000 << 2000 << 3000;
    QTest::newRow("6000 is too far") << 59000 << 5000 << 0;
    QTest::newRow("5000 exactly") << 1000 << 6000 << 5000;
    QTest::newRow("5001") << 1000 << 6001 << 0;
    QTest::newRow("same") << 1000 << 1000 << 0;
}

void TestLogReaderTime::msFromFirstRecord()
{
    QFETCH(int, first);
    QFETCH(int, previous);
    ReaderProbe r;
    r.firstRecordTime = uint16_t(first);
    r.prevTime = uint16_t(previous);
    QTEST(r.MsFrom1stRecord(), "ms");
}

void TestLogReaderTime::realDirona()
{
    // The recording without its end record rebuilds start, end and duration
    // from its time messages; they agree with the complete file.
    PLIX_REQUIRE_SHARED(complete, "data/dirona.DAT");
    PLIX_REQUIRE_SHARED(noEnd, "data/dirona-noend.DAT");
    ReaderProbe whole;
    QCOMPARE(whole.open(complete), 0);
    QVERIFY(!whole.needsRepair);
    QCOMPARE(whole.LastRecordTimeGmt(), QString("2016-02-28 19:58:06"));
    QCOMPARE(whole.Duration(), QString("1"));
    const QDateTime start = whole.GetStartRecordGmtDateTime();
    QVERIFY(whole.useSystemTime);

    ReaderProbe rebuilt;
    QCOMPARE(rebuilt.open(noEnd), 0);
    QVERIFY(rebuilt.needsRepair);
    QCOMPARE(rebuilt.LastRecordTimeGmt().left(16), whole.LastRecordTimeGmt().left(16));
    QCOMPARE(rebuilt.Duration(), whole.Duration());
    QCOMPARE(rebuilt.GetStartRecordGmtDateTime(), start);
    QVERIFY(rebuilt.useSystemTime);
    // The capture began at 19:57:02.364; the network's clock runs a few seconds ahead.
    const qint64 captureStart = utcMs(2016, 2, 28, 19, 57, 2, 364);
    QVERIFY2(qAbs(start.toMSecsSinceEpoch() - captureStart) < 5000, qPrintable(start.toString(Qt::ISODateWithMs)));
}

QTEST_GUILESS_MAIN(TestLogReaderTime)
#include "tst_logreader_time.moc"
