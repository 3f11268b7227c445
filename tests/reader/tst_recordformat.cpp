/*
 * Exercises the record-level helpers of the log format. These split a CAN id into PGN, source,
 * destination and priority, and check the fast-packet PGN table and record sizes. They also cover
 * the three-way record check and FAT date-time checking and packing. Small records are assembled
 * by recordBytes; larger ones come from DatBuilder or from shared sample recordings, which are
 * walked with messageSize and validateMessage as a reader would. AnyPgnGuard switches the
 * process-wide doAnypgn flag for one scope and restores it, so no row leaks the setting into the
 * next.
 */
#include "bytes.h"
#include "datbuilder.h"
#include "recordformat.h"
#include "shareddata.h"

#include <QFile>
#include <QtTest>

#include <vector>

namespace {

// Builds a raw record: 16-bit time, then 32-bit id, then the payload unchanged. Whether the length
// fits the id is left to the caller.
QByteArray recordBytes(uint16_t time, uint32_t id, const QByteArray &rest)
{
    QByteArray b;
    DatBuilder::put16(b, time);
    DatBuilder::put32(b, id);
    return b + rest;
}

// Restores the process-wide flag whatever a test does with it.
struct AnyPgnGuard {
    // Saves the current flag before overwriting it, so nested guards restore in reverse order.
    explicit AnyPgnGuard(bool on) : saved(doAnypgn) { doAnypgn = on; }
    ~AnyPgnGuard() { doAnypgn = saved; }
    bool saved;
};

} // namespace

class TestRecordFormat : public QObject
{
    Q_OBJECT
private slots:
    void getPgn_data();
    void getPgn();
    void getPgnNullPointers();
    void fastTable();
    void messageSize_data();
    void messageSize();
    void validate_data();
    void validate();
    void validateNeverReadsPastBytesRead();
    void fatTime_data();
    void fatTime();
    void fatTimePacking_data();
    void fatTimePacking();
    void realRecordings_data();
    void realRecordings();
    void builtRecording();
};

void TestRecordFormat::getPgn_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<uint>("pgn");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("priority");

    // priority 3, PF 239 (PDU1): PS is the destination, not part of the PGN
    QTest::newRow("pdu1 pf239") << uint(0x0CEF2A05) << 61184u << 0x05 << 0x2A << 3;
    // PF 240 (PDU2): PS joins the PGN, destination broadcast
    QTest::newRow("pdu2 pf240") << uint(0x0CF02A05) << 61482u << 0x05 << 0xFF << 3;
    // For 0x09F80123, the priority is 0x09 >> 2 = 2 and the data page bit is set. With PF 0xF8 and
    // PS 0x01 that gives 0x1F801 = 129025, from source 0x23.
    QTest::newRow("129025 data page") << uint(0x09F80123) << 129025u << 0x23 << 0xFF << 2;
    // 0x0B differs from 0x09 only in bit 25, which the decoder drops, so the PGN stays 129025.
    QTest::newRow("extended data page ignored") << uint(0x0BF80123) << 129025u << 0x23 << 0xFF << 2;
    QTest::newRow("iso request addressed") << uint(0x18EA1700) << 59904u << 0x00 << 0x17 << 6;
    // 0xFD >> 2 is 0x3F. Only its low three bits, 7, form the priority; bits 29 to 31 are
    // discarded.
    QTest::newRow("priority 7 bits 29-31 unused") << uint(0xFDF80123) << 129025u << 0x23 << 0xFF << 7;
    // The all-ones service id comes back unchanged, with source and destination 0xFF and priority
    // 0.
    QTest::newRow("service record") << uint(0xFFFFFFFF) << 0xFFFFFFFFu << 0xFF << 0xFF << 0;
}

void TestRecordFormat::getPgn()
{
    QFETCH(uint, id);
    // prio starts at 0xEE, so a decoder that never wrote it would fail the priority column.
    uint8_t src = 0, dst = 0, prio = 0xEE;
    QTEST(uint(getPGN(id, &src, &dst, &prio)), "pgn");
    QTEST(int(src), "source");
    QTEST(int(dst), "destination");
    QTEST(int(prio), "priority");
}

void TestRecordFormat::getPgnNullPointers()
{
    // The outputs are optional: with none given, or some null, only the PGN and the supplied
    // fields are produced.
    QCOMPARE(getPGN(0x09F80123), 129025u);
    uint8_t dst = 0;
    QCOMPARE(getPGN(0x0CEF2A05, nullptr, &dst, nullptr), 61184u);
    QCOMPARE(int(dst), 0x2A);
}

void TestRecordFormat::fastTable()
{
    // Exactly the 94 table entries are fast, in every data page.
    std::vector<uint32_t> fast;
    // 0x40000 spans both the data page bit and the extended data page bit, so a lookup that
    // ignored neither would show extra hits.
    for (uint32_t pgn = 0; pgn < 0x40000; ++pgn)
        if (isFastPGN(pgn))
            fast.push_back(pgn);
    QCOMPARE(int(fast.size()), 94);
    QCOMPARE(fast.front(), 65240u);
    QCOMPARE(fast.back(), 130816u);
    for (uint32_t pgn : {126208u, 126720u, 129029u, 129038u, 129809u, 129810u, 130577u})
        QVERIFY2(isFastPGN(pgn), qPrintable(QString::number(pgn)));
    for (uint32_t pgn : {0u, 59904u, 126992u, 129025u, 129026u, 129028u, 129030u, 130306u, 130817u, 0xFFFFFFFFu})
        QVERIFY2(!isFastPGN(pgn), qPrintable(QString::number(pgn)));
}

void TestRecordFormat::messageSize_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("size");
    // Single frame: 2 bytes of time + 4 of id + 8 of data = 14.
    QTest::newRow("single frame") << recordBytes(0, DatBuilder::canId(129025), QByteArray(8, 0)) << 14;
    // An ISO request carries 3 data bytes: 6 + 3 = 9.
    QTest::newRow("iso request") << recordBytes(0, DatBuilder::canId(59904, 1, 6, 0x17), QByteArray(3, 0)) << 9;
    // For a fast PGN, the second payload byte is the length and the size is 6 + 2 + length. So 0
    // gives 8, 0x2B = 43 gives 51, and 255 gives 263.
    QTest::newRow("fast length 0") << recordBytes(0, DatBuilder::canId(129029), QByteArray(2, 0)) << 8;
    QTest::newRow("fast length 43") << recordBytes(0, DatBuilder::canId(129029), QByteArray("\x20\x2B", 2)) << 51;
    QTest::newRow("fast length 255") << recordBytes(0, DatBuilder::canId(130816), QByteArray("\x00\xFF", 2)) << 263;
    // A service record is 14 bytes whatever its kind byte.
    QTest::newRow("service") << recordBytes(0, 0xFFFFFFFF, QByteArray("E\xFF", 2)) << 14;
}

void TestRecordFormat::messageSize()
{
    QFETCH(QByteArray, record);
    QTEST(::messageSize(reinterpret_cast<const unsigned char *>(record.constData())), "size");
}

void TestRecordFormat::validate_data()
{
    // Expected results: 0 for a usable record, 1 for one a reader may step over, 2 for damage.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("anyPgn");
    QTest::addColumn<int>("result");

    const QByteArray eight(8, 0);
    const auto single = [&](uint16_t time, uint32_t pgn) { return recordBytes(time, DatBuilder::canId(pgn), eight); };
    const auto service = [](char kind) { return recordBytes(100, 0xFFFFFFFF, QByteArray(1, kind) + QByteArray(7, 0)); };

    // The time field counts milliseconds within a minute, so 60000 is the last accepted value.
    // 60001 means damage, even for a service record.
    QTest::newRow("time 60000 valid") << single(60000, 129025) << 14 << false << 0;
    QTest::newRow("time 60001 damaged") << single(60001, 129025) << 14 << false << 2;
    QTest::newRow("time 60001 service damaged") << recordBytes(60001, 0xFFFFFFFF, "E" + QByteArray(7, 0)) << 14 << false
                                                << 2;
    // Fewer bytes than a data record needs is damage: 8 of 14, or 0 with an empty buffer.
    QTest::newRow("8 bytes read damaged") << single(0, 129025) << 8 << false << 2;
    QTest::newRow("0 bytes read damaged") << QByteArray() << 0 << false << 2;
    QTest::newRow("iso request 9 bytes") << recordBytes(0, DatBuilder::canId(59904, 1, 6, 0), QByteArray(3, 0)) << 9
                                         << false << 0;
    QTest::newRow("fast length 0, 8 bytes") << recordBytes(0, DatBuilder::canId(129029), QByteArray(2, 0)) << 8 << false
                                            << 2;
    QTest::newRow("fast length 0, 9 bytes") << recordBytes(0, DatBuilder::canId(129029), QByteArray(3, 0)) << 9 << false
                                            << 0;
    const QByteArray fast43 = recordBytes(0, DatBuilder::canId(129029), QByteArray("\x20\x2B", 2) + QByteArray(43, 0));
    QTest::newRow("fast complete") << fast43 << 51 << false << 0;
    // Length 43 needs 51 bytes; one fewer is damage.
    QTest::newRow("fast one short") << fast43 << 50 << false << 2;
    QTest::newRow("service E") << service('E') << 14 << false << 0;
    // A short service record is skippable rather than damaged, unlike a short data record.
    QTest::newRow("service E short") << service('E') << 13 << false << 1;
    QTest::newRow("service T short") << service('T') << 9 << false << 1;
    QTest::newRow("service Y") << service('Y') << 14 << false << 0;
    // An unknown service kind is skippable, and anypgn does not change that.
    QTest::newRow("service X") << service('X') << 14 << false << 1;
    QTest::newRow("single frame short") << single(0, 129025) << 13 << false << 2;
    // anypgn only widens the accepted PGNs; it never excuses a truncated record.
    QTest::newRow("single short anypgn") << single(0, 129025) << 13 << true << 2;
    // Without anypgn, the boundary rows show PGNs 59392 to 65440 and from 126208 up are accepted,
    // while 59391, 65441 and 126207 are skippable.
    QTest::newRow("pgn 59391 skipped") << single(0, 59391) << 14 << false << 1;
    QTest::newRow("pgn 59392 accepted") << single(0, 59392) << 14 << false << 0;
    QTest::newRow("pgn 65440 accepted") << single(0, 65440) << 14 << false << 0;
    QTest::newRow("pgn 65441 skipped") << single(0, 65441) << 14 << false << 1;
    QTest::newRow("pgn 126207 skipped") << single(0, 126207) << 14 << false << 1;
    // 126208 is fast, so the single-frame record is cut to its 6-byte header and given a length
    // byte of 6: 6 + 2 + 6 = 14 bytes.
    QTest::newRow("pgn 126208 fast accepted") << single(0, 126208).left(6) + QByteArray("\x00\x06", 2)
                                                     + QByteArray(6, 0)
                                              << 14 << false << 0;
    QTest::newRow("pgn 126992 accepted") << single(0, 126992) << 14 << false << 0;
    QTest::newRow("pgn 0 skipped") << single(0, 0) << 14 << false << 1;
    QTest::newRow("anypgn 0") << single(0, 0) << 14 << true << 0;
    QTest::newRow("anypgn 65441") << single(0, 65441) << 14 << true << 0;
    QTest::newRow("anypgn 126207") << single(0, 126207) << 14 << true << 0;
    QTest::newRow("anypgn service X") << service('X') << 14 << true << 1;
}

void TestRecordFormat::validate()
{
    QFETCH(QByteArray, record);
    QFETCH(int, bytesRead);
    QFETCH(bool, anyPgn);
    AnyPgnGuard guard(anyPgn);
    QTEST(validateMessage(bytesRead, reinterpret_cast<const unsigned char *>(record.constData())), "result");
}

void TestRecordFormat::validateNeverReadsPastBytesRead()
{
    // Every prefix of every kind of record, in an exactly sized heap buffer:
    // AddressSanitizer reports any read past it.
    const QList<QByteArray> records = {
        recordBytes(0, DatBuilder::canId(129025), QByteArray(8, 0)),
        recordBytes(0, DatBuilder::canId(129029), QByteArray("\x00\xFF", 2) + QByteArray(255, 0)),
        recordBytes(0, DatBuilder::canId(59904, 1, 6, 0), QByteArray(3, 0)),
        recordBytes(0, 0xFFFFFFFF, "T" + QByteArray(7, 0)),
    };
    for (const QByteArray &r : records) {
        for (int n = 0; n <= r.size(); ++n) {
            // Each prefix is copied into a vector of exactly n bytes, so any read beyond n leaves
            // the allocation. n = 0 passes an empty buffer.
            std::vector<unsigned char> exact(r.begin(), r.begin() + n);
            const int v = validateMessage(n, exact.data());
            // Besides not overrunning, every prefix must still map to one of the three results.
            QVERIFY(v >= 0 && v <= 2);
        }
    }
}

void TestRecordFormat::fatTime_data()
{
    QTest::addColumn<uint>("fat");
    QTest::addColumn<bool>("invalid");
    // All zero means month 0 and day 0, so it is invalid.
    QTest::newRow("zero") << 0u << true;
    QTest::newRow("2015-01-01 00:00:00") << DatBuilder::fatTime(2015, 1, 1, 0, 0, 0) << false;
    QTest::newRow("2020-06-01 12:00:58") << DatBuilder::fatTime(2020, 6, 1, 12, 0, 58) << false;
    // The year is not checked; 2107 is the top of the 7-bit FAT year field counted from 1980.
    QTest::newRow("year not tested") << DatBuilder::fatTime(2107, 12, 31, 23, 59, 58) << false;
    QTest::newRow("month 0") << DatBuilder::fatTime(2020, 0, 1, 0, 0, 0) << true;
    QTest::newRow("month 13") << DatBuilder::fatTime(2020, 13, 1, 0, 0, 0) << true;
    QTest::newRow("day 0") << DatBuilder::fatTime(2020, 1, 0, 0, 0, 0) << true;
    // Days are checked only against 1 to 31, not against the month.
    QTest::newRow("day 31 of february passes") << DatBuilder::fatTime(2020, 2, 31, 0, 0, 0) << false;
    QTest::newRow("hour 24") << DatBuilder::fatTime(2020, 1, 1, 24, 0, 0) << true;
    QTest::newRow("minute 60") << DatBuilder::fatTime(2020, 1, 1, 0, 60, 0) << true;
    // The low five bits hold seconds halved, so 30 would mean 60 seconds, which is rejected.
    QTest::newRow("seconds field 30") << (DatBuilder::fatTime(2020, 1, 1, 0, 0, 0) | 30u) << true;
}

void TestRecordFormat::fatTime()
{
    QFETCH(uint, fat);
    QTEST(isInvalidFATTime(fat), "invalid");
}

void TestRecordFormat::fatTimePacking_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("packed");
    // Only 1980 to 2107 fit the 7-bit year field counted from 1980.
    QTest::newRow("1979") << 1979 << false;
    QTest::newRow("1980") << 1980 << true;
    QTest::newRow("2107") << 2107 << true;
    QTest::newRow("2108") << 2108 << false;
}

void TestRecordFormat::fatTimePacking()
{
    QFETCH(int, year);
    QFETCH(bool, packed);
    DosFields f;
    f.year = year;
    f.month = 12;
    f.day = 31;
    f.hour = 23;
    f.minute = 59;
    f.second = 59; // halved, rounding down
    // A marker value: when packing fails, the output must be left untouched.
    uint32_t fat = 0xDEADBEEF;
    QCOMPARE(packFatTime(f, &fat), packed);
    if (packed) {
        QCOMPARE(fat, DatBuilder::fatTime(year, 12, 31, 23, 59, 58));
        // Unpacking gives the year back, and the even second 58, since the odd second is lost.
        const DosFields back = dosFields(fat);
        QCOMPARE(back.year, year);
        QCOMPARE(back.second, 58);
    } else {
        QCOMPARE(fat, 0xDEADBEEFu);
    }
}

void TestRecordFormat::realRecordings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("skippable");
    // susteranna holds one single frame of PGN 66304, outside the accepted
    // ranges: it is skippable unless "/anypgn" is given.
    QTest::newRow("susteranna") << "data/susteranna.DAT" << 1;
    QTest::newRow("dirona") << "data/dirona.DAT" << 0;
    QTest::newRow("dirona-noend") << "data/dirona-noend.DAT" << 0;
}

void TestRecordFormat::realRecordings()
{
    QFETCH(QString, name);
    QFETCH(int, skippable);
    PLIX_REQUIRE_SHARED(path, name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const auto *p = reinterpret_cast<const unsigned char *>(all.constData());
    const int size = all.size();
    QVERIFY(size >= 28);
    // Bytes 6 to 13 of the file carry the format signature text.
    QCOMPARE(QByteArray(all.constData() + 6, 8), QByteArray("PLIX v04"));
    const bool hasEnd = !name.contains("noend");

    // Record walking starts after the signature record.
    int pos = SignatureRecord::Size;
    int records = 0, skipped = 0;
    bool endSeen = false;
    while (pos < size) {
        // At most RecordReadSize bytes are offered, fewer near the end of the file, as a reader's
        // buffer would see them.
        const int avail = qMin(RecordReadSize, size - pos);
        {
            // With anypgn on, every record of a real recording must be valid; the inner scope ends
            // the override before the next call.
            AnyPgnGuard any(true);
            QCOMPARE(validateMessage(avail, p + pos), int(MessageValid));
        }
        // Without anypgn, this counts records outside the accepted PGN ranges.
        if (validateMessage(avail, p + pos) == MessageSkippable)
            ++skipped;
        // A service id with kind 'E' is the end record; the walk stops on it without counting it.
        if (plix::le32(p + pos + RecordIdOffset) == ServiceId && p[pos + ServiceRecord::KindOffset] == 'E') {
            endSeen = true;
            break;
        }
        pos += ::messageSize(p + pos);
        ++records;
    }
    QCOMPARE(endSeen, hasEnd);
    // With an end record, the walk stops exactly one service record before the file end. Without
    // one, the record sizes must add up to the whole file.
    QCOMPARE(pos, hasEnd ? size - ServiceRecordSize : size);
    QCOMPARE(skipped, skippable);
    QVERIFY(records > 9000);
}

void TestRecordFormat::builtRecording()
{
    // The test kit's clock writes files that walk like the recorder's own.
    const qint64 t0 = QDateTime(QDate(2020, 6, 1), QTime(11, 58, 59, 900), Qt::UTC).toMSecsSinceEpoch();
    DatBuilder b;
    // The first three messages land 50, 100 and 110 ms after t0, the second and third already in
    // minute 11:59.
    b.start(t0);
    b.advance(50).message(126992, DatBuilder::systemTime126992(b.clockMs()));
    b.advance(50).message(129029, DatBuilder::gnssPosition129029(b.clockMs(), 50.5, -1.25));
    b.advance(10).message(59904, QByteArray("\x14\xF0\x01", 3), 1, 6, 0);
    // Elapsed time reaches 90110 ms, which is 12:00:30.010, so a minute-gap record 'T' is written
    // before the position.
    b.advance(90000).message(129025, DatBuilder::position129025(50.5, -1.25)); // a minute gap first
    b.audioNoteNow(1, 2, 0x8005);
    b.advance(30000).finish();

    const auto *p = reinterpret_cast<const unsigned char *>(b.bytes().constData());
    QList<int> sizes;
    int pos = SignatureRecord::Size;
    while (pos < b.size()) {
        QCOMPARE(validateMessage(qMin(RecordReadSize, b.size() - pos), p + pos), int(MessageValid));
        sizes << ::messageSize(p + pos);
        pos += sizes.last();
    }
    QCOMPARE(pos, b.size());
    // In order, the sizes are: system time 14, GNSS position 51 (fast), ISO request 9, minute gap
    // 14, position 14, audio note 14, end record 14.
    QCOMPARE(sizes, QList<int>({14, 51, 9, 14, 14, 14, 14}));
    // Steps over the first 14 bytes and the three messages (14 + 51 + 9) to reach the gap record.
    const unsigned char *gap = p + 14 + 14 + 51 + 9;
    QCOMPARE(char(gap[ServiceRecord::KindOffset]), 'T');
    QCOMPARE(int(plix::le16(gap + MinuteGapRecord::CounterNowOffset)
                 - plix::le16(gap + MinuteGapRecord::CounterPrevOffset)),
             1); // 11:59 to 12:00
    // The record's time is milliseconds within the minute. t0 mod 60000 is 59900; plus 90110 gives
    // 150010, which leaves 30010.
    QCOMPARE(int(plix::le16(gap)), int((t0 + 90110) % 60000));
    // The end record is the final 14 bytes.
    const unsigned char *end = p + b.size() - 14;
    QCOMPARE(char(end[ServiceRecord::KindOffset]), 'E');
    QCOMPARE(int(plix::le16(end + EndRecord::DurationOffset)), 2);
    // The finish at +120110 ms is 12:01:00.010. The FAT time keeps 12:01:00, and the time field,
    // (t0 + 120110) mod 60000, is 10.
    QCOMPARE(plix::le32(end + EndRecord::FatTimeOffset), DatBuilder::fatTime(2020, 6, 1, 12, 1, 0));
    QCOMPARE(int(plix::le16(end)), int((t0 + 120110) % 60000));
}

QTEST_GUILESS_MAIN(TestRecordFormat)
#include "tst_recordformat.moc"
