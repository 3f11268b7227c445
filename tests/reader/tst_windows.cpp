// The point windows: which records a window takes and which it puts back,
// the running time, the skip over pauses in a recording, re-synchronisation
// by time messages, the record limit, audio notes, AIS messages, and the
// positions of a real recording window by window.

#include "aisfleet.h"
#include "pointprobe.h"
#include "shareddata.h"
#include "timemessages.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <climits>

namespace {

class WindowProbe : public PointProbe
{
public:
    using PointProbe::PointProbe;
    using LogReader::nextPointTime;
    using LogReader::onAudio;
    using LogReader::windowRecordLimit;
};

// Files without a time message start here.
constexpr qint64 FallbackStartMs = DefaultStartTime * 1000;
// Recordings start on a whole minute, so that `time` fields count from 0.
const qint64 T0 = utcMs(2021, 7, 1, 12, 0);

// Position records carry their own time since the start in the latitude
// (1 ms = 1e-5 degree), with a longitude that makes every one a position.
QByteArray positionAt(qint64 elapsedMs)
{
    return DatBuilder::position129025(double(elapsedMs) / 1e5, 1);
}

qint64 positionElapsed(const LogReader &r)
{
    return qRound64(r.lat * 1e5);
}

qint64 posTimeMs(const LogReader &r)
{
    return r.posTime * 1000 + r.posMs;
}

// Positions at the given times since T0, with minute gap records where the
// clock jumps a minute or more, and the end record.
DatBuilder positionsAt(const QVector<qint64> &elapsed)
{
    DatBuilder b;
    b.start(T0);
    for (const qint64 t : elapsed)
        b.advance(t - (b.clockMs() - T0)).message(129025, positionAt(t));
    b.finish();
    return b;
}

QVector<qint64> every(qint64 stepMs, qint64 fromMs, qint64 toMs)
{
    QVector<qint64> out;
    for (qint64 t = fromMs; t <= toMs; t += stepMs)
        out << t;
    return out;
}

// One completed window: the time of its last position since the start and
// its point time since the fallback start.
struct Window {
    qint64 lastPosition;
    qint64 pointTime;
    bool operator==(const Window &o) const { return lastPosition == o.lastPosition && pointTime == o.pointTime; }
};

QVector<Window> readWindows(WindowProbe &r, qint64 intervalMs)
{
    QVector<Window> out;
    for (bool ok = r.ProcessFirstData(intervalMs); ok; ok = r.ProcessNextData(intervalMs)) {
        out.append({positionElapsed(r), posTimeMs(r) - FallbackStartMs});
        r.ResetVars();
    }
    return out;
}

// Writes the recording and opens it in the reader; the folder must outlive the reading.
bool openRecording(WindowProbe &r, const QTemporaryDir &dir, const QByteArray &bytes)
{
    return r.open(writeFile(dir, QStringLiteral("w.DAT"), bytes)) == HeaderUsable;
}

// The point times since T0 of every window of one second, and whether each
// point had a position.
QVector<qint64> secondPointTimes(WindowProbe &r, QVector<bool> *hadPosition = nullptr)
{
    QVector<qint64> times;
    for (bool ok = r.ProcessFirstData(1000); ok; ok = r.ProcessNextData(1000)) {
        times << posTimeMs(r) - T0;
        if (hadPosition)
            *hadPosition << (r.lat != 0);
        r.ResetVars();
    }
    return times;
}

// Positions at the given `time` fields of the first minute, then the end record.
void endWithPositions(DatBuilder &b, const QVector<uint16_t> &times)
{
    for (const uint16_t t : times)
        b.record(t, 129025, positionAt(t));
    b.advance(times.last()).finish();
}

QByteArray audioRecord(uint16_t partA, uint16_t partB, uint16_t info)
{
    return DatBuilder().audioNote(0, partA, partB, info).bytes();
}

} // namespace

Q_DECLARE_METATYPE(Window)

namespace QTest {
template <> char *toString(const QVector<Window> &windows)
{
    QByteArray text;
    for (const Window &w : windows)
        text += QByteArray::number(w.lastPosition) + "@" + QByteArray::number(w.pointTime) + " ";
    return qstrdup(text.constData());
}
} // namespace QTest

class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void windows_data();
    void windows();
    void overrunningRecordIsPutBack();
    void boundaryAcrossTheMinute();
    void firstRecordTimeBeyondTheMinute();
    void unfinishedWindow_data();
    void unfinishedWindow();
    void recordLimitClosesTheWindow();
    void cutWindowGoesOnToItsEnd_data();
    void cutWindowGoesOnToItsEnd();
    void resynchronisation_data();
    void resynchronisation();
    void resynchronisationAfterPointWithoutPosition();
    void filterKeepsPointTimes();
    void positionOfTheWindow();
    void audioNoteValidity_data();
    void audioNoteValidity();
    void audioNoteLimitsAndRepeats();
    void audioNotesInWindows();
    void aisMessagesGetTheirTime();
    void realRecordingPositions();
    void realRecordingPointsFollowRawStream_data();
    void realRecordingPointsFollowRawStream();
};

void TestWindows::windows_data()
{
    QTest::addColumn<QVector<qint64>>("positions");
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<QVector<Window>>("expected");

    QTest::newRow("100 ms records, 1 s windows")
        << every(100, 100, 3000) << qint64(1000) << QVector<Window>{{1000, 1000}, {2000, 2000}};
    QTest::newRow("first interval shorter than the records' spacing")
        << QVector<qint64>{2500, 5000, 7500} << qint64(1000)
        << QVector<Window>{{0, 1000}, {0, 2000}, {2500, 2500}, {0, 4000}, {5000, 5000}, {0, 6000},
                           {0, 7000}};
    // A pause of five minutes: the window that meets the gap record first
    // starts five intervals later and holds it; no empty windows in between.
    QTest::newRow("gap as first record of a window")
        << QVector<qint64>{30000, 60000, 360000, 390000, 420000, 450000} << qint64(60000)
        << QVector<Window>{{60000, 60000}, {420000, 420000}};
    // A gap that ends exactly on the window's end stays in that window.
    QTest::newRow("gap ending on the window's end")
        << QVector<qint64>{30000, 60000, 120000, 150000, 180000, 210000} << qint64(60000)
        << QVector<Window>{{60000, 60000}, {120000, 120000}, {180000, 180000}};
    QTest::newRow("gap as first record of the file")
        << QVector<qint64>{300000, 330000, 360000, 390000} << qint64(60000)
        << QVector<Window>{{360000, 360000}};
    // The gap record ends the window it comes second in.
    QTest::newRow("gap as second record")
        << QVector<qint64>{30000, 360000, 390000, 420000, 450000} << qint64(60000)
        << QVector<Window>{{30000, 30000}, {420000, 420000}};

    QTest::newRow("interval 0 counts as 1 ms")
        << QVector<qint64>{1, 2, 120002} << qint64(0) << QVector<Window>{{1, 1}, {2, 2}};

    // After a skip of 28 intervals of 7 s (not whole minutes) every window
    // still lasts one interval and ends on the grid of the skip.
    QVector<Window> aligned;
    for (qint64 end = 7000; end <= 140000; end += 7000)
        aligned.append({end, end});
    aligned << Window{343000, 343000} << Window{350000, 350000} << Window{357000, 357000};
    QTest::newRow("windows stay aligned after a gap")
        << every(500, 500, 140000) + every(500, 340000, 360000) << qint64(7000) << aligned;

    // Windows of ten minutes: the recording pauses seven minutes before the
    // end of the first one and resumes 33 minutes after the start.
    QTest::newRow("pause more than a minute before a window's end")
        << every(10000, 10000, 180000) + every(10000, 1980000, 2700000) << qint64(600000)
        << QVector<Window>{{180000, 180000}, {2400000, 2400000}};
}

void TestWindows::windows()
{
    QFETCH(QVector<qint64>, positions);
    QFETCH(qint64, interval);
    QFETCH(QVector<Window>, expected);
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, positionsAt(positions).bytes()));
    QCOMPARE(readWindows(r, interval), expected);
    // The unfinished last window holds the last position.
    QCOMPARE(positionElapsed(r), positions.last());
}

void TestWindows::overrunningRecordIsPutBack()
{
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, positionsAt(every(100, 100, 3000)).bytes()));
    QVERIFY(r.ProcessFirstData(1000));
    QCOMPARE(positionElapsed(r), qint64(1000));
    QCOMPARE(r.nextPointTime, uint16_t(1000));
    QCOMPARE(r.prevTime, uint16_t(1000));
    QCOMPARE(r.curTime, DefaultStartTime + 1);
    QCOMPARE(r.curMs, uint16_t(0));
    // Just before the record at 1100 ms: the signature and ten positions.
    QCOMPARE(r.filePos(), qint64(SignatureRecord::Size + 10 * SingleFrameSize));
    r.ResetVars();
    QVERIFY(r.ProcessNextData(1000));
    QCOMPARE(positionElapsed(r), qint64(2000));
    QCOMPARE(r.curTime, DefaultStartTime + 2);
}

void TestWindows::boundaryAcrossTheMinute()
{
    // The first record 59 s into its minute; records every 100 ms from 50 ms
    // later, across the minute.
    DatBuilder b;
    b.signature(59000);
    for (int k = 0; k < 21; ++k) {
        const qint64 elapsed = 50 + 100 * k;
        b.record(uint16_t((59000 + elapsed) % 60000), 129025, positionAt(elapsed));
    }
    b.endRecord(2100, 0, DatBuilder::fatTime(2021, 7, 1, 12, 1, 0));
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    QVERIFY(r.ProcessFirstData(1000));
    QCOMPARE(positionElapsed(r), qint64(950));
    // The window's end lies 50 ms after the last record, in the next minute.
    QCOMPARE(r.prevTime, uint16_t(59950));
    QCOMPARE(r.nextPointTime, uint16_t(0));
    r.ResetVars();
    QVERIFY(r.ProcessNextData(1000));
    QCOMPARE(positionElapsed(r), qint64(1950));
    QCOMPARE(r.prevTime, uint16_t(950));
    QCOMPARE(r.nextPointTime, uint16_t(1000));
}

void TestWindows::firstRecordTimeBeyondTheMinute()
{
    // A damaged signature record's time field of 65376 makes the step to a
    // record at 0 ms 60160 ms long: empty windows pass until one reaches it.
    DatBuilder b;
    b.signature(65376);
    b.record(0, 129025, positionAt(0));
    b.endRecord(500, 0, DatBuilder::fatTime(2021, 7, 1, 12, 1, 0));
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    int windows = 0;
    for (bool ok = r.ProcessFirstData(1000); ok && windows < 1000; ok = r.ProcessNextData(1000)) {
        QCOMPARE(r.lat, 0.0);
        ++windows;
    }
    QCOMPARE(windows, 60);
    QCOMPARE(r.lon, 1.0);
}

void TestWindows::unfinishedWindow_data()
{
    QTest::addColumn<QByteArray>("stop");
    QTest::addColumn<bool>("marked");
    QTest::newRow("end record") << DatBuilder().endRecord(1600, 0, DatBuilder::fatTime(2021, 7, 1, 12, 0, 0)).bytes()
                                << false;
    QTest::newRow("unknown Y record") << DatBuilder().service(1600, 'Y', "X").bytes() << false;
    QTest::newRow("zero minute gap") << DatBuilder().minuteGap(1600, 7, 7).bytes() << true;
    QTest::newRow("damaged record") << recordAt(60001, DatBuilder::canId(129025), QByteArray(8, '\0')) << true;
}

void TestWindows::unfinishedWindow()
{
    QFETCH(QByteArray, stop);
    QFETCH(bool, marked);
    DatBuilder b;
    b.start(T0);
    for (const qint64 t : {500, 1000, 1500})
        b.record(uint16_t(t), 129025, positionAt(t));
    b.raw(stop);
    endWithPositions(b, {1700, 2500});
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    QVERIFY(!r.needsRepair);
    QVERIFY(r.ProcessFirstData(1000));
    r.ResetVars();
    QVERIFY(!r.ProcessNextData(1000));
    // The samples of the unfinished window stay; the time does not move on.
    QCOMPARE(positionElapsed(r), qint64(1500));
    QCOMPARE(r.pointAccMs, int64_t(500));
    QCOMPARE(r.curTime, DefaultStartTime + 1);
    QCOMPARE(r.needsRepair, marked);
}

void TestWindows::recordLimitClosesTheWindow()
{
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, positionsAt(every(100, 100, 2300)).bytes()));
    r.windowRecordLimit = 5;
    // Each window ends at its fifth record and the next starts there; the
    // reading goes on to the end of the data.
    QVERIFY(r.ProcessFirstData(1000));
    QCOMPARE(positionElapsed(r), qint64(500));
    QCOMPARE(posTimeMs(r), FallbackStartMs + 500);
    QCOMPARE(r.curMs, uint16_t(500));
    QCOMPARE(r.nextPointTime, uint16_t(500));
    QVector<qint64> ends{500};
    for (r.ResetVars(); r.ProcessNextData(1000); r.ResetVars())
        ends << positionElapsed(r);
    QCOMPARE(ends, (QVector<qint64>{500, 1000, 1500, 2000}));
    QCOMPARE(positionElapsed(r), qint64(2300));

    // A window of a minute that the limit cuts still hands over its point
    // and the rest of the recording.
    WindowProbe full;
    QVERIFY(full.open(dir.filePath(QStringLiteral("w.DAT"))) == HeaderUsable);
    full.windowRecordLimit = 20;
    QVERIFY(full.ProcessFirstData(60000));
    QCOMPARE(positionElapsed(full), qint64(2000));
    full.ResetVars();
    QVERIFY(!full.ProcessNextData(60000));
    QCOMPARE(positionElapsed(full), qint64(2300));
}

void TestWindows::cutWindowGoesOnToItsEnd_data()
{
    QTest::addColumn<QVector<qint64>>("positions");
    QTest::addColumn<int>("before");        // windows of 1 s read whole before the one the limit cuts
    QTest::addColumn<int>("limit");
    QTest::addColumn<qint64>("cutAt");      // the cut window's last position before the cut
    QTest::addColumn<int64_t>("left");      // what it had left
    QTest::addColumn<qint64>("end");        // where it ends, from the start
    QTest::addColumn<qint64>("lastPosition");
    QTest::addColumn<qint64>("next");       // the window read after it
    QTest::addColumn<qint64>("nextPosition");

    QTest::newRow("the first window") << every(100, 100, 2300) << 0 << 7 << qint64(700) << int64_t(300)
                                      << qint64(1000) << qint64(1000) << qint64(500) << qint64(1500);
    // Records 300 ms apart: the first window ends 100 ms after the record
    // it read last, and the second one 1100 ms after it.
    QTest::newRow("a later window") << every(300, 300, 3300) << 1 << 2 << qint64(1500) << int64_t(500)
                                    << qint64(2000) << qint64(1800) << qint64(1000) << qint64(3000);
}

void TestWindows::cutWindowGoesOnToItsEnd()
{
    // A window the limit cut tells what it had left; read next, that much
    // ends where the whole window ends, and the windows after it keep their
    // places.
    QFETCH(QVector<qint64>, positions);
    QFETCH(int, before);
    QFETCH(int, limit);
    QFETCH(qint64, end);
    QFETCH(qint64, next);
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, positionsAt(positions).bytes()));
    int windows = 0;
    const auto readWindow = [&](qint64 ms) { return windows++ == 0 ? r.ProcessFirstData(ms) : r.ProcessNextData(ms); };
    for (int w = 0; w < before; ++w) {
        QVERIFY(readWindow(1000));
        r.ResetVars();
    }
    r.windowRecordLimit = limit;
    QVERIFY(readWindow(1000));
    QTEST(positionElapsed(r), "cutAt");
    QTEST(r.WindowCutShortBy(), "left");
    r.ResetVars();
    QVERIFY(r.ProcessNextData(r.WindowCutShortBy()));
    QCOMPARE(r.WindowCutShortBy(), int64_t(0));
    QCOMPARE(r.windowEndMs(), FallbackStartMs + end);
    QTEST(positionElapsed(r), "lastPosition");
    r.ResetVars();
    r.windowRecordLimit = MaxRecordsPerWindow;
    QVERIFY(r.ProcessNextData(next));
    QCOMPARE(r.windowEndMs(), FallbackStartMs + end + next);
    QTEST(positionElapsed(r), "nextPosition");
}

void TestWindows::resynchronisation_data()
{
    QTest::addColumn<uint32_t>("startKind");
    QTest::addColumn<QVector<uint32_t>>("shiftedKinds");
    QTest::addColumn<qint64>("shiftMs");
    QTest::addColumn<QVector<qint64>>("pointTimes");

    using Kinds = QVector<uint32_t>;
    using Times = QVector<qint64>;
    QTest::newRow("system time ahead") << PgnSystemTime << Kinds{PgnSystemTime} << qint64(5000)
                                       << Times{1000, 7000, 8000};
    // A time that lies before the message before it leaves the message at
    // that message's time, and the messages after it follow from there.
    QTest::newRow("system time behind") << PgnSystemTime << Kinds{PgnSystemTime} << qint64(-5000)
                                        << Times{1000, 1980, 2930};
    // Stamped a little before it was received: never before the message before it.
    QTest::newRow("system time a little behind") << PgnSystemTime << Kinds{PgnSystemTime} << qint64(-10)
                                                 << Times{1000, 1990, 2990};
    QTest::newRow("time and date ahead") << PgnTimeDate << Kinds{PgnTimeDate} << qint64(5000)
                                         << Times{1000, 7000, 8000};
    QTest::newRow("time and date behind") << PgnTimeDate << Kinds{PgnTimeDate} << qint64(-5000)
                                          << Times{1000, 1980, 2930};
    // The position data's time is when the fix was made, not when it arrived.
    QTest::newRow("GNSS time") << PgnGnssPosition << Kinds{PgnGnssPosition} << qint64(5000)
                               << Times{1000, 2000, 3000};
    QTest::newRow("other kinds than the start's")
        << PgnSystemTime << Kinds{PgnGnssPosition, PgnTimeDate} << qint64(5000) << Times{1000, 2000, 3000};
}

void TestWindows::resynchronisation()
{
    QFETCH(uint32_t, startKind);
    QFETCH(QVector<uint32_t>, shiftedKinds);
    QFETCH(qint64, shiftMs);
    QFETCH(QVector<qint64>, pointTimes);
    const auto timeMessage = [](uint32_t pgn, qint64 utc) {
        if (pgn == PgnSystemTime)
            return DatBuilder::systemTime126992(utc);
        if (pgn == PgnGnssPosition)
            return DatBuilder::gnssPosition129029(utc);
        return DatBuilder::timeDate129033(utc);
    };
    // Positions every 100 ms; the start kind's time at 120 and 150 ms (a
    // first time and date message is never used); the shifted times at
    // 1120 and 2050 ms.
    DatBuilder b;
    b.start(T0);
    for (qint64 t = 100; t <= 4000; t += 100) {
        b.advance(t - (b.clockMs() - T0)).message(129025, positionAt(t));
        if (t == 100) {
            b.advance(20).message(startKind, timeMessage(startKind, b.clockMs()));
            b.advance(30).message(startKind, timeMessage(startKind, b.clockMs()));
        }
        if (t == 1100 || t == 2000) {
            b.advance(t == 1100 ? 20 : 50);
            for (const uint32_t kind : shiftedKinds)
                b.message(kind, timeMessage(kind, b.clockMs() + shiftMs));
        }
    }
    b.finish();
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    QCOMPARE(r.GetStartRecordGmtDateTime().toMSecsSinceEpoch(), T0);
    QCOMPARE(secondPointTimes(r), pointTimes);
    // Each point lies where the raw-message stream puts its position message.
    ReaderProbe raw;
    QCOMPARE(raw.open(dir.filePath("w.DAT")), int(HeaderUsable));
    uint32_t id = 0;
    unsigned char data[RecordReadSize];
    QVector<qint64> rawTimes;
    for (int n = raw.GetFirstData(&id, nullptr, nullptr, data); n != 0 || !raw.DataEnded();
         n = raw.GetNextData(&id, nullptr, nullptr, data)) {
        // The position's latitude tells its time since the start: 100 units
        // a millisecond. The last of each of the three windows:
        const qint64 elapsed = plix::le32s(data) / 100;
        if (getPGN(id) == 129025 && elapsed % 1000 == 0 && elapsed <= 3000)
            rawTimes << raw.DataTimeMs() - T0;
    }
    QCOMPARE(rawTimes, pointTimes);
}

void TestWindows::resynchronisationAfterPointWithoutPosition()
{
    // The second window has no position: its point lies at its end, 2000 ms.
    // A system time received just after it, stamped before it, would put the
    // next window's position before that point.
    DatBuilder b;
    b.start(T0);
    b.advance(20).message(PgnSystemTime, DatBuilder::systemTime126992(b.clockMs()));
    for (qint64 t = 100; t <= 1000; t += 100)
        b.advance(t - (b.clockMs() - T0)).message(129025, positionAt(t));
    const QByteArray wind = QByteArray::fromHex("01E803A00F02FFFF");
    b.advance(500).message(130306, wind);
    b.advance(510).message(PgnSystemTime, DatBuilder::systemTime126992(b.clockMs() - 30));
    b.advance(5).message(129025, positionAt(2015));
    b.advance(1000).message(130306, wind); // ends the third window
    b.finish();
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    QCOMPARE(r.GetStartRecordGmtDateTime().toMSecsSinceEpoch(), T0);
    QVector<bool> positions;
    QCOMPARE(secondPointTimes(r, &positions), (QVector<qint64>{1000, 2000, 2005}));
    QCOMPARE(positions, (QVector<bool>{true, false, true}));
}

void TestWindows::filterKeepsPointTimes()
{
    // A filter that keeps only the positions and system times drops the wind
    // between them and the minute gap record of a pause: the windows and
    // their points stay where they are without it.
    DatBuilder b;
    b.start(T0);
    b.advance(20).message(PgnSystemTime, DatBuilder::systemTime126992(b.clockMs()));
    const QByteArray wind = QByteArray::fromHex("01E803A00F02FFFF");
    const auto traffic = [&b, &wind](qint64 fromMs, qint64 toMs) {
        for (qint64 t = fromMs; t <= toMs; t += 700) {
            b.advance(t - (b.clockMs() - T0)).message(129025, positionAt(t));
            b.advance(300).message(130306, wind);
        }
    };
    traffic(100, 120000);
    b.advance(5 * 60000); // a minute gap record
    b.message(PgnSystemTime, DatBuilder::systemTime126992(b.clockMs()));
    traffic(b.clockMs() - T0 + 50, b.clockMs() - T0 + 60000);
    b.finish();
    QTemporaryDir dir;
    const QString path = writeFile(dir, "filtered.DAT", b.bytes());
    const QString ini = writeFile(dir, "filters.ini",
                                  "FILTER_MODE=ALLOW\nFILTER_1=1F80100\nMASK_1=1FFFF00\n"
                                  "FILTER_2=1F01000\nMASK_2=1FFFF00\n");
    QVector<qint64> times[2];
    QVector<qint64> positions[2];
    for (int filtered = 0; filtered < 2; ++filtered) {
        WindowProbe r(OptDataBits, filtered ? ini : noFiltersIni());
        QCOMPARE(r.open(path), int(HeaderUsable));
        QCOMPARE(r.GetStartRecordGmtDateTime().toMSecsSinceEpoch(), T0);
        for (bool ok = r.ProcessFirstData(1000); ok; ok = r.ProcessNextData(1000)) {
            times[filtered] << posTimeMs(r) - T0;
            positions[filtered] << positionElapsed(r);
            r.ResetVars();
        }
    }
    QVERIFY(times[0].size() > 170);
    QCOMPARE(times[1], times[0]);
    QCOMPARE(positions[1], positions[0]);
}

void TestWindows::positionOfTheWindow()
{
    const QByteArray speed1 = QByteArray::fromHex("01FC0000" "6400FFFF"); // SOG 1 m/s
    const QByteArray speed2 = QByteArray::fromHex("01FC0000" "C800FFFF");
    const QByteArray speed3 = QByteArray::fromHex("01FC0000" "2C01FFFF");
    QByteArray noPosition = DatBuilder::position129025(0, 0);
    DatBuilder::set32(noPosition, 0, 0x7FFFFFFF);
    DatBuilder b;
    b.start(T0);
    b.advance(100).message(129026, speed1);
    b.advance(100).message(129025, positionAt(200));
    b.advance(100).message(129026, speed2);
    b.advance(100).message(129025, positionAt(400));
    b.advance(100).message(129025, noPosition);
    b.advance(100).message(129026, speed3);
    b.advance(500).message(129026, speed1); // 1100: second window, no position
    b.advance(1000).message(129026, speed2);
    b.finish();
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    QVERIFY(r.ProcessFirstData(1000));
    // The last available position decides the point and its values.
    QCOMPARE(positionElapsed(r), qint64(400));
    QCOMPARE(posTimeMs(r), FallbackStartMs + 400);
    QCOMPARE(r.sog[StatAtPoint], 2.0);
    QCOMPARE(r.sog[StatLast], 3.0);
    r.ResetVars();
    // A window without a position lies at its end with its last values.
    QVERIFY(r.ProcessNextData(1000));
    QCOMPARE(r.lat, 0.0);
    QCOMPARE(r.lon, 0.0);
    QCOMPARE(posTimeMs(r), FallbackStartMs + 2000);
    QCOMPARE(r.sog[StatAtPoint], 1.0);
}

void TestWindows::audioNoteValidity_data()
{
    QTest::addColumn<uint16_t>("partA");
    QTest::addColumn<uint16_t>("partB");
    QTest::addColumn<uint16_t>("info");
    QTest::addColumn<uint32_t>("file"); // 0: ignored
    QTest::newRow("smallest") << uint16_t(1) << uint16_t(1) << uint16_t(1) << uint32_t(10001);
    QTest::newRow("largest") << uint16_t(9999) << uint16_t(9999) << uint16_t(0xFFFF) << uint32_t(99999999);
    QTest::newRow("first part 0") << uint16_t(0) << uint16_t(5) << uint16_t(3) << uint32_t(0);
    QTest::newRow("first part 10000") << uint16_t(10000) << uint16_t(5) << uint16_t(3) << uint32_t(0);
    QTest::newRow("second part 0") << uint16_t(5) << uint16_t(0) << uint16_t(3) << uint32_t(0);
    QTest::newRow("second part 10000") << uint16_t(5) << uint16_t(10000) << uint16_t(3) << uint32_t(0);
    QTest::newRow("no information") << uint16_t(5) << uint16_t(5) << uint16_t(0) << uint32_t(0);
}

void TestWindows::audioNoteValidity()
{
    QFETCH(uint16_t, partA);
    QFETCH(uint16_t, partB);
    QFETCH(uint16_t, info);
    QFETCH(uint32_t, file);
    WindowProbe r;
    r.onAudio(bytesOf(audioRecord(partA, partB, info)));
    QCOMPARE(r.audioCount, file ? 1 : 0);
    if (file) {
        QCOMPARE(r.audioFile[0], file);
        QCOMPARE(r.audioInfo[0], info);
    }
    // Information records are no notes.
    r.onAudio(bytesOf(DatBuilder().information(0).bytes()));
    QCOMPARE(r.audioCount, file ? 1 : 0);
}

void TestWindows::audioNoteLimitsAndRepeats()
{
    WindowProbe r;
    // A note repeated updates its information; one between makes it a new note.
    r.onAudio(bytesOf(audioRecord(1, 1, 4)));
    r.onAudio(bytesOf(audioRecord(1, 1, 0x8009)));
    QCOMPARE(r.audioCount, 1);
    QCOMPARE(r.audioInfo[0], uint16_t(0x8009));
    r.onAudio(bytesOf(audioRecord(1, 2, 1)));
    r.onAudio(bytesOf(audioRecord(1, 1, 2)));
    QCOMPARE(r.audioCount, 3);
    QCOMPARE(r.audioFile[2], uint32_t(10001));

    r.ResetVars();
    for (uint16_t n = 1; n <= 101; ++n)
        r.onAudio(bytesOf(audioRecord(2, n, n)));
    QCOMPARE(r.audioCount, MaxAudioNotes);
    QCOMPARE(r.audioFile[98], uint32_t(20099));
    QCOMPARE(r.audioFile[99], uint32_t(20101));
    QCOMPARE(r.audioInfo[99], uint16_t(101));
    r.onAudio(bytesOf(audioRecord(2, 101, 0x8010)));
    QCOMPARE(r.audioCount, MaxAudioNotes);
    QCOMPARE(r.audioFile[99], uint32_t(20101));
    QCOMPARE(r.audioInfo[99], uint16_t(0x8010));
    QCOMPARE(r.audioInfo[98], uint16_t(99));
}

void TestWindows::audioNotesInWindows()
{
    DatBuilder b;
    b.start(T0);
    b.record(500, 129025, positionAt(500));
    b.audioNote(700, 1, 2, 5);
    b.audioNote(800, 1, 2, 0x8007);
    b.information(900);
    b.record(1000, 129025, positionAt(1000));
    b.audioNote(1200, 3, 4, 1); // overruns the first window
    endWithPositions(b, {1500, 2000, 2500});
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    QVERIFY(r.ProcessFirstData(1000));
    QCOMPARE(positionElapsed(r), qint64(1000));
    QCOMPARE(r.audioCount, 1);
    QCOMPARE(r.audioFile[0], uint32_t(10002));
    QCOMPARE(r.audioInfo[0], uint16_t(0x8007));
    r.ResetVars();
    QVERIFY(r.ProcessNextData(1000));
    QCOMPARE(positionElapsed(r), qint64(2000));
    QCOMPARE(r.audioCount, 1);
    QCOMPARE(r.audioFile[0], uint32_t(30004));
}

void TestWindows::aisMessagesGetTheirTime()
{
    const uint32_t mmsi = 244000123;
    DatBuilder b;
    b.start(T0);
    b.record(250, PgnAisClassAPosition, DatBuilder::aisClassAPosition129038(mmsi, 52.0, 4.0));
    b.record(1000, 129025, positionAt(1000));
    b.record(1250, PgnAisClassAPosition, DatBuilder::aisClassAPosition129038(mmsi, 52.001, 4.0));
    endWithPositions(b, {2000, 2500});
    QTemporaryDir dir;
    WindowProbe r;
    QVERIFY(openRecording(r, dir, b.bytes()));
    // No fleet: the messages are read and dropped.
    QCOMPARE(readWindows(r, 1000), (QVector<Window>{{1000, 1000}, {2000, 2000}}));

    AISFleet fleet;
    fleet.SetPointsInterval(1000);
    WindowProbe withFleet;
    QVERIFY(withFleet.open(dir.filePath(QStringLiteral("w.DAT"))) == HeaderUsable);
    withFleet.aisFleet = &fleet;
    QCOMPARE(readWindows(withFleet, 1000), (QVector<Window>{{1000, 1000}, {2000, 2000}}));
    QCOMPARE(int(fleet.vessels.size()), 1);
    const auto &positions = fleet.vessels.front()->positions;
    QCOMPARE(int(positions.size()), 2);
    QCOMPARE(positions[0].time * 1000 + positions[0].ms, FallbackStartMs + 250);
    QCOMPARE(positions[1].time * 1000 + positions[1].ms, FallbackStartMs + 1250);
    QCOMPARE(positions[1].lat, 52.001);
}

namespace {

struct CaptureLine {
    qint64 utcMs;
    uint32_t pgn;
    QByteArray data;
};

QVector<CaptureLine> readCaptureLines(const QString &path, const QSet<uint32_t> &pgns, qint64 *firstMs)
{
    QVector<CaptureLine> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    *firstMs = -1;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 6 || line.startsWith('#'))
            continue;
        const qint64 utc = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs).toMSecsSinceEpoch();
        if (*firstMs < 0)
            *firstMs = utc;
        const uint32_t pgn = fields[2].toUInt();
        const int length = fields[5].toInt();
        if (!pgns.contains(pgn) || fields.size() < 6 + length)
            continue;
        QByteArray data;
        for (int i = 0; i < length; ++i)
            data.append(char(fields[6 + i].toUInt(nullptr, 16)));
        out.append({utc, pgn, data});
    }
    return out;
}

} // namespace

void TestWindows::realRecordingPositions()
{
    PLIX_REQUIRE_SHARED(datPath, "data/dirona.DAT");
    PLIX_REQUIRE_SHARED(capturePath, "data/captures/dirona-actisense-serial.raw");
    qint64 firstMs = 0;
    const QVector<CaptureLine> lines = readCaptureLines(capturePath, {129025, PgnSystemTime}, &firstMs);
    QVERIFY(lines.size() > 1000);

    // The running time follows the system time messages of two senders whose
    // clocks differ from the capture's by their own offsets.
    qint64 minOffset = LLONG_MAX;
    qint64 maxOffset = LLONG_MIN;
    QVector<const CaptureLine *> positions;
    for (const CaptureLine &l : lines) {
        if (l.pgn == PgnSystemTime) {
            const auto *d = reinterpret_cast<const unsigned char *>(l.data.constData());
            if (plix::le16(d + 2) == DateNotAvailable || plix::le32(d + 4) == TimeOfDayNotAvailable)
                continue;
            const qint64 said = qint64(plix::le16(d + 2)) * MsPerDay + plix::le32(d + 4) / TimeUnitsPerMs;
            minOffset = std::min(minOffset, said - l.utcMs);
            maxOffset = std::max(maxOffset, said - l.utcMs);
        } else if (plix::le32s(reinterpret_cast<const unsigned char *>(l.data.constData())) != 0x7FFFFFFF) {
            positions << &l;
        }
    }
    QVERIFY(minOffset <= maxOffset);
    // Milliseconds lost where the messages' 0.1 ms units are cut to whole ones.
    constexpr qint64 StampTolerance = 2;

    constexpr qint64 Interval = 1000;
    WindowProbe r(OptDataBits);
    QCOMPARE(r.open(datPath), int(HeaderUsable));
    QCOMPARE(int(r.firstRecordTime), int(firstMs % 60000));
    int windows = 0;
    int withPosition = 0;
    int next = 0; // the first capture position not yet passed
    for (bool ok = r.ProcessFirstData(Interval); ok; r.ResetVars(), ok = r.ProcessNextData(Interval)) {
        ++windows;
        const qint64 windowEnd = windows * Interval;
        const CaptureLine *last = nullptr;
        while (next < positions.size() && positions[next]->utcMs - firstMs <= windowEnd)
            last = positions[next++];
        if (!last) {
            QVERIFY2(r.lat == 0 && r.lon == 0, qPrintable(QStringLiteral("window %1").arg(windows)));
            continue;
        }
        ++withPosition;
        const auto *d = reinterpret_cast<const unsigned char *>(last->data.constData());
        QCOMPARE(r.lat, plix::le32s(d) * 1e-7);
        QCOMPARE(r.lon, plix::le32s(d + 4) * 1e-7);
        const qint64 offset = posTimeMs(r) - last->utcMs;
        QVERIFY2(offset >= minOffset - StampTolerance && offset <= maxOffset + StampTolerance,
                 qPrintable(QStringLiteral("window %1: point %2 ms from the capture").arg(windows).arg(offset)));
    }
    QVERIFY(windows >= 55);
    QCOMPARE(withPosition, windows);
}

void TestWindows::realRecordingPointsFollowRawStream_data()
{
    QTest::addColumn<QString>("dat");
    QTest::newRow("susteranna") << "data/susteranna.DAT";
    QTest::newRow("dirona") << "data/dirona.DAT";
    QTest::newRow("dirona without end record") << "data/dirona-noend.DAT";
}

void TestWindows::realRecordingPointsFollowRawStream()
{
    // Each window's point lies exactly where the raw-message stream puts the
    // window's last position message, found by where the window ends in the file.
    QFETCH(QString, dat);
    PLIX_REQUIRE_SHARED(path, dat);
    struct RawPosition {
        qint64 endPos;
        qint64 timeMs;
        int32_t lat;
        int32_t lon;
    };
    QVector<RawPosition> raw;
    ReaderProbe r;
    QCOMPARE(r.open(path), int(HeaderUsable));
    uint32_t id = 0;
    unsigned char data[RecordReadSize];
    for (int n = r.GetFirstData(&id, nullptr, nullptr, data); n != 0 || !r.DataEnded();
         n = r.GetNextData(&id, nullptr, nullptr, data)) {
        const int32_t lat = plix::le32s(data);
        const int32_t lon = plix::le32s(data + 4);
        if (getPGN(id) == 129025 && (lat & ~0xF) != 0x7FFFFFF0 && lon != 0x7FFFFFFF)
            raw.append({r.filePos(), r.DataTimeMs(), lat, lon});
    }
    QVERIFY(raw.size() > 100);

    WindowProbe w;
    QCOMPARE(w.open(path), int(HeaderUsable));
    int points = 0;
    int next = 0;
    qint64 previous = 0;
    for (bool ok = w.ProcessFirstData(1000); ok; w.ResetVars(), ok = w.ProcessNextData(1000)) {
        const RawPosition *last = nullptr;
        while (next < raw.size() && raw[next].endPos <= w.filePos())
            last = &raw[next++];
        if (!last) {
            QVERIFY(w.lat == 0 && w.lon == 0);
            continue;
        }
        ++points;
        QCOMPARE(qRound64(w.lat * 1e7), qint64(last->lat));
        QCOMPARE(qRound64(w.lon * 1e7), qint64(last->lon));
        QCOMPARE(posTimeMs(w), last->timeMs);
        QVERIFY(posTimeMs(w) >= previous);
        previous = posTimeMs(w);
    }
    QVERIFY(points > 20);
}

QTEST_GUILESS_MAIN(TestWindows)
#include "tst_windows.moc"
