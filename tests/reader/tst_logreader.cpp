// LogReader at file level: filters, header check, texts, record readers,
// progress and the record stream of repaired and joined copies.

#include "readerprobe.h"
#include "recordformat.h"
#include "shareddata.h"

#include <QFile>
#include <QtTest>

#include <limits>

namespace {
// Start time for most files: 2020-06-01 11:50:10.250 UTC. The time messages in validateHeader_data
// and the rebuilt end times below are worked out from it.
const qint64 T0 = utcMs(2020, 6, 1, 11, 50, 10, 250);

// QSettings keeps what it read of an INI file by path: every filter file
// gets a path of its own.
QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    // The counter lives for the whole test run, so filters-1.ini, filters-2.ini and so on never
    // repeat, even across test functions.
    static int serial = 0;
    return writeFile(dir, QString("filters-%1.ini").arg(++serial), text);
}

// Ten minutes of traffic: system time every second, position, wind, a GNSS
// fix every ten seconds; minute gap records where the clock asks for them.
DatBuilder tenMinutes(qint64 start = T0, int seconds = 600)
{
    DatBuilder b;
    b.start(start);
    for (int s = 0; s < seconds; ++s) {
        b.advance(20).message(126992, DatBuilder::systemTime126992(b.clockMs()));
        b.advance(30).message(129025, DatBuilder::position129025(50.1, -1.2));
        b.advance(40).message(130306, QByteArray("\x01\x10\x00\x20\x30\xFA", 6));
        if (s % 10 == 0)
            b.advance(10).message(129029, DatBuilder::gnssPosition129029(b.clockMs(), 50.1, -1.2));
        // Each second adds up to exactly 1000 ms. An ordinary second is 20+30+40 = 90 plus 910.
        // Every tenth second, with its GNSS fix, is 90+10 plus 900.
        b.advance(1000 - 90 - (s % 10 == 0 ? 10 : 0));
    }
    return b;
}

QByteArray single(uint16_t time, uint32_t pgn)
{
    // single() records are 14 bytes long, as the position checks below count them.
    return recordAt(time, DatBuilder::canId(pgn), QByteArray(8, '\x11'));
}
} // namespace

class TestLogReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void filters_data();
    void filters();
    void filterApplies_data();
    void filterApplies();
    void validateHeader_data();
    void validateHeader();
    void errorMessages_data();
    void errorMessages();
    void texts();
    void endRecord_data();
    void endRecord();
    void timeSteps();
    void skipRule_data();
    void skipRule();
    void recordCutAtEnd_data();
    void recordCutAtEnd();
    void damageAndEnd();
    void walksLargeFile();
    void progress();
    void recordStreamNeedsMark();
    void recordStreamCopiesEverything();
    void recordStreamEnds_data();
    void recordStreamEnds();
    void joinDurations();
    void elapsedSaturates();
    void repairedCopyRoundTrip_data();
    void repairedCopyRoundTrip();
    void realSusteranna();

private:
    QTemporaryDir m_dir;
};

void TestLogReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestLogReader::filters_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<quint64>>("pairs"); // value << 32 | mask

    // Value 1F80500 with mask 1FFFF00, packed as the column comment says.
    const quint64 pair129029 = (quint64(0x1F80500) << 32) | 0x1FFFF00;
    // No INI file at all leaves the mode OFF with no pairs.
    QTest::newRow("no file") << QByteArray() << "OFF" << QList<quint64>();
    // The mode text is case-sensitive: lower-case allow is not taken, and its valid pair is then
    // not kept either.
    QTest::newRow("lower case allow")
        << QByteArray("FILTER_MODE=allow\nFILTER_1=1F80500\nMASK_1=1FFFF00\n") << "OFF" << QList<quint64>();
    // A longer text that begins with ALLOW still selects ALLOW.
    QTest::newRow("ALLOWED selects ALLOW")
        << QByteArray("FILTER_MODE=ALLOWED\nFILTER_1=1F80500\nMASK_1=1FFFF00\n") << "ALLOW"
        << QList<quint64>{pair129029};
    // When no pair is kept, BLOCK falls back to OFF.
    QTest::newRow("BLOCK without a valid pair")
        << QByteArray("FILTER_MODE=BLOCK\nFILTER_1=0\nMASK_1=FF\nFILTER_2=12\n") << "OFF" << QList<quint64>();
    // Pair 2, with mask 0, is left out, yet reading goes on to pair 3. The kept pairs are 1 and 3,
    // stored one after the other with no empty slot between them.
    QTest::newRow("invalid pair in between")
        << QByteArray("FILTER_MODE=BLOCK\nFILTER_1=100\nMASK_1=F00\nFILTER_2=200\nMASK_2=0\n"
                      "FILTER_3=300\nMASK_3=F00\n")
        << "BLOCK" << QList<quint64>{(quint64(0x100) << 32) | 0xF00, (quint64(0x300) << 32) | 0xF00};
    // XYZ does not convert and 100000000 needs more than 32 bits, so both pairs are dropped.
    // FFFFFFFF with the lower-case mask ffffffff is kept, giving an all-ones pair.
    QTest::newRow("unconvertible texts")
        << QByteArray("FILTER_MODE=BLOCK\nFILTER_1=XYZ\nMASK_1=FF\nFILTER_2=100000000\nMASK_2=FF\n"
                      "FILTER_3=FFFFFFFF\nMASK_3=ffffffff\n")
        << "BLOCK" << QList<quint64>{0xFFFFFFFFFFFFFFFFull};
    // Key 100 is still read; key 101 is not.
    QTest::newRow("pairs 1 to 100 only")
        << QByteArray("FILTER_MODE=ALLOW\nFILTER_100=A\nMASK_100=F\nFILTER_101=B\nMASK_101=F\n") << "ALLOW"
        << QList<quint64>{(quint64(0xA) << 32) | 0xF};
}

void TestLogReader::filters()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, mode);
    QFETCH(QList<quint64>, pairs);
    const QString path = ini.isNull() ? m_dir.filePath("absent.ini") : writeIni(m_dir, ini);
    ReaderProbe r(0, path);
    QCOMPARE(r.GetFilterModeString(), mode);
    QCOMPARE(r.GetFiltersNumber(), unsigned(pairs.size()));
    for (int i = 0; i < pairs.size(); ++i) {
        QCOMPARE(quint64(r.filters[size_t(i)].value), pairs[i] >> 32);
        QCOMPARE(quint64(r.filters[size_t(i)].mask), pairs[i] & 0xFFFFFFFF);
    }
    // The slot just past the last kept pair stays zero, and for an empty list that is slot 0.
    QCOMPARE(r.filters[size_t(pairs.size())].value, 0u);
    QCOMPARE(r.filters[size_t(pairs.size())].mask, 0u);
    // 7 matches no filter mode: the text becomes UNKNOWN and the count drops to 0.
    r.filterMode = 7;
    QCOMPARE(r.GetFilterModeString(), QString("UNKNOWN"));
    QCOMPARE(r.GetFiltersNumber(), 0u);
}

void TestLogReader::filterApplies_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QList<uint>>("pgns");
    QTest::addColumn<bool>("marked");
    // The filter also sees service records: an ALLOW filter that does not
    // match 0xFFFFFFFF drops the end record, and the read past it is damage.
    QTest::newRow("allow 129029")
        << QByteArray("FILTER_MODE=ALLOW\nFILTER_1=1F80500\nMASK_1=1FFFF00\n") << QList<uint>{129029, 129029} << true;
    // Blocking 129029 keeps everything else, both service records included, so the end is reached
    // unmarked.
    QTest::newRow("block 129029")
        << QByteArray("FILTER_MODE=BLOCK\nFILTER_1=1F80500\nMASK_1=1FFFF00\n")
        << QList<uint>{126992, 129025, 0xFFFFFFFF, 126992, 0xFFFFFFFF} << false;
    // Blocking the service id drops the minute gap record and the end record, so the read runs on
    // and the file is marked.
    QTest::newRow("block service records")
        << QByteArray("FILTER_MODE=BLOCK\nFILTER_1=FFFFFFFF\nMASK_1=FFFFFFFF\n")
        << QList<uint>{126992, 129029, 129025, 129029, 126992} << true;
    // With no filters all seven records come out, and the end record stops the read unmarked.
    QTest::newRow("off") << QByteArray()
                         << QList<uint>{126992, 129029, 129025, 0xFFFFFFFF, 129029, 126992, 0xFFFFFFFF} << false;
}

void TestLogReader::filterApplies()
{
    QFETCH(QByteArray, ini);
    QFETCH(QList<uint>, pgns);
    QFETCH(bool, marked);
    DatBuilder b;
    b.start(T0);
    b.advance(10).message(126992, DatBuilder::systemTime126992(b.clockMs()));
    b.advance(10).message(129029, DatBuilder::gnssPosition129029(b.clockMs()));
    b.advance(10).message(129025, DatBuilder::position129025(1, 2));
    // The 70 s step makes the builder write a service record before this message. It is the first
    // 0xFFFFFFFF in the lists above.
    b.advance(70000).message(129029, DatBuilder::gnssPosition129029(b.clockMs()));
    b.advance(10).message(126992, DatBuilder::systemTime126992(b.clockMs()));
    b.finish();
    const QString path = writeFile(m_dir, "filtered.DAT", b.bytes());
    ReaderProbe r(0, ini.isNull() ? noFiltersIni() : writeIni(m_dir, ini));
    QCOMPARE(r.open(path), 0);
    QVERIFY(!r.needsRepair); // the end record is read directly, past the filter
    QList<uint> seen;
    // Each record read is reduced to its PGN, so service records show as 0xFFFFFFFF.
    for (const QByteArray &rec : r.readAll())
        seen << getPGN(recordId(bytesOf(rec)));
    QCOMPARE(seen, pgns);
    QCOMPARE(r.needsRepair, marked);
}

void TestLogReader::validateHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("lastTime");
    QTest::addColumn<QString>("duration");

    // End time for the short files; the 28-byte row takes it as is.
    const uint32_t end = DatBuilder::fatTime(2020, 6, 1, 12, 0, 10);
    DatBuilder minimal;
    // A signature with first time 100 plus an end record gives the 28 bytes a file needs at least.
    minimal.signature(100).endRecord(200, 0, end);
    QTest::newRow("28 bytes") << minimal.bytes() << 0 << false << "2020-06-01 12:00:10" << "< 1 min";
    // One byte less is too small: code 2, with the texts left at their defaults.
    QTest::newRow("27 bytes") << minimal.bytes().left(27) << 2 << false << "Unknown" << "< 1 min";
    QTest::newRow("empty") << QByteArray("") << 2 << false << "Unknown" << "< 1 min";
    DatBuilder v5;
    // A signature ending in v, followed by 05, gives code 5, the v5 text of errorMessages_data.
    v5.signature(0, "XXPLIX v", 0x0000FFFF).raw("05").raw(QByteArray(12, '\0'));
    QTest::newRow("version 5") << v5.bytes() << 5 << false << "Unknown" << "< 1 min";
    DatBuilder v3;
    // A PLIX v03 signature is code 4 even with a valid end record after it.
    v3.signature(0, "PLIX v03").endRecord(10, 0, end);
    QTest::newRow("wrong signature") << v3.bytes() << 4 << false << "Unknown" << "< 1 min";

    // Two minutes of time messages: a missing or refused end record is rebuilt
    // from them: the last one (11:52:09.300) is the last record, so the end is
    // 11:52:09, stored in two-second steps.
    DatBuilder timed;
    timed.start(T0);
    for (int s = 0; s < 120; ++s) {
        timed.advance(50).message(126992, DatBuilder::systemTime126992(timed.clockMs()));
        timed.advance(950);
    }
    const QByteArray body = timed.bytes();
    const QString rebuilt = "2020-06-01 11:52:08";
    // Appends one end record to the two-minute body, with duration 77 and the given FAT time and
    // zone.
    const auto withEnd = [&](uint32_t fat, int8_t zone) {
        DatBuilder e;
        e.endRecord(250, 77, fat, zone);
        return body + e.bytes();
    };
    // An accepted end record is taken over as it stands: time 09:03:10 and duration 77, though
    // they do not fit the messages before it.
    QTest::newRow("end record") << withEnd(DatBuilder::fatTime(2020, 6, 1, 9, 3, 10), 0) << 0 << false
                                << "2020-06-01 09:03:10" << "77";
    QTest::newRow("no end record") << body << 0 << true << rebuilt << "1";
    // 2015-01-01, year 2081, month 0, 31 February and zone 57 are each refused. Each one sends the
    // reader to the same rebuilt time and duration as a missing end record, and marks the file.
    QTest::newRow("end 2015-01-01") << withEnd(DatBuilder::fatTime(2015, 1, 1, 13, 0, 0), 0) << 0 << true << rebuilt
                                    << "1";
    QTest::newRow("end 2081") << withEnd(DatBuilder::fatTime(2081, 1, 1, 0, 0, 0), 0) << 0 << true << rebuilt << "1";
    QTest::newRow("end month 0") << withEnd(DatBuilder::fatTime(2020, 0, 1, 0, 0, 0), 0) << 0 << true << rebuilt
                                 << "1";
    QTest::newRow("end 31 February") << withEnd(DatBuilder::fatTime(2020, 2, 31, 0, 0, 0), 0) << 0 << true
                                     << rebuilt << "1";
    QTest::newRow("end zone 57") << withEnd(DatBuilder::fatTime(2020, 6, 1, 12, 0, 0), 57) << 0 << true << rebuilt
                                 << "1";
    // Zone 8 is two hours east, so noon local becomes 10:00:00 UTC, and the end record is accepted
    // with its duration.
    QTest::newRow("end zone 8") << withEnd(DatBuilder::fatTime(2020, 6, 1, 12, 0, 0), 8) << 0 << false
                                << "2020-06-01 10:00:00" << "77";
}

void TestLogReader::validateHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    const QString path = writeFile(m_dir, "header.DAT", bytes);
    ReaderProbe r;
    QCOMPARE(r.open(path), result);
    QTEST(r.needsRepair, "marked");
    QTEST(r.LastRecordTimeGmt(), "lastTime");
    QTEST(r.Duration(), "duration");
    if (result == 0) {
        // After a good header the position stands just past the 14-byte signature. The first
        // record time is the first two bytes of the file, read little-endian.
        QCOMPARE(r.filePos(), qint64(14));
        QCOMPARE(int(r.firstRecordTime), int(plix::le16(bytesOf(bytes))));
    }
}

void TestLogReader::errorMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "Unable to open the file";
    QTest::newRow("2") << 2 << "File is too small";
    QTest::newRow("3") << 3 << "File read error";
    QTest::newRow("4") << 4 << "Unsupported file format or file is corrupted";
    QTest::newRow("5") << 5
                       << "This file have PLIX v5 format (only files in v4 format may be processed with PLIX Converter)";
    QTest::newRow("6") << 6 << "File is corrupted or too small for selected interval between points";
    QTest::newRow("0") << 0 << "Unknown error happens during processing of the file";
    QTest::newRow("7") << 7 << "Unknown error happens during processing of the file";
}

void TestLogReader::errorMessages()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    ReaderProbe r;
    // The message shows the path exactly as given, with its ../ and its space.
    const QString path = "relative/../odd name.DAT";
    r.SetNewFile(path);
    // The path does not exist, so the header check fails with code 1.
    QCOMPARE(r.ValidateHeader(), 1);
    // Every text is followed by a colon, a blank line, the path and another blank line. Code 0 and
    // any code above 6 share the generic text.
    QCOMPARE(r.ErrorMessage(code), text + ":\r\n\r\n" + path + "\r\n\r\n");
}

void TestLogReader::texts()
{
    ReaderProbe r;
    // A reader that has opened nothing reports Unknown for both times and < 1 min for the
    // duration.
    QCOMPARE(r.LastRecordTimeGmt(), QString("Unknown"));
    QCOMPARE(r.LastRecordTimeLocal(), QString("Unknown"));
    QCOMPARE(r.Duration(), QString("< 1 min"));
    // The largest 16-bit duration is printed as a plain number.
    r.durationMin = 65535;
    QCOMPARE(r.Duration(), QString("65535"));
    // 2107-12-31 23:59:58 is the latest time a FAT date and time can hold, and it prints in full.
    r.endFatTime = DatBuilder::fatTime(2107, 12, 31, 23, 59, 58);
    QCOMPARE(r.LastRecordTimeGmt(), QString("2107-12-31 23:59:58"));
    QCOMPARE(r.LastRecordTimeLocal(), QString("2107-12-31 23:59:58")); // TZ=UTC
}

void TestLogReader::endRecord_data()
{
    QTest::addColumn<uint>("fat");
    QTest::addColumn<int>("zone");
    QTest::addColumn<uint>("expected"); // 0: refused

    const auto fat = [](int y, int mo, int d, int h, int mi, int s = 0) { return DatBuilder::fatTime(y, mo, d, h, mi, s); };
    const uint noon = fat(2020, 6, 1, 12, 0, 0);
    // Zone counts quarter hours east of UTC and is subtracted from the local time: +8 is 2 h and
    // +56 is 14 h, while ±57 is refused.
    QTest::newRow("zone 0 taken as UTC") << noon << 0 << noon;
    QTest::newRow("zone +8 (2 h east)") << noon << 8 << fat(2020, 6, 1, 10, 0, 0);
    QTest::newRow("zone -8") << noon << -8 << fat(2020, 6, 1, 14, 0, 0);
    // The shift carries across the date: +56 takes noon to 22:00 the day before, and -56 takes it
    // to 02:00 the day after.
    QTest::newRow("zone +56") << noon << 56 << fat(2020, 5, 31, 22, 0, 0);
    QTest::newRow("zone -56") << noon << -56 << fat(2020, 6, 2, 2, 0, 0);
    QTest::newRow("zone 57") << noon << 57 << 0u;
    QTest::newRow("zone -57") << noon << -57 << 0u;
    // One quarter hour back takes 12:00:58 to 11:45:58; the seconds pass through unchanged.
    QTest::newRow("zone +1 odd seconds") << fat(2020, 6, 1, 12, 0, 58) << 1 << fat(2020, 6, 1, 11, 45, 58);
    // 2015-01-01 is refused even at 13:24, while the next day is taken.
    QTest::newRow("2015-01-01") << fat(2015, 1, 1, 13, 24, 10) << 0 << 0u;
    QTest::newRow("2015-01-02") << fat(2015, 1, 2, 0, 0, 0) << 0 << fat(2015, 1, 2, 0, 0, 0);
    // Years 1990 to 2080 are accepted, and the year on each side of that range is refused.
    QTest::newRow("1990 first year") << fat(1990, 1, 1, 0, 0, 0) << 0 << fat(1990, 1, 1, 0, 0, 0);
    QTest::newRow("1989") << fat(1989, 12, 31, 0, 0, 0) << 0 << 0u;
    QTest::newRow("2080 last year") << fat(2080, 12, 31, 23, 59, 58) << 0 << fat(2080, 12, 31, 23, 59, 58);
    QTest::newRow("2081") << fat(2081, 1, 1, 0, 0, 0) << 0 << 0u;
    // The range is checked after the shift. Zone 4 moves 1990-01-01 00:30 back to 1989-12-31
    // 23:30, and 1980-01-01 00:30 into 1979; both are refused.
    QTest::newRow("shifted into 1989") << fat(1990, 1, 1, 0, 30, 0) << 4 << 0u;
    QTest::newRow("shifted out of 1980") << fat(1980, 1, 1, 0, 30, 0) << 4 << 0u;
    // Clearing bits 21 to 24 leaves month 0 in an otherwise valid date.
    QTest::newRow("month 0") << (fat(2020, 1, 1, 0, 0, 0) & ~(0xFu << 21)) << 0 << 0u;
    QTest::newRow("zero") << 0u << 0 << 0u;
    // Day checks follow the calendar: 29 February only in a leap year, and 31 April refused even
    // with a zone shift.
    QTest::newRow("29 February 2020") << fat(2020, 2, 29, 6, 0, 0) << 0 << fat(2020, 2, 29, 6, 0, 0);
    QTest::newRow("29 February 2021") << fat(2021, 2, 29, 6, 0, 0) << 0 << 0u;
    QTest::newRow("31 April with zone") << fat(2020, 4, 31, 6, 0, 0) << 4 << 0u;
}

void TestLogReader::endRecord()
{
    QFETCH(uint, fat);
    QFETCH(int, zone);
    QFETCH(uint, expected);
    DatBuilder b;
    b.endRecord(1234, 0x4321, fat, int8_t(zone));
    ReaderProbe r;
    // Preset to a value no row expects, so a refused record must write 0 rather than leave the
    // output as it was.
    uint32_t out = 0xDEADBEEF;
    const uint16_t duration = r.onPlixE(&out, bytesOf(b.bytes()));
    QCOMPARE(out, expected);
    // The duration field comes back only with an accepted time; otherwise the return is 0.
    QCOMPARE(int(duration), expected ? 0x4321 : 0);
}

void TestLogReader::timeSteps()
{
    ReaderProbe r;
    const auto step = [&](uint16_t prev, uint16_t time) {
        // onMessage returns the ms from prev to the record's time, counted forward within the
        // 60000 ms minute.
        return int(r.onMessage(prev, bytesOf(single(time, 129025))));
    };
    // 59900 to 100 wraps the minute: 100 ms to the wrap plus 100 gives 200. Going back from 1000
    // to 999 counts as almost a whole minute forward, 59999.
    QCOMPARE(step(59900, 100), 200);
    QCOMPARE(step(500, 500), 0);
    // A time of 60000 counts as 60000 from 0, while 60000 back to 0 is no step.
    QCOMPARE(step(0, 60000), 60000);
    QCOMPARE(step(60000, 0), 0);
    QCOMPARE(step(1000, 999), 59999);

    // minuteGap(time, now, before) writes a gap record with its time and the minute counters now
    // and before; onPlixT returns the ms from prev to it.
    const auto gap = [&](uint16_t prev, uint16_t time, uint16_t now, uint16_t before) {
        DatBuilder b;
        b.minuteGap(time, now, before);
        return r.onPlixT(prev, bytesOf(b.bytes()));
    };
    // Counters 14398 to 3 wrap at 14400, which is five minutes: 5*60000 + 500 - 59000 = 241500 ms.
    QCOMPARE(gap(59000, 500, 3, 14398), qint64(5 * 60000 + 500 - 59000));
    // One minute from 9 to 10 plus 40100 - 100 gives 100000 ms, and the file is not marked.
    QCOMPARE(gap(100, 40100, 10, 9), qint64(60000 + 40000));
    QVERIFY(!r.needsRepair);
    // Equal counters give 0 whatever the times, and the file is marked.
    QCOMPARE(gap(100, 40100, 9, 9), qint64(0));
    QVERIFY(r.needsRepair);

    // A time field that cancels the minutes exactly is a zero gap too: every
    // reader stops there, so the file must be marked for a repaired copy.
    ReaderProbe cancelled;
    DatBuilder b;
    b.minuteGap(0, 10, 9);
    QCOMPARE(cancelled.onPlixT(60000, bytesOf(b.bytes())), qint64(0));
    QVERIFY(cancelled.needsRepair);
}

void TestLogReader::skipRule_data()
{
    QTest::addColumn<int>("skippedTime");
    QTest::addColumn<QByteArray>("following");
    QTest::addColumn<bool>("passed");

    // The record after the skippable one passes when it comes 0 to 49 ms after it, counted across
    // the minute. It must also not be skippable itself and not be damaged.
    QTest::newRow("49 ms later") << 1000 << single(1049, 129025) << true;
    QTest::newRow("same time") << 1000 << single(1000, 129025) << true;
    // 50 ms is one too many, and an earlier time does not count as following.
    QTest::newRow("50 ms later") << 1000 << single(1050, 129025) << false;
    QTest::newRow("10 ms earlier") << 1000 << single(990, 129025) << false;
    // 59990 to 20 is 30 ms across the minute and passes; to 40 it is 50 ms and does not.
    QTest::newRow("across the minute") << 59990 << single(20, 129025) << true;
    QTest::newRow("across the minute, 50 ms") << 59990 << single(40, 129025) << false;
    QTest::newRow("fast packet follows") << 1000
                                         << recordAt(1010, DatBuilder::canId(129029), QByteArray("\x20\x03xyz", 5))
                                         << true;
    // 65441 is skippable as well, so a second skippable record right behind is not passed.
    QTest::newRow("second skippable") << 1000 << single(1010, 65441) << false;
    // Time 60001 lies outside the minute, so this record is damaged.
    QTest::newRow("damaged follows") << 1000 << single(60001, 129025) << false;
}

void TestLogReader::skipRule()
{
    QFETCH(int, skippedTime);
    QFETCH(QByteArray, following);
    QFETCH(bool, passed);
    // A record before, the skippable one, the following one, and one more.
    DatBuilder b;
    // Header time 900, then a plain 129025 at 950, the skippable 59391 at the row's time, and the
    // record under test.
    b.signature(900).raw(single(950, 129025)).raw(single(uint16_t(skippedTime), 59391)).raw(following);
    // Only a following record that validates gets a 130306 at 2000 behind it, for the last read
    // below to land on.
    const bool complete = following.size() >= 9 && validateMessage(following.size(), bytesOf(following)) == 0;
    if (complete)
        b.raw(single(2000, 130306));
    b.endRecord(2000, 0, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "skip.DAT", b.bytes())), 0);
    QVERIFY(!r.needsRepair);
    unsigned char buffer[RecordReadSize];
    // The first read hands out the plain 129025 record, unmarked.
    QCOMPARE(r.readNextMessage_nf(RecordReadSize, buffer), int64_t(14));
    QVERIFY(!r.needsRepair);
    // The second read meets the 59391 record. It either hands out the record behind it or stops
    // with 0.
    const int64_t n = r.readNextMessage_nf(RecordReadSize, buffer);
    QVERIFY(r.needsRepair); // every skip marks the file, passed or not
    if (passed) {
        QCOMPARE(n, int64_t(following.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), int(n)), following);
        // Header, plain record, skipped record and following record: the 14 skipped bytes are
        // passed over, not handed out.
        QCOMPARE(r.filePos(), qint64(14 + 14 + 14 + following.size()));
        QCOMPARE(r.readNextMessage_nf(RecordReadSize, buffer), int64_t(14));
        QCOMPARE(int(recordTime(buffer)), 2000);
    } else {
        QCOMPARE(n, int64_t(0));
    }
}

void TestLogReader::recordCutAtEnd_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("accepted");  // valid once complete
    QTest::newRow("single frame") << single(1000, 129025) << true;
    // 65441 is refused even when whole.
    QTest::newRow("refused single frame") << single(1000, 65441) << false;
    QTest::newRow("iso request") << recordAt(1000, DatBuilder::canId(59904, 1, 6, 0), QByteArray("\x14\xF0\x01", 3))
                                 << true;
    QTest::newRow("fast packet") << recordAt(1000, DatBuilder::canId(129029), QByteArray("\x20\x2B", 2) + QByteArray(43, 7))
                                 << true;
    QTest::newRow("empty fast packet") << recordAt(1000, DatBuilder::canId(129029), QByteArray("\x20\x00", 2)) << true;
    QTest::newRow("minute gap") << recordAt(1000, 0xFFFFFFFF, QByteArray("T\x05\x00\x04\x00\x00\x00\x00", 8)) << true;
    // A service record of an unknown kind is refused.
    QTest::newRow("unknown service") << recordAt(1000, 0xFFFFFFFF, QByteArray("X", 1) + QByteArray(7, 0)) << false;
}

void TestLogReader::recordCutAtEnd()
{
    // The last record of a file that just stops, cut after every byte: it is
    // handed out whole once its bytes and the nine that any verdict needs are
    // there, and never read past the end of the file.
    QFETCH(QByteArray, record);
    QFETCH(bool, accepted);
    const QByteArray head = single(900, 129025);
    // Cut 0 leaves the file ending right after the head record; cut == size leaves the whole
    // record.
    for (int cut = 0; cut <= record.size(); ++cut) {
        DatBuilder b;
        b.signature(900).raw(head).raw(record.left(cut));
        ReaderProbe r;
        QCOMPARE(r.open(writeFile(m_dir, "cut.DAT", b.bytes())), 0);
        unsigned char buffer[RecordReadSize];
        QCOMPARE(r.readNextMessage_nf(RecordReadSize, buffer), int64_t(head.size()));
        const int64_t n = r.readNextMessage_nf(RecordReadSize, buffer);
        // Only the whole record of an accepted kind comes out, and only if it has at least
        // MinJudgedRecordBytes, since nothing follows it to make up the bytes a verdict needs.
        if (accepted && cut == record.size() && cut >= MinJudgedRecordBytes) {
            QCOMPARE(n, int64_t(record.size()));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), int(n)), record);
            QCOMPARE(r.filePos(), qint64(b.size()));
        } else {
            QCOMPARE(n, int64_t(0));
            QVERIFY(r.needsRepair);
            // Every other case returns 0 and marks the file, with the position at or past the file
            // end.
            QVERIFY(r.filePos() >= qint64(b.size()));
        }
    }
}

void TestLogReader::damageAndEnd()
{
    // A complete file read up to its end record is not marked; reading on past
    // the end, a damaged record or a file that just stops marks it.
    DatBuilder b = tenMinutes(T0, 5);
    b.finish();
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "complete.DAT", b.bytes())), 0);
    unsigned char buffer[RecordReadSize];
    while (r.readNextMessage(RecordReadSize, buffer) > 0 && !isServiceRecord(buffer)) {
    }
    QCOMPARE(serviceKind(buffer), 'E');
    QCOMPARE(r.filePos(), qint64(b.size()));
    QVERIFY(!r.needsRepair);
    // One more read past the end record returns 0 and marks the file.
    QCOMPARE(r.readNextMessage(RecordReadSize, buffer), int64_t(0));
    QVERIFY(r.needsRepair);

    DatBuilder damaged = tenMinutes(T0, 2);
    const int good = damaged.size();
    // 60001 is outside the minute, so this record is damaged. A good record and the end record
    // follow it.
    damaged.raw(single(60001, 129025)).raw(single(100, 129025)).finish();
    QCOMPARE(r.open(writeFile(m_dir, "damaged.DAT", damaged.bytes())), 0);
    QVERIFY(!r.needsRepair);
    int records = 0;
    while (r.readNextMessage(RecordReadSize, buffer) > 0)
        ++records;
    // Seven good records: four in the first second, with its GNSS fix, and three in the second.
    QCOMPARE(records, 7);
    QVERIFY(r.needsRepair);
    // Positioned behind the bytes read for the damaged record, as a plain read would leave it.
    QCOMPARE(r.filePos(), qint64(damaged.size()));
    // The three appended records are 14 bytes each, 42 in all, so the position stands at the file
    // end.
    QVERIFY(good + 42 == damaged.size());
}

void TestLogReader::walksLargeFile()
{
    // Several blocks of records of every size: each comes out whole, in order,
    // with the position just behind it.
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < 30000; ++i) {
        // With 3 ms steps no gap record is written, so 30000 messages plus the end record make
        // 30001 records.
        b.advance(3);
        switch (i % 4) {
        case 0:
            b.message(129025, DatBuilder::position129025(i * 0.001, 1));
            break;
        case 1:
            b.message(59904, QByteArray("\x14\xF0\x01", 3), 1, 6, 0);
            break;
        case 2:
            // Payloads of i % 256 bytes, from 0 to 254, since i is even in this case.
            b.message(130816, QByteArray(i % 256, char(i)));
            break;
        default:
            // Payloads of 0 to 7 bytes.
            b.message(129029, QByteArray((i / 4) % 8, 'g'));
            break;
        }
    }
    b.finish();
    const QByteArray all = b.bytes();
    // More than three blocks, so records cross block borders.
    QVERIFY(all.size() > 3 * BlockBuffer::DefaultBlockSize);
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "large.DAT", all)), 0);
    qint64 pos = 14;
    unsigned char buffer[RecordReadSize];
    int records = 0;
    while (const int64_t n = r.readNextMessage(RecordReadSize, buffer)) {
        // Each record must match the same span of the file byte for byte, and the position must
        // move by exactly its length.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), int(n)), all.mid(int(pos), int(n)));
        pos += n;
        QCOMPARE(r.filePos(), pos);
        ++records;
        if (isServiceRecord(buffer) && serviceKind(buffer) == 'E')
            break;
    }
    QCOMPARE(records, 30001);
    QCOMPARE(pos, qint64(all.size()));
    QVERIFY(!r.needsRepair);
}

void TestLogReader::progress()
{
    ReaderProbe r;
    QCOMPARE(r.GetProgress(), 0.0);
    r.SetNewFile(writeFile(m_dir, "empty.DAT", QByteArray("")));
    QCOMPARE(r.ValidateHeader(), 2);
    QCOMPARE(r.GetProgress(), 0.0); // not 0/0

    DatBuilder b = tenMinutes(T0, 3);
    b.finish();
    QCOMPARE(r.open(writeFile(m_dir, "progress.DAT", b.bytes())), 0);
    // Progress is position over file size: 14 after open, 28 after the first 14-byte record, and
    // 1.0 once the end record is read.
    QCOMPARE(r.GetProgress(), 14.0 / b.size());
    unsigned char buffer[RecordReadSize];
    QCOMPARE(r.readNextMessage(RecordReadSize, buffer), int64_t(14));
    QCOMPARE(r.GetProgress(), 28.0 / b.size());
    while (r.readNextMessage(RecordReadSize, buffer) > 0 && !isServiceRecord(buffer)) {
    }
    QCOMPARE(r.GetProgress(), 1.0);
}

void TestLogReader::recordStreamNeedsMark()
{
    DatBuilder b = tenMinutes(T0, 3);
    b.finish();
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "clean.DAT", b.bytes())), 0);
    unsigned char buffer[RecordReadSize];
    QCOMPARE(r.GetFirstRecord(buffer), 0); // no damage: no copy
    r.needsRepair = true;
    QCOMPARE(r.GetFirstRecord(buffer), 0); // start time still unknown
    // GetStartRecordGmtDateTime has to come first. After it, the stream starts with the 14-byte
    // signature.
    QVERIFY(r.GetStartRecordGmtDateTime().isValid());
    QCOMPARE(r.GetFirstRecord(buffer), 14);
}

void TestLogReader::recordStreamCopiesEverything()
{
    // DirtyHack: every record but the end record comes out unchanged, then a
    // new end record in UTC with the time of the last record copied.
    DatBuilder b;
    b.start(T0);
    b.advance(10).message(129025, DatBuilder::position129025(1, 2));
    b.advance(20).audioNoteNow(1, 2, 0x8003);
    b.advance(30).information(b.clockMs() % 60000);
    b.advance(125000).message(59904, QByteArray("\x14\xF0\x01", 3), 1, 6, 0); // a gap record first
    b.advance(40).message(129029, DatBuilder::gnssPosition129029(b.clockMs()));
    const QByteArray body = b.bytes();
    const uint16_t lastTime = recordTime(bytesOf(body.right(51)));
    b.advance(50).finish(8); // local end, 2 hours east
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "stream.DAT", b.bytes())), 0);
    r.DirtyHack();
    QCOMPARE(r.startTime, int64_t(1));
    const QByteArray copy = r.copy();
    // Everything up to the last message is copied byte for byte, including the builder's own
    // service records and the gap record; only the end record is new.
    QCOMPARE(copy.left(body.size()), body);
    QCOMPARE(copy.size(), body.size() + 14);
    const unsigned char *end = bytesOf(copy) + body.size();
    QCOMPARE(recordTime(end), lastTime);
    QCOMPARE(recordId(end), 0xFFFFFFFFu);
    QCOMPARE(serviceKind(end), 'E');
    // The new duration field holds 2, the whole minutes in elapsedMs of 125100.
    QCOMPARE(int(plix::le16(end + 7)), 2);
    const QDateTime utcEnd = QDateTime::fromMSecsSinceEpoch(b.clockMs(), Qt::UTC);
    // The FAT time is the UTC clock, though the original end record was written two hours east,
    // and the zone byte is 0.
    QCOMPARE(plix::le32(end + 9), DatBuilder::fatTime(utcEnd));
    QCOMPARE(int(end[13]), 0);
    // elapsedMs runs from the header time to the last copied record, so the 50 ms before the end
    // record is not counted.
    QCOMPARE(r.elapsedMs, uint32_t(10 + 20 + 30 + 125000 + 40));
}

void TestLogReader::recordStreamEnds_data()
{
    QTest::addColumn<QByteArray>("stopper");
    QTest::addColumn<bool>("marked");
    DatBuilder zero;
    // Counters 7 and 7 make a zero gap.
    zero.minuteGap(5000, 7, 7);
    QTest::newRow("zero minute gap") << zero.bytes() << true;
    DatBuilder otherY;
    otherY.service(5000, 'Y', "Q");
    QTest::newRow("other Y record") << otherY.bytes() << false;
    DatBuilder end;
    end.endRecord(5000, 1, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0));
    QTest::newRow("end record") << end.bytes() << false;
}

void TestLogReader::recordStreamEnds()
{
    QFETCH(QByteArray, stopper);
    QFETCH(bool, marked);
    DatBuilder b;
    // Header at 1000, a message at 2000, the stopper, a message at 6000 that is never reached, and
    // an end record.
    b.signature(1000).raw(single(2000, 129025)).raw(stopper).raw(single(6000, 129025));
    b.endRecord(7000, 1, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "stopper.DAT", b.bytes())), 0);
    r.DirtyHack();
    // Cleared so that GetFirstRecord can be seen refusing an unmarked file.
    r.needsRepair = false;
    unsigned char buffer[RecordReadSize];
    QCOMPARE(r.GetFirstRecord(buffer), 0);
    r.needsRepair = true;
    // First comes the 14-byte signature, then the message at 2000; the stopper ends the stream.
    QCOMPARE(r.GetFirstRecord(buffer), 14);
    QCOMPARE(r.GetNextRecord(buffer), 14);
    // Cleared again, so any mark from here on comes from the stopper alone.
    r.needsRepair = false;
    QCOMPARE(r.GetNextRecord(buffer), 0);
    QCOMPARE(r.needsRepair, marked);
    // 2000 - 1000: the stopper and everything after it add nothing.
    QCOMPARE(r.elapsedMs, 1000u);
    // GetLastRecord gives the new end record, which carries 2000, the time of the last message
    // copied.
    QCOMPARE(r.GetLastRecord(buffer), 14);
    QCOMPARE(int(recordTime(buffer)), 2000);
}

void TestLogReader::joinDurations()
{
    // Two recordings of 10 and 20 minutes: their elapsed times add up to 30.
    uint64_t total = 0;
    uint16_t lastTime = 0;
    for (int minutes : {10, 20}) {
        DatBuilder b;
        // Each recording starts 10 or 20 hours after T0.
        b.start(T0 + minutes * 3600000LL);
        // Six messages 10 s apart per minute give exactly minutes * 60000 ms from the header to
        // the last message.
        for (int i = 0; i < minutes * 6; ++i)
            b.advance(10000).message(129025, DatBuilder::position129025(1, 2));
        b.finish();
        ReaderProbe r;
        QCOMPARE(r.open(writeFile(m_dir, QString("join%1.DAT").arg(minutes), b.bytes())), 0);
        r.DirtyHack();
        const QByteArray copy = r.copy();
        // Only the end record differs from the original.
        QCOMPARE(copy.left(b.size() - 14), b.bytes().left(b.size() - 14));
        total += r.elapsedMs;
        QCOMPARE(r.elapsedMs, uint32_t(minutes * 60000));
        lastTime = recordTime(bytesOf(copy.right(14)));
        // The original's last message sits just before its 14-byte end record.
        QCOMPARE(lastTime, recordTime(bytesOf(b.bytes().right(28))));
    }
    // 600000 + 1200000 = 1800000 ms, which is 30 minutes.
    QCOMPARE(total / 60000, uint64_t(30));
}

void TestLogReader::elapsedSaturates()
{
    // Five gaps of ten days are more than 2^32 ms: the sum stops at the top.
    DatBuilder b;
    b.signature(0);
    uint16_t counter = 0;
    for (int i = 0; i < 5; ++i) {
        // Going from counter to (counter + 14399) % 14400 is one step back, read as 14399 minutes
        // forward. Five such gaps are 71995 minutes, 4319700000 ms, above 4294967295.
        b.minuteGap(0, uint16_t((counter + 14399) % 14400), counter);
        counter = uint16_t((counter + 14399) % 14400);
    }
    b.raw(single(10, 129025));
    b.endRecord(10, 1, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "saturate.DAT", b.bytes())), 0);
    r.DirtyHack();
    // Same size, because the new end record replaces the old one.
    QCOMPARE(r.copy().size(), b.size());
    QCOMPARE(r.elapsedMs, std::numeric_limits<uint32_t>::max());
}

void TestLogReader::repairedCopyRoundTrip_data()
{
    QTest::addColumn<bool>("withEnd");
    QTest::newRow("end record missing") << false;
    QTest::newRow("end record present") << true;
}

void TestLogReader::repairedCopyRoundTrip()
{
    // Damage in the middle: the copy is the good prefix byte for byte plus a
    // new end record, and a fresh reader takes the copy as complete.
    QFETCH(bool, withEnd);
    // 200 seconds of good records make up the prefix.
    DatBuilder b = tenMinutes(T0, 200);
    const QByteArray prefix = b.bytes();
    // A damaged record, then 100 more seconds starting at T0 + 201000, without their header.
    b.raw(single(60001, 126992));
    DatBuilder rest = tenMinutes(T0 + 201000, 100);
    b.raw(rest.bytes().mid(14));
    if (withEnd)
        b.endRecord(12345, 5, DatBuilder::fatTime(2020, 6, 1, 11, 55, 12));
    ReaderProbe r;
    QCOMPARE(r.open(writeFile(m_dir, "damaged-middle.DAT", b.bytes())), 0);
    // At open only a missing end record marks the file; the damage in the middle is not met yet.
    QCOMPARE(r.needsRepair, !withEnd);
    QVERIFY(r.GetStartRecordGmtDateTime().isValid());
    if (withEnd) {
        // The damage shows when the file is read; the end record stays as it was.
        QVERIFY(!r.readAll().isEmpty());
        QVERIFY(r.needsRepair);
        QCOMPARE(r.LastRecordTimeGmt(), QString("2020-06-01 11:55:12"));
    } else {
        // Rebuilt from the time messages before the damage.
        QCOMPARE(r.LastRecordTimeGmt(), QString("2020-06-01 11:53:28"));
    }
    const QByteArray copy = r.copy();
    // The copy stops at the damage: the prefix plus a 14-byte end record, with the later records
    // and any old end record left out.
    QCOMPARE(copy.size(), prefix.size() + 14);
    QCOMPARE(copy.left(prefix.size()), prefix);
    QCOMPARE(serviceKind(bytesOf(copy) + prefix.size()), 'E');

    ReaderProbe fresh;
    QCOMPARE(fresh.open(writeFile(m_dir, "repaired.DAT", copy)), 0);
    // The copy reads through to its end record unmarked.
    QVERIFY(!fresh.needsRepair);
    QCOMPARE(fresh.LastRecordTimeGmt(), r.LastRecordTimeGmt());
    QCOMPARE(fresh.Duration(), r.Duration());
    QCOMPARE(fresh.GetStartRecordGmtDateTime(), r.GetStartRecordGmtDateTime());
    const QList<QByteArray> records = fresh.readAll();
    QCOMPARE(serviceKind(bytesOf(records.last())), 'E');
    QVERIFY(!fresh.needsRepair);
}

void TestLogReader::realSusteranna()
{
    // One single frame of PGN 66304 is skippable; the record right behind it
    // comes at the same time, so it is passed over and the file is marked.
    PLIX_REQUIRE_SHARED(path, "data/susteranna.DAT");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    ReaderProbe r;
    QCOMPARE(r.open(path), 0);
    // The file opens unmarked; the skip is met only while the copy is made.
    QVERIFY(!r.needsRepair);
    QCOMPARE(r.LastRecordTimeGmt(), QString("2016-04-09 16:41:40"));
    QCOMPARE(r.Duration(), QString("< 1 min"));
    r.DirtyHack();
    const QByteArray copy = r.copy();
    QVERIFY(r.needsRepair);
    constexpr int SkippedAt = 1988;
    QCOMPARE(getPGN(recordId(bytesOf(original) + SkippedAt)), 66304u);
    QCOMPARE(copy.left(SkippedAt), original.left(SkippedAt));
    // Between the skipped record and the end record, the copy holds the rest of the original moved
    // back by 14 bytes.
    QCOMPARE(copy.mid(SkippedAt, original.size() - 14 - SkippedAt - 14),
             original.mid(SkippedAt + 14, original.size() - 14 - SkippedAt - 14));
    // One record shorter: the 14 skipped bytes are gone, and the end record is replaced by one of
    // the same size.
    QCOMPARE(copy.size(), original.size() - 14);
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_logreader.moc"
