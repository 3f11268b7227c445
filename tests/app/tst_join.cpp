// The join mode run in-process: its output, its four messages and exit codes.

#include "filesizelimit.h"
#include "hardlink.h"
#include "join.h"
#include "joinfiles.h"
#include "logreader.h"
#include "readfault.h"
#include "shareddata.h"
#include "tools.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace joinfiles;

namespace {
const qint64 T0 = utcMs(2020, 6, 1, 10, 0, 8);

struct Shown {
    QStringList texts;
    MessageFn sink()
    {
        return [this](const QString &text) { texts << text; };
    }
};


// Minute gaps only: `gaps` gap records of `minutes` each, then one record.
QByteArray longRecording(int gaps, int minutes)
{
    DatBuilder b;
    b.signature(0);
    uint16_t counter = 0;
    for (int i = 0; i < gaps; ++i) {
        const uint16_t next = uint16_t((counter + minutes) % 14400);
        b.minuteGap(0, next, counter);
        counter = next;
    }
    b.frame(0, DatBuilder::canId(130306), QByteArray());
    b.endRecord(0, 1, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0));
    return b.bytes();
}

// `records` messages, one a second, with a minute gap of zero minutes (the
// mark of a recording to repair) before message `cutAt`; none when negative.
DatBuilder cutRecording(qint64 startMs, int records, int cutAt)
{
    DatBuilder b;
    b.start(startMs);
    for (int i = 0; i < records; ++i) {
        if (i == cutAt)
            b.minuteGap(uint16_t(b.clockMs() % 60000), 7, 7);
        b.advance(1000).message(130306, QByteArray("\x01\x10\x00\x20\x30\xFA", 6));
    }
    if (cutAt == records)
        b.minuteGap(uint16_t(b.clockMs() % 60000), 7, 7);
    return b.finish();
}

const QString InputsCut = "Output file is saved, but some input files are cut at a zero minute gap or at damaged "
                          "data, as their repaired copies would be; what follows is left out:\r\n\r\n";
} // namespace

class TestJoin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoRecordings();
    void inputTwice();
    void outputExists_data();
    void outputExists();
    void danglingLink();
    void cannotCreate();
    void badInput_data();
    void badInput();
    void writeFails_data();
    void writeFails();
    void inputsCut_data();
    void inputsCut();
    void inputCutBeforeDamage_data();
    void inputCutBeforeDamage();
    void readError_data();
    void readError();
    void duration_data();
    void duration();
    void realRecordings();

private:
    QString save(const QByteArray &bytes, const QString &name);
    QString outPath(const QString &name) { return m_dir.filePath(name); }
    // What a join to `out` left in the folder under another name.
    QStringList leftBeside(const QString &out)
    {
        const QString name = QFileInfo(out).fileName();
        QStringList left = QDir(m_dir.path()).entryList({"*" + name + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
        left.removeAll(name);
        return left;
    }
    QTemporaryDir m_dir;
};

void TestJoin::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestJoin::save(const QByteArray &bytes, const QString &name)
{
    return saveFile(m_dir, name, bytes);
}

void TestJoin::twoRecordings()
{
    // 10 and 20 minutes, the second ending two hours east of UTC: the end
    // record has 30 minutes, the second's end in UTC and its last record time.
    const DatBuilder a = recording(T0, 10);
    const DatBuilder b = recording(T0 + 3600000, 20, 8);
    const QString out = outPath("two.DAT");
    Shown shown;
    QCOMPARE(joinRecordings({save(a.bytes(), "a10.DAT"), save(b.bytes(), "b20.DAT")}, out, shown.sink()), 0);
    QCOMPARE(shown.texts, QStringList());
    const QByteArray joined = readFile(out);
    QCOMPARE(joined, expectedJoin({a.bytes(), b.bytes()}, 30, endFatOf(b)));
    QCOMPARE(joined.size(), a.size() + b.size() - 2 * 14);

    // A fresh reader takes the joined file as a complete recording.
    LogReader r(0);
    r.SetNewFile(out);
    QCOMPARE(r.ValidateHeader(), 0);
    QVERIFY(!r.needsRepair);
    QCOMPARE(r.Duration(), QString("30"));
    QCOMPARE(r.LastRecordTimeGmt(), QDateTime::fromMSecsSinceEpoch(b.clockMs(), Qt::UTC)
                                        .toString("yyyy-MM-dd HH:mm:ss"));
}

void TestJoin::inputTwice()
{
    const DatBuilder a = recording(T0, 2);
    const QString in = save(a.bytes(), "twice.DAT");
    const QString out = outPath("twice-out.DAT");
    Shown shown;
    QCOMPARE(joinRecordings({in, in}, out, shown.sink()), 0);
    QCOMPARE(readFile(out), expectedJoin({a.bytes(), a.bytes()}, 4, endFatOf(a)));
}

void TestJoin::outputExists_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("file") << "file";
    QTest::newRow("folder") << "folder";
    QTest::newRow("another name of an input") << "hard link";
}

void TestJoin::outputExists()
{
    QFETCH(QString, what);
    const QByteArray input = recording(T0, 1).bytes();
    const QString in = save(input, "exists-in.DAT");
    const QString out = outPath("exists-" + what);
    if (what == "folder")
        QVERIFY(QDir().mkpath(out));
    else if (what == "hard link")
        QVERIFY(hardLink(in, out));
    else
        QVERIFY(!save("keep me", "exists-file").isEmpty());
    Shown shown;
    QCOMPARE(joinRecordings({in, in}, out, shown.sink()), 1);
    QCOMPARE(shown.texts, QStringList{"Output file is already exists:\r\n" + out});
    if (what == "folder")
        QVERIFY(QDir(out).isEmpty());
    else
        QCOMPARE(readFile(out), what == "file" ? QByteArray("keep me") : input);
    QCOMPARE(readFile(in), input);
}

void TestJoin::danglingLink()
{
    // A link to nowhere is not followed: its target is never created.
    const QString in = save(recording(T0, 1).bytes(), "link-in.DAT");
    const QString target = outPath("link-target.DAT");
    const QString out = outPath("link.DAT");
    QVERIFY(QFile::link(target, out));
    Shown shown;
    QCOMPARE(joinRecordings({in, in}, out, shown.sink()), 1);
    QCOMPARE(shown.texts, QStringList{"Unable to create output file:\r\n" + out});
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(out).isSymLink());
}

void TestJoin::cannotCreate()
{
    const QString in = save(recording(T0, 1).bytes(), "create-in.DAT");
    const QString out = outPath("no-such-folder/out.DAT");
    Shown shown;
    QCOMPARE(joinRecordings({in, in}, out, shown.sink()), 1);
    QCOMPARE(shown.texts, QStringList{"Unable to create output file:\r\n" + out});
    QVERIFY(!QFileInfo::exists(out));
}

void TestJoin::badInput_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<int>("position"); // of the bad input
    QTest::addColumn<int>("inputs");

    DatBuilder v5;
    v5.raw(QByteArray(8, '\0') + "PLIX v05" + QByteArray(32, '\x11'));
    DatBuilder signature;
    signature.signature(0, "PLIX v03").frame(10, DatBuilder::canId(130306), QByteArray()).endRecord(
        10, 0, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0));
    QTest::newRow("version 5, second of two") << v5.bytes() << 1 << 2;
    QTest::newRow("bad signature, second of three") << signature.bytes() << 1 << 3;
    QTest::newRow("too small, third of three") << QByteArray(27, '\0') << 2 << 3;
    QTest::newRow("missing, first of two") << QByteArray() << 0 << 2;
}

void TestJoin::badInput()
{
    // The output keeps the inputs before the bad one, without an end record.
    QFETCH(QByteArray, bad);
    QFETCH(int, position);
    QFETCH(int, inputs);
    const DatBuilder good = recording(T0, 3);
    const QString goodPath = save(good.bytes(), "good.DAT");
    const QString badPath = bad.isNull() ? outPath("missing.DAT") : save(bad, "bad.DAT");
    QStringList paths;
    for (int i = 0; i < inputs; ++i)
        paths << (i == position ? badPath : goodPath);
    const QString out = outPath(QString("bad-%1-%2.DAT").arg(position).arg(inputs));
    Shown shown;
    QCOMPARE(joinRecordings(paths, out, shown.sink()), 1);
    QCOMPARE(shown.texts, QStringList{"File is corrupted:\r\n" + badPath});
    // Nothing at the output path, nothing half-written beside it, and a
    // second try is not refused.
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(leftBeside(out), QStringList());
    Shown again;
    QCOMPARE(joinRecordings({goodPath, goodPath}, out, again.sink()), 0);
    QCOMPARE(again.texts, QStringList());
    QCOMPARE(readFile(out), expectedJoin({good.bytes(), good.bytes()}, 6, endFatOf(good)));
}

void TestJoin::writeFails_data()
{
    QTest::addColumn<int>("minutes"); // of each input
    QTest::addColumn<int>("limit");   // bytes the output may have
    // Large inputs fail while records are written; small ones only when the
    // output is flushed at the end.
    QTest::newRow("while writing") << 60 << 1000;
    QTest::newRow("at the end") << 1 << 100;
}

void TestJoin::writeFails()
{
    QFETCH(int, minutes);
    QFETCH(int, limit);
    const DatBuilder a = recording(T0, minutes);
    const QString in = save(a.bytes(), QString("limit-%1.DAT").arg(minutes));
    const QString out = outPath(QString("limited-%1-%2.DAT").arg(minutes).arg(limit));
    Shown shown;
    int code;
    {
        FileSizeLimit cap{rlim_t(limit)};
        QVERIFY(cap.active());
        code = joinRecordings({in, in}, out, shown.sink());
    }
    QCOMPARE(code, 1);
    QCOMPARE(shown.texts, QStringList{"Unable to write output file:\r\n" + out});
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(leftBeside(out), QStringList());
}

void TestJoin::inputsCut_data()
{
    QTest::addColumn<QList<int>>("cutAt");  // per input, of 100 messages; -1 none
    QTest::addColumn<int>("exitCode");
    QTest::newRow("first of two") << QList<int>{11, -1} << 2;
    QTest::newRow("both") << QList<int>{11, 40} << 2;
    QTest::newRow("last of two") << QList<int>{-1, 99} << 2;
    QTest::newRow("nothing after the gap") << QList<int>{100, -1} << 0;
}

void TestJoin::inputsCut()
{
    // Each input is copied up to its gap, as its repaired copy would be, and
    // the message names it with the records left out.
    QFETCH(QList<int>, cutAt);
    QFETCH(int, exitCode);
    QStringList paths;
    QList<QByteArray> copied;  // the messages of each input that are joined
    QStringList lines;
    for (int i = 0; i < cutAt.size(); ++i) {
        const DatBuilder b = cutRecording(T0 + i * 3600000, 100, cutAt[i]);
        paths << save(b.bytes(), QString("cut-%1-%2.DAT").arg(cutAt[i]).arg(i));
        const QList<QByteArray> records = splitRecords(b.bytes());
        const int kept = cutAt[i] < 0 ? 100 : cutAt[i];
        copied << records.mid(1, kept).join();
        if (cutAt[i] >= 0 && kept < 100)
            lines << QString("%1 (%2 record(s) left out)").arg(paths.last()).arg(100 - kept);
    }
    const QString out = outPath(QString("cut-%1-%2.DAT").arg(cutAt[0]).arg(cutAt[1]));
    Shown shown;
    QCOMPARE(joinRecordings(paths, out, shown.sink()), exitCode);
    QCOMPARE(shown.texts, lines.isEmpty() ? QStringList() : QStringList{InputsCut + lines.join("\r\n")});
    const QByteArray joined = readFile(out);
    QCOMPARE(joined.mid(14, joined.size() - 28), copied.join());
    // A complete recording of what was copied.
    LogReader r(0);
    r.SetNewFile(out);
    QCOMPARE(r.ValidateHeader(), 0);
    QVERIFY(!r.needsRepair);
}

void TestJoin::inputCutBeforeDamage_data()
{
    // Twenty records, then where the join stops: a zero gap and records, or
    // damage (bytes that do not read as records) straight away.
    QTest::addColumn<bool>("gap");
    QTest::addColumn<int>("records");   // messages after the gap before the damage
    QTest::addColumn<bool>("endAfter"); // an end record after those messages
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<int>("after");     // messages after the damage
    QTest::addColumn<bool>("endRecord");
    QTest::addColumn<QString>("leftOut");
    const QByteArray stray(1, '\x55');
    QTest::newRow("a stray byte right after the gap")
        << true << 0 << false << stray << 50 << true << "701 byte(s) left out";
    QTest::newRow("records, then a stray byte")
        << true << 10 << false << stray << 40 << true << "10 record(s) and 561 byte(s) left out";
    QTest::newRow("records, then a tail cut short")
        << true << 5 << false << QByteArray(7, '\x01') << 0 << false << "5 record(s) and 7 byte(s) left out";
    QTest::newRow("records, an end record, then bytes")
        << true << 5 << true << QByteArray(20, '\x01') << 0 << true << "5 record(s) and 20 byte(s) left out";
    QTest::newRow("records, an end record, then records")
        << true << 5 << true << QByteArray() << 3 << true << "5 record(s) and 42 byte(s) left out";
    QTest::newRow("no gap: three stray bytes, three records")
        << false << 0 << false << QByteArray(3, '\x55') << 3 << true << "45 byte(s) left out";
    QTest::newRow("no gap: a tail cut short")
        << false << 0 << false << QByteArray(7, '\x01') << 0 << false << "7 byte(s) left out";
}

void TestJoin::inputCutBeforeDamage()
{
    // Whatever follows the cut is left out, also where it does not read as
    // records: the join says so and ends with exit code 2.
    QFETCH(bool, gap);
    QFETCH(int, records);
    QFETCH(bool, endAfter);
    QFETCH(QByteArray, damage);
    QFETCH(int, after);
    QFETCH(bool, endRecord);
    QFETCH(QString, leftOut);
    const QByteArray wind("\x01\x10\x00\x20\x30\xFA", 6);
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < 20; ++i)
        b.advance(1000).message(130306, wind);
    const QByteArray kept = b.bytes().mid(14);
    if (gap)
        b.minuteGap(uint16_t(b.clockMs() % 60000), 7, 7);
    for (int i = 0; i < records; ++i)
        b.advance(1000).message(130306, wind);
    if (endAfter)
        b.endRecord(uint16_t(b.clockMs() % 60000), 1, DatBuilder::fatTime(2021, 7, 1, 12, 0, 0));
    b.raw(damage);
    for (int i = 0; i < after; ++i)
        b.advance(1000).message(130306, wind);
    if (endRecord)
        b.finish();
    const QString in = save(b.bytes(), QString("damaged-%1.DAT").arg(QTest::currentDataTag()));
    const QString other = save(cutRecording(T0 + 3600000, 10, -1).bytes(), "whole.DAT");
    const QString out = outPath(QString("joined-damaged-%1.DAT").arg(QTest::currentDataTag()));
    Shown shown;
    QCOMPARE(joinRecordings({in, other}, out, shown.sink()), 2);
    QCOMPARE(shown.texts, QStringList{InputsCut + in + " (" + leftOut + ")"});
    // The first input up to its cut, then the second whole.
    const QByteArray joined = readFile(out);
    QCOMPARE(joined.mid(14, kept.size()), kept);
    QCOMPARE(joined.mid(14 + kept.size(), 14 * 10), splitRecords(readFile(other)).mid(1, 10).join());
}

void TestJoin::readError_data()
{
    // A card that cannot be read is no shorter recording.
    QTest::addColumn<int>("at");        // the bad sector of the unreadable input
    QTest::addColumn<int>("position");  // of the two inputs
    QTest::newRow("at the header, the first") << 0 << 0;
    QTest::newRow("in the header check's block, the first") << 100000 << 0;
    QTest::newRow("in the middle, the first") << 800000 << 0;
    QTest::newRow("in the middle, the second") << 800000 << 1;
}

void TestJoin::readError()
{
    QFETCH(int, at);
    QFETCH(int, position);
    const QString unreadable = readfault::childFile();
    if (unreadable.isEmpty()) {
        const QString in = save(readfault::largeRecording(T0).bytes(), "unreadable.DAT");
        readfault::BadSector bad;
        bad.at = at;
        QVERIFY(readfault::runTestInChild(in, bad));
        return;
    }
    // In the child, where the reads of that input fail.
    const QString whole = save(recording(T0 + 3600000, 2).bytes(), "readable.DAT");
    QStringList inputs{whole};
    inputs.insert(position, unreadable);
    const QString out = outPath("read-error.DAT");
    Shown shown;
    QCOMPARE(joinRecordings(inputs, out, shown.sink()), 1);
    QCOMPARE(shown.texts, QStringList{"File read error:\r\n" + unreadable});
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(leftBeside(out), QStringList());
}

void TestJoin::duration_data()
{
    QTest::addColumn<int>("gaps");    // per input, of 13334 minutes each
    QTest::addColumn<int>("minutes"); // in the joined end record
    // More milliseconds than a signed 32-bit sum holds.
    QTest::newRow("two of 26668 minutes") << 2 << 53336;
    // More than 65535 minutes, and more milliseconds than 32 bits hold: the top.
    QTest::newRow("two of 40002 minutes") << 3 << 65535;
}

void TestJoin::duration()
{
    QFETCH(int, gaps);
    QFETCH(int, minutes);
    const QString in = save(longRecording(gaps, 13334), QString("long-%1.DAT").arg(gaps));
    const QString out = outPath(QString("long-out-%1.DAT").arg(gaps));
    Shown shown;
    QCOMPARE(joinRecordings({in, in}, out, shown.sink()), 0);
    const QByteArray joined = readFile(out);
    QCOMPARE(int(plix::le16(bytesOf(joined.right(14)) + EndRecord::DurationOffset)), minutes);
}

void TestJoin::realRecordings()
{
    // Every data record of both recordings, in order, and nothing else.
    PLIX_REQUIRE_SHARED(first, "data/susteranna.DAT");
    PLIX_REQUIRE_SHARED(second, "data/dirona.DAT");
    const QString out = outPath("real.DAT");
    Shown shown;
    QCOMPARE(joinRecordings({first, second}, out, shown.sink()), 0);
    QCOMPARE(shown.texts, QStringList());
    const QByteArray a = readFile(first);
    const QByteArray b = readFile(second);
    const QList<QByteArray> joined = splitRecords(readFile(out));
    const QList<QByteArray> expected = bodyRecords(a) + bodyRecords(b);
    QCOMPARE(joined.size(), expected.size() + 2);
    QCOMPARE(joined.first(), a.left(14));
    QVERIFY(joined.mid(1, expected.size()) == expected);
    const QByteArray end = joined.last();
    QCOMPARE(serviceKind(bytesOf(end)), 'E');
    QCOMPARE(end.mid(9, 4), b.right(14).mid(9, 4)); // the second's end, already UTC
    QCOMPARE(int(end.at(13)), 0);
    QCOMPARE(recordTime(bytesOf(end)), recordTime(bytesOf(expected.last())));

    // Read back through the reader: a complete recording of both.
    LogReader r(0);
    r.SetNewFile(out);
    QCOMPARE(r.ValidateHeader(), 0);
    QVERIFY(!r.needsRepair);
    const int expectedMessages = int(std::count_if(expected.begin(), expected.end(), [](const QByteArray &rec) {
        return !(isServiceRecord(bytesOf(rec)) && serviceKind(bytesOf(rec)) == ServiceRecord::KindMinuteGap);
    }));
    int messages = 0;
    for (r.GetFirstData(nullptr, nullptr, nullptr, nullptr); !r.DataEnded();
         r.GetNextData(nullptr, nullptr, nullptr, nullptr))
        ++messages;
    QCOMPARE(messages, expectedMessages);
    QVERIFY(!r.needsRepair);
}

QTEST_GUILESS_MAIN(TestJoin)
#include "tst_join.moc"
