// The raw-data outputs: how messages become CAN log records, LOG and
// OpenSkipper lines and device rows, and the repaired copies.
#include "commitobserver.h"
#include "converter.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "filesizelimit.h"
#include "foldertree.h"
#include "forkedchild.h"
#include "immutable.h"
#include "openfiles.h"
#include "repairflags.h"
#include "testfiles.h"
#include "writertest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uint32_t ServiceIdentifier = 0xFFFFFFFF;

QString rawNoData(const QString &output)
{
    return "No records was added to the output file. Output file contains no data and will be deleted:\r\n\r\n"
           + output;
}

// A recording whose start time is known: a system time message first.
DatBuilder timed(qint64 startMs)
{
    DatBuilder b;
    b.start(startMs).message(126992, DatBuilder::systemTime126992(startMs), 50);
    return b;
}

struct CanRecord {
    int minute;
    int lengthField;
    bool header;
    int ms;
    uint32_t id;
    QByteArray data;
};

QList<CanRecord> canRecords(const QByteArray &bytes)
{
    QList<CanRecord> out;
    for (int at = 0; at + 16 <= bytes.size(); at += 16) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
        const int word = p[0] | (p[1] << 8);
        out.append({word & 0x3FF, (word >> 11) & 7, bool(word & 0x4000), p[2] | (p[3] << 8),
                    uint32_t(p[4] | (p[5] << 8) | (p[6] << 16) | (uint32_t(p[7]) << 24)),
                    bytes.mid(at + 8, 8)});
        if (word & 0x8400)
            out.last().lengthField = -1;  // bits 10 and 15 must stay clear
    }
    return out;
}

QByteArray counting(int n, int from = 0)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(from + i));
    return b;
}

std::unique_ptr<ConverterProbe> makeConverter(int type, const QString &output, const QStringList &files,
                                              const QDateTime &from = QDateTime(), const QDateTime &to = QDateTime(),
                                              int columnSeparator = 1)
{
    return std::make_unique<ConverterProbe>(type, from, to, output, files, 1, 0, 1, QString(), columnSeparator);
}
} // namespace

class TestConverterRaw : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void canLogFraming_data();
    void canLogFraming();
    void canLogTimes();
    void canLogTwoFiles();
    void canLogBackwards();
    void canLogBackWithinFile();
    void lines_data();
    void lines();
    void fastPacketWithoutPayload();
    void range();
    void deviceList();
    void noMessages_data();
    void noMessages();
    void typeArgumentsIgnored();
    void writeFailure_data();
    void writeFailure();
    void stopRemovesOutput();
    void repairDamaged_data();
    void repairDamaged();
    void repairNothingDamaged();
    void fixdateUndamaged();
    void repairStopped();
    void repairOverInput();
    void repairedCopyNamesClash_data();
    void repairedCopyNamesClash();
    void repairNeverThroughLink_data();
    void repairNeverThroughLink();
    void repairWriteFailureKeepsOlderCopy();
    void copiesCommittedWithOutput_data();
    void copiesCommittedWithOutput();
    void repairThroughLinkedFolder();
    void killedWhileCopiesAreNamed();
    void repairedCopyName();
    void manyCopiesFewDescriptors();

private:
    QByteArray convert(int type, const QStringList &inputs, QStringList *errors = nullptr,
                       QString *result = nullptr);
    std::unique_ptr<QTemporaryDir> dir;
    QString output;
};

void TestConverterRaw::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    output = dir->filePath("out.raw");
    doRepair = false;
    doForce = false;
}

void TestConverterRaw::cleanup()
{
    doRepair = false;
    doForce = false;
}

QByteArray TestConverterRaw::convert(int type, const QStringList &inputs, QStringList *errors, QString *result)
{
    auto c = makeConverter(type, output, inputs);
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    if (errors)
        *errors = dialog.errors;
    else if (!dialog.errors.isEmpty())
        qWarning() << dialog.errors;
    if (result)
        *result = c->resultText;
    return readFile(output);
}

void TestConverterRaw::canLogFraming_data()
{
    QTest::addColumn<uint32_t>("pgn");
    QTest::addColumn<QByteArray>("payload");
    // Each record: length field and data bytes.
    QTest::addColumn<QList<int>>("lengthFields");
    QTest::addColumn<QList<QByteArray>>("frames");
    const QByteArray ff(8, '\xff');
    QTest::newRow("ISO Request") << 59904u << QByteArray("\x14\xF0\x01", 3) << QList<int>{2}
                                 << QList<QByteArray>{QByteArray("\x14\xF0\x01", 3) + ff.left(5)};
    QTest::newRow("single frame") << 127250u << counting(8, 1) << QList<int>{7} << QList<QByteArray>{counting(8, 1)};
    QTest::newRow("fast packet, 0 bytes") << 126996u << QByteArray() << QList<int>{1}
                                          << QList<QByteArray>{QByteArray("\x40\x00", 2) + ff.left(6)};
    QTest::newRow("fast packet, 6 bytes") << 126996u << counting(6, 1) << QList<int>{7}
                                          << QList<QByteArray>{QByteArray("\x40\x06", 2) + counting(6, 1)};
    QTest::newRow("fast packet, 13 bytes")
        << 126996u << counting(13, 1) << QList<int>{7, 7}
        << QList<QByteArray>{QByteArray("\x40\x0d", 2) + counting(6, 1), QByteArray("\x41", 1) + counting(7, 7)};
    QTest::newRow("fast packet, 14 bytes")
        << 126996u << counting(14, 1) << QList<int>{7, 7, 1}
        << QList<QByteArray>{QByteArray("\x40\x0e", 2) + counting(6, 1), QByteArray("\x41", 1) + counting(7, 7),
                             QByteArray("\x42\x0e", 2) + ff.left(6)};
    QList<int> fields{7};
    QList<QByteArray> frames{QByteArray("\x40\xff", 2) + counting(6)};
    for (int i = 6, counter = 0x41; i < 255; i += 7, ++counter) {
        const int r = qMin(7, 255 - i);
        fields << r;
        frames << (QByteArray(1, char(counter)) + counting(r, i) + ff.left(7 - r));
    }
    QTest::newRow("fast packet, 255 bytes") << 126996u << counting(255) << fields << frames;
}

void TestConverterRaw::canLogFraming()
{
    QFETCH(uint32_t, pgn);
    QFETCH(QByteArray, payload);
    QFETCH(QList<int>, lengthFields);
    QFETCH(QList<QByteArray>, frames);
    DatBuilder b;
    b.start(T0);
    b.advance(100).message(127250, counting(8), 7);
    b.advance(100);
    if (pgn == 59904)
        b.message(pgn, payload, 9, 6, 5);
    else if (pgn == 126996)
        b.fastPacket(b.clockMs() % 60000, DatBuilder::canId(pgn, 9), 0x40, payload);
    else
        b.message(pgn, payload, 9);
    b.finish();
    QString result;
    const QList<CanRecord> records = canRecords(convert(FileTypeCanLog, {b.save(*dir, "in.DAT")}, nullptr, &result));
    QCOMPARE(result.left(17), QString("2 messages are sa"));
    QCOMPARE(records.size(), 2 + frames.size());
    QVERIFY(records[0].header);
    QCOMPARE(records[0].lengthField, 7);
    QCOMPARE(records[0].id, ServiceIdentifier);
    QCOMPARE(records[0].data, QByteArray("PLIX v05"));
    QCOMPARE(records[1].id, DatBuilder::canId(127250, 7));
    for (int i = 0; i < frames.size(); ++i) {
        const CanRecord &r = records[2 + i];
        QVERIFY(!r.header);
        QCOMPARE(r.id, pgn == 59904 ? DatBuilder::canId(pgn, 9, 6, 5) : DatBuilder::canId(pgn, 9));
        QCOMPARE(r.lengthField, lengthFields[i]);
        QCOMPARE(r.data.toHex(), frames[i].toHex());
        QCOMPARE(r.minute, 0);
        QCOMPARE(r.ms, 200);  // every frame carries its message's time
    }
}

void TestConverterRaw::canLogTimes()
{
    // The time fields count from the first message (less its offset within
    // the first record's minute); the minute wraps after 1024 minutes.
    DatBuilder b;
    b.start(T0 + 500);
    b.advance(250).message(127250, counting(8));
    b.advance(61000).message(127250, counting(8));
    b.advance(1023LL * 60000).message(127250, counting(8));
    b.advance(60000).message(127250, counting(8));
    b.audioNoteNow(1, 2, 3);
    b.finish();
    const QList<CanRecord> r = canRecords(convert(FileTypeCanLog, {b.save(*dir, "in.DAT")}));
    QCOMPARE(r.size(), 6);
    QCOMPARE(r[0].minute, 0);
    QCOMPARE(r[0].ms, 250);
    QCOMPARE(r[1].ms, 250);
    QCOMPARE(r[2].minute, 1);
    QCOMPARE(r[2].ms, 1250);
    QCOMPARE(r[3].minute, 1024 % 1024);
    QCOMPARE(r[3].ms, 1250);
    QCOMPARE(r[4].minute, 1);
    // The audio note: a service record, header bit clear.
    QCOMPARE(r[5].id, ServiceIdentifier);
    QVERIFY(!r[5].header);
    QCOMPARE(r[5].lengthField, 7);
    QCOMPARE(r[5].data.left(2), QByteArray("YW"));
}

void TestConverterRaw::canLogTwoFiles()
{
    DatBuilder a = timed(T0);
    a.advance(1000).message(127250, counting(8)).finish();
    DatBuilder b = timed(T0 + 125000);
    b.advance(500).message(127250, counting(8)).finish();
    const QList<CanRecord> r =
        canRecords(convert(FileTypeCanLog, {a.save(*dir, "a.DAT"), b.save(*dir, "b.DAT")}));
    QCOMPARE(r.size(), 5);
    QCOMPARE(r[2].minute, 0);
    QCOMPARE(r[2].ms, 1000);
    QCOMPARE(r[3].minute, 2);  // 125 s after the first file's base
    QCOMPARE(r[3].ms, 5000);
    QCOMPARE(r[4].minute, 2);
    QCOMPARE(r[4].ms, 5500);
}

void TestConverterRaw::canLogBackwards()
{
    // A second file that starts before the base: its messages sit at the
    // base until they pass it, never going back, never wrapping around.
    DatBuilder a = timed(T0 + 120000);
    a.advance(100).message(127250, counting(8)).finish();
    DatBuilder b = timed(T0);
    b.advance(100).message(127250, counting(8));
    b.advance(60000).message(127250, counting(8));
    b.advance(70000).message(127250, counting(8));
    b.finish();
    const QList<CanRecord> r =
        canRecords(convert(FileTypeCanLog, {a.save(*dir, "a.DAT"), b.save(*dir, "b.DAT")}));
    QCOMPARE(r.size(), 7);
    QCOMPARE(r[2].ms, 100);
    for (int i = 3; i <= 5; ++i) {
        QCOMPARE(r[i].minute, 0);
        QCOMPARE(r[i].ms, 0);
    }
    QCOMPARE(r[6].minute, 0);
    QCOMPARE(r[6].ms, 10100);
}

void TestConverterRaw::canLogBackWithinFile()
{
    // Within a file the reader's times go back only where its unsigned
    // 32-bit seconds wrap, at 2106-02-07 06:28:16 UTC, to 1970: the
    // messages after it keep the time reached, never going back.
    const qint64 wrapMs = (qint64(1) << 32) * 1000;
    DatBuilder b = timed(wrapMs - 30000);
    b.advance(20000).message(127250, counting(8));
    b.advance(20000).message(127250, counting(8));
    b.advance(5000).message(127250, counting(8));
    b.finish();
    const QList<CanRecord> r = canRecords(convert(FileTypeCanLog, {b.save(*dir, "wrap.DAT")}));
    QCOMPARE(r.size(), 5);
    QCOMPARE(r[2].minute * 60000 + r[2].ms - (r[1].minute * 60000 + r[1].ms), 20000);
    for (int i = 3; i <= 4; ++i) {
        QCOMPARE(r[i].minute, r[2].minute);
        QCOMPARE(r[i].ms, r[2].ms);
    }
}

void TestConverterRaw::lines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("LOG") << int(FileTypeCanBoat)
                         << QStringList{
                                "2015-01-01-00:00:00.100,2,129026,35,255,8,00,fc,ab,cd,10,00,ff,ff",
                                "2015-01-01-00:00:59.999,6,59904,3,5,3,14,f0,01",
                                "2015-01-01-00:01:00.000,6,126996,4,255,3,0a,0b,0c",
                                ""};
    QTest::newRow("OpenSkipper")
        << int(FileTypeOpenSkipper)
        << QStringList{"<?xml version=\"1.0\"?>",
                       "<N2kMsg TimeStamp=\"2015-01-01T00:00:00.100Z\" Name=\"COG &amp; SOG, Rapid Update\" "
                       "Sender=\"23\">09F80223" "00FCABCD1000FFFF</N2kMsg>",
                       "<N2kMsg TimeStamp=\"2015-01-01T00:00:59.999Z\" Name=\"ISO Request\" Sender=\"03\">"
                       "18EA0503" "14F001</N2kMsg>",
                       "<N2kMsg TimeStamp=\"2015-01-01T00:01:00.000Z\" Name=\"Product Information\" "
                       "Sender=\"04\" Seq=\"A0\">19F01404" "0A0B0C</N2kMsg>",
                       "</xml>", ""};
}

void TestConverterRaw::lines()
{
    // Without a time message the recording is read from 2015-01-01 on.
    QFETCH(int, type);
    DatBuilder b;
    b.start(T0);
    b.advance(100).message(129026, QByteArray("\x00\xfc\xab\xcd\x10\x00\xff\xff", 8), 35, 2);
    b.audioNoteNow(1, 2, 3);  // no NMEA 2000 message: not written
    b.advance(59899).message(59904, QByteArray("\x14\xF0\x01", 3), 3, 6, 5);
    b.advance(1);
    b.fastPacket(0, DatBuilder::canId(126996, 4, 6), 0xA0, QByteArray("\x0a\x0b\x0c", 3));
    b.finish();
    QString result;
    const QByteArray out = convert(type, {b.save(*dir, "in.DAT")}, nullptr, &result);
    QTEST(QString::fromLatin1(out).split("\r\n"), "lines");
    QCOMPARE(result, QString("3 messages are saved. Output file size is %1 bytes.").arg(out.size()));
}

void TestConverterRaw::fastPacketWithoutPayload()
{
    // A message with no data bytes is a message: a line without bytes, and
    // the messages after it are written too.
    DatBuilder b;
    b.start(T0);
    b.advance(100).fastPacket(100, DatBuilder::canId(126208, 7), 0x20, QByteArray());
    b.advance(100).message(127250, counting(8), 7);
    b.finish();
    const QStringList lines = QString::fromLatin1(convert(FileTypeCanBoat, {b.save(*dir, "in.DAT")})).split("\r\n");
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("2015-01-01-00:00:00.100,3,126208,7,255,0"));
    QVERIFY(lines[1].startsWith("2015-01-01-00:00:00.200,3,127250,7,255,8,"));
    const QStringList xml =
        QString::fromLatin1(convert(FileTypeOpenSkipper, {b.save(*dir, "in.DAT")})).split("\r\n");
    QCOMPARE(xml[1], QString("<N2kMsg TimeStamp=\"2015-01-01T00:00:00.100Z\" "
                             "Name=\"NMEA - Request/Command/Acknowledge group function\" "
                             "Sender=\"07\" Seq=\"20\">0DEDFF07</N2kMsg>"));
}

void TestConverterRaw::range()
{
    DatBuilder b = timed(T0);
    for (int i = 0; i < 5; ++i)
        b.advance(1000).message(127250, counting(8, i));
    // A recording whose last minute holds the range start is skipped whole.
    b.advance(180000).message(127250, counting(8));
    b.finish();
    const QString in = b.save(*dir, "in.DAT");
    auto c = makeConverter(FileTypeCanBoat, output, {in}, utc(T0 + 2000), utc(T0 + 4000));
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    const QStringList lines = QString::fromLatin1(readFile(output)).split("\r\n");
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("2021-07-01-06:00:02.000,"));
    QVERIFY(lines[2].startsWith("2021-07-01-06:00:04.000,"));

    // A range without messages: the output of the run before stays.
    const QByteArray before = readFile(output);
    auto none = makeConverter(FileTypeCanBoat, output, {in}, utc(T0 + 2500), utc(T0 + 2600));
    DialogStandIn noneDialog(*none, Answer::No);
    runLikeDialog(*none, noneDialog);
    QCOMPARE(noneDialog.errors, QStringList{rawNoData(output)});
    QCOMPARE(readFile(output), before);
    QVERIFY(none->resultText.isEmpty());
}

void TestConverterRaw::deviceList()
{
    DatBuilder b;
    b.start(T0);
    b.advance(100).message(127250, counting(8), 40);
    b.advance(100).message(130306, counting(8), 3);
    b.audioNoteNow(1, 2, 3);
    b.advance(100).message(130306, counting(8), 3);
    b.finish();
    const QString in = b.save(*dir, "in.DAT");
    auto c = makeConverter(FileTypeDevices, output, {in}, QDateTime(), QDateTime(), 0);
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    const QStringList lines = QString::fromLatin1(readFile(output)).split("\r\n");
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("\"NMEA Address [Previous]\";"));
    QCOMPARE(lines[1], "\"3\"" + QString(16, ';') + "\"130306 (Wind Data) [2]\"");
    QCOMPARE(lines[2], "\"40\"" + QString(16, ';') + "\"127250 (Vessel Heading) [1]\"");
    QCOMPARE(c->resultText,
             QString("2 messages are saved. Output file size is %1 bytes.").arg(QFileInfo(output).size()));
}

void TestConverterRaw::noMessages_data()
{
    QTest::addColumn<int>("type");
    for (int type = FileTypeOpenSkipper; type <= FileTypeDevices; ++type)
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void TestConverterRaw::noMessages()
{
    // A file without messages: the question with code 6, no copy; a file
    // with only service records: nothing written, "no data".
    QFETCH(int, type);
    doRepair = doForce = true;
    DatBuilder empty;
    empty.start(T0).finish();
    DatBuilder notes;
    notes.start(T0).advance(10).audioNoteNow(1, 2, 3).finish();
    const QString emptyPath = empty.save(*dir, "empty.DAT");
    auto c = makeConverter(type, output, {emptyPath, notes.save(*dir, "notes.DAT")});
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QCOMPARE(dialog.questions.size(), 1);
    QVERIFY2(dialog.questions[0].startsWith("File is corrupted or too small"), qPrintable(dialog.questions[0]));
    QVERIFY(dialog.questions[0].contains("empty.DAT"));
    QVERIFY(!QFile::exists(Converter::repairedCopyPath(emptyPath)));
    if (type == FileTypeCanLog) {
        // The audio note goes into the CAN log.
        QVERIFY(dialog.errors.isEmpty());
        QCOMPARE(c->resultText.left(30), QString("1 messages are saved. Output f"));
    } else {
        QCOMPARE(dialog.errors, QStringList{rawNoData(output)});
        QVERIFY(!QFile::exists(output));
        QVERIFY(c->resultText.isEmpty());
    }
}

void TestConverterRaw::typeArgumentsIgnored()
{
    DatBuilder b;
    b.start(T0).advance(100).message(127250, counting(8)).finish();
    const QString in = b.save(*dir, "in.DAT");
    QByteArray first;
    for (int typeArg : {0, 1, 2}) {
        ConverterProbe c(FileTypeCanBoat, QDateTime(), QDateTime(), output, {in}, 7, 0, typeArg, "tpl.odt", typeArg);
        DialogStandIn dialog(c, Answer::No);
        runLikeDialog(c, dialog);
        if (first.isEmpty())
            first = readFile(output);
        QCOMPARE(readFile(output), first);
    }
}

void TestConverterRaw::writeFailure_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("limit");
    for (int type = FileTypeOpenSkipper; type <= FileTypeDevices; ++type) {
        QTest::newRow(qPrintable(QString("%1, at the first chunk").arg(type))) << type << 10;
        if (type != FileTypeDevices)
            QTest::newRow(qPrintable(QString("%1, later").arg(type))) << type << 1500000;
    }
}

void TestConverterRaw::writeFailure()
{
    QFETCH(int, type);
    QFETCH(int, limit);
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < 150000; ++i)
        b.advance(10).message(127250, counting(8, i), uint8_t(i));
    b.finish();
    const QString in = b.save(*dir, "in.DAT");
    auto c = makeConverter(type, output, {in});
    DialogStandIn dialog(*c, Answer::No);
    {
        FileSizeLimit fsize(limit);
        QVERIFY(fsize.active());
        runLikeDialog(*c, dialog);
    }
    QCOMPARE(dialog.errors, QStringList{"Error writing to output file."});
    QVERIFY(c->resultText.isEmpty());
    // No cut-off output while the error is reported; nothing left of it either.
    QVERIFY(!QFile::exists(output));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"in.DAT"});
}

void TestConverterRaw::stopRemovesOutput()
{
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < 20000; ++i)
        b.advance(10).message(127250, counting(8, i));
    b.finish();
    auto c = makeConverter(FileTypeCanBoat, output, {b.save(*dir, "in.DAT")});
    QList<int> seen;
    stopAtProgress(*c, [](int v) { return v >= 50; }, seen);
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QVERIFY(dialog.errors.isEmpty());
    QVERIFY(!QFile::exists(output));
    QVERIFY(c->resultText.isEmpty());
}

namespace {
// A recording with damage in the middle, `messages` before it and as many
// after; `good` receives the bytes before it.
QString damagedRecording(const QTemporaryDir &dir, const QString &name, QByteArray *good = nullptr,
                         int messages = 50)
{
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < messages; ++i)
        b.advance(100).message(127250, counting(8, i));
    if (good)
        *good = b.bytes();
    QByteArray bad;
    DatBuilder::put16(bad, 60001);  // no time field is that large
    DatBuilder::put32(bad, DatBuilder::canId(127250));
    bad += QByteArray(8, 1);
    b.raw(bad);
    for (int i = 0; i < messages; ++i)
        b.advance(100).message(127250, counting(8, i));
    b.finish();
    return b.save(dir, name);
}

QString goodRecording(const QTemporaryDir &dir, const QString &name, int messages = 50)
{
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < messages; ++i)
        b.advance(100).message(127250, counting(8, i));
    b.finish();
    return b.save(dir, name);
}
} // namespace

void TestConverterRaw::repairDamaged_data()
{
    QTest::addColumn<int>("type");
    for (int type = FileTypeOpenSkipper; type <= FileTypeDevices; ++type)
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void TestConverterRaw::repairDamaged()
{
    QFETCH(int, type);
    doRepair = true;
    QByteArray good;
    const QString damaged = damagedRecording(*dir, "trip.dat", &good);
    const QString intact = goodRecording(*dir, "intact.DAT");
    QString result;
    QStringList errors;
    convert(type, {damaged, intact}, &errors, &result);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY2(result.endsWith(" 1 file(s) are repaired."), qPrintable(result));
    const QByteArray copy = readFile(dir->filePath("trip.R.DAT"));
    // The good part byte for byte, then a new end record.
    QCOMPARE(copy.left(good.size()).toHex(), good.toHex());
    QCOMPARE(copy.size(), good.size() + 14);
    QCOMPARE(copy.at(good.size() + 6), 'E');
    QVERIFY(!QFile::exists(dir->filePath("intact.R.DAT")));
    // Nothing else beside them: no temporary copy left.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

void TestConverterRaw::repairNothingDamaged()
{
    doRepair = true;
    QString result;
    convert(FileTypeCanBoat, {goodRecording(*dir, "a.DAT")}, nullptr, &result);
    QVERIFY2(result.endsWith("bytes. 0 file(s) are repaired."), qPrintable(result));
    QVERIFY(!QFile::exists(dir->filePath("a.R.DAT")));
    doRepair = false;
    convert(FileTypeCanBoat, {damagedRecording(*dir, "b.DAT")}, nullptr, &result);
    QVERIFY2(result.endsWith("bytes."), qPrintable(result));
    QVERIFY(!QFile::exists(dir->filePath("b.R.DAT")));
}

void TestConverterRaw::fixdateUndamaged()
{
    doRepair = doForce = true;
    const QString in = goodRecording(*dir, "a.DAT");
    const QByteArray original = readFile(in);
    QString result;
    convert(FileTypeCanLog, {in}, nullptr, &result);
    QVERIFY2(result.endsWith(" 1 file(s) are repaired."), qPrintable(result));
    const QByteArray copy = readFile(dir->filePath("a.R.DAT"));
    // Every record again, the end record recomputed.
    QCOMPARE(copy.size(), original.size());
    QCOMPARE(copy.left(original.size() - 14), original.left(original.size() - 14));
    QCOMPARE(copy.at(copy.size() - 14 + 6), 'E');
}

void TestConverterRaw::repairStopped()
{
    // A stop during a copy: the copy goes without a word, an older copy
    // stays, the output goes too.
    doRepair = doForce = true;
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < 30000; ++i)
        b.advance(10).message(127250, counting(8, i));
    b.finish();
    const QString in = b.save(*dir, "a.DAT");
    const QString copy = dir->filePath("a.R.DAT");
    QVERIFY(writeFile(copy, "older copy"));
    auto c = makeConverter(FileTypeCanLog, output, {in});
    // The copy is made after the last message, when progress reached 100.
    QObject::connect(
        c.get(), &Converter::SetProgress, c.get(),
        [&c](int value) {
            if (value >= 99) {
                QMutexLocker lock(&c->flagsMutex);
                c->controlFlags |= FlagStop;
            }
        },
        Qt::DirectConnection);
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QVERIFY(dialog.errors.isEmpty());
    QCOMPARE(readFile(copy), QByteArray("older copy"));
    QVERIFY(!QFile::exists(output));
    QVERIFY(c->resultText.isEmpty());
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestConverterRaw::repairOverInput()
{
    // The copy's name leads, through a link standing there, to the output:
    // the link is the program's name and refused, and nothing is written.
    doRepair = true;
    const QString damaged = damagedRecording(*dir, "x.DAT");
    output = dir->filePath("y.log");
    QVERIFY(QFile::link(output, dir->filePath("x.R.DAT")));
    QStringList errors;
    QString result;
    convert(FileTypeCanBoat, {damaged}, &errors, &result);
    QCOMPARE(errors, QStringList{"Unable to create repaired file:\r\n" + dir->filePath("x.R.DAT")});
    // The run failed: no output, and the link is still a link.
    QVERIFY(result.isEmpty());
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(QFileInfo(dir->filePath("x.R.DAT")).isSymLink());
}

void TestConverterRaw::repairedCopyNamesClash_data()
{
    // Every copy's name is compared, whether it exists yet or not, with the
    // other copies', the output's and the inputs'; a clash is refused before
    // anything is written.
    QTest::addColumn<QStringList>("inputs");   // "!" before a name: damaged
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("link");         // a link made at `out` to this name, if any
    QTest::addColumn<QString>("existing");     // a file already there, if any
    QTest::addColumn<QString>("copy");         // the copy refused; empty: the run goes through
    QTest::addColumn<QString>("why");
    QTest::addColumn<QStringList>("named");    // the inputs the message names
    const QString isOutput = "It is the output file. It would be the repaired copy of:";
    QTest::newRow("the output is the copy, not there yet")
        << QStringList{"!trip.DAT"} << "trip.R.DAT" << "" << "" << "trip.R.DAT" << isOutput
        << QStringList{"trip.DAT"};
    QTest::newRow("the output is the copy, there already")
        << QStringList{"!trip.DAT"} << "trip.R.DAT" << "" << "trip.R.DAT" << "trip.R.DAT" << isOutput
        << QStringList{"trip.DAT"};
    QTest::newRow("the output links to the copy's name")
        << QStringList{"!trip.DAT"} << "out.log" << "trip.R.DAT" << "" << "trip.R.DAT" << isOutput
        << QStringList{"trip.DAT"};
    QTest::newRow("undamaged input, the output is its copy")
        << QStringList{"trip.DAT"} << "trip.R.DAT" << "" << "" << "trip.R.DAT" << isOutput
        << QStringList{"trip.DAT"};
    QTest::newRow("two inputs, one copy")
        << QStringList{"!trip.DAT", "!trip.dat"} << "out.log" << "" << "" << "trip.R.DAT"
        << "It would be the repaired copy of each of these files:" << QStringList{"trip.DAT", "trip.dat"};
    QTest::newRow("the copy is an input")
        << QStringList{"!x.DAT", "x.R.DAT"} << "out.log" << "" << "" << "x.R.DAT"
        << "It is an input file. It would be the repaired copy of:" << QStringList{"x.DAT"};
    const QString longName = QString(250, 'n') + ".DAT";
    QTest::newRow("a name too long for the folder")
        << QStringList{"!" + longName} << "out.log" << "" << "" << QString(250, 'n') + ".R.DAT"
        << "The name is too long for its folder. It is the repaired copy of:" << QStringList{longName};
    QTest::newRow("one input listed twice")
        << QStringList{"!trip.DAT", "!trip.DAT"} << "out.log" << "" << "" << "" << "" << QStringList();
}

void TestConverterRaw::repairedCopyNamesClash()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, out);
    QFETCH(QString, link);
    QFETCH(QString, existing);
    QFETCH(QString, copy);
    QFETCH(QString, why);
    QFETCH(QStringList, named);
    QStringList paths;
    for (QString name : inputs) {
        const bool damaged = name.startsWith('!');
        name.remove(0, damaged ? 1 : 0);
        const QString path = dir->filePath(name);
        if (!QFileInfo::exists(path))
            damaged ? damagedRecording(*dir, name) : goodRecording(*dir, name);
        paths << path;
    }
    if (!existing.isEmpty())
        QVERIFY(writeFile(dir->filePath(existing), "older"));
    if (!link.isEmpty())
        QVERIFY(QFile::link(link, dir->filePath(out)));
    output = dir->filePath(out);
    const auto folder = [this] {
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            files[name] = QFileInfo(dir->filePath(name)).isSymLink() ? "link" : readFile(dir->filePath(name));
        return files;
    };
    const auto before = folder();
    for (bool fixdate : {false, true}) {
        doRepair = true;
        doForce = fixdate;
        auto c = makeConverter(FileTypeCanBoat, output, paths);
        DialogStandIn dialog(*c, Answer::No);
        runLikeDialog(*c, dialog);
        if (copy.isEmpty()) {
            // One file, copied once for each time it is listed: no clash.
            QCOMPARE(dialog.errors, QStringList());
            QVERIFY(!c->resultText.isEmpty());
            continue;
        }
        QStringList namedPaths;
        for (const QString &name : named)
            namedPaths << dir->filePath(name);
        QCOMPARE(dialog.errors, QStringList{"Unable to create repaired file:\r\n" + dir->filePath(copy) + "\r\n\r\n"
                                           + why + "\r\n" + namedPaths.join("\r\n")});
        QVERIFY(dialog.progress.isEmpty());
        QVERIFY(c->resultText.isEmpty());
        QCOMPARE(folder(), before);
    }
}

void TestConverterRaw::repairNeverThroughLink_data()
{
    QTest::addColumn<QString>("what");  // at the copy's name
    QTest::newRow("link to a file elsewhere") << "link";
    QTest::newRow("link to nowhere") << "dangling link";
    QTest::newRow("folder") << "folder";
    QTest::newRow("named pipe") << "fifo";
}

void TestConverterRaw::repairNeverThroughLink()
{
    // The copy's name is the program's choice: whatever stands there but a
    // file is left alone, and nothing is written through it.
    QFETCH(QString, what);
    doRepair = true;
    QDir top(dir->path());
    QVERIFY(top.mkdir("rec") && top.mkdir("elsewhere"));
    const QString damaged = damagedRecording(*dir, "rec/trip.DAT");
    const QString copy = dir->filePath("rec/trip.R.DAT");
    const QString victim = dir->filePath("elsewhere/victim.txt");
    const QByteArray victimText("someone else's file");
    QVERIFY(writeFile(victim, victimText));
    if (what == "link")
        QVERIFY(QFile::link("../elsewhere/victim.txt", copy));
    else if (what == "dangling link")
        QVERIFY(QFile::link("../elsewhere/new.txt", copy));
    else if (what == "folder")
        QVERIFY(top.mkdir("rec/trip.R.DAT"));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0);
    QStringList errors;
    QString result;
    convert(FileTypeCanBoat, {damaged}, &errors, &result);
    QCOMPARE(errors, QStringList{"Unable to create repaired file:\r\n" + copy});
    QVERIFY(result.isEmpty());
    QCOMPARE(readFile(victim), victimText);
    QCOMPARE(QDir(dir->filePath("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"victim.txt"});
    const QFileInfo at(copy);
    QCOMPARE(at.isSymLink(), what.contains("link"));
    QCOMPARE(at.isDir(), what == "folder");
    // Nothing half-written beside the recording.
    QCOMPARE(QDir(dir->filePath("rec")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"trip.DAT", "trip.R.DAT"}));
}

void TestConverterRaw::repairWriteFailureKeepsOlderCopy()
{
    doRepair = doForce = true;
    DatBuilder b;
    b.start(T0);
    for (int i = 0; i < 10000; ++i)
        b.advance(10).message(127250, counting(8, i));
    b.finish();
    const QString in = b.save(*dir, "a.DAT");
    const QString copy = dir->filePath("a.R.DAT");
    QVERIFY(writeFile(copy, "older copy"));
    auto c = makeConverter(FileTypeDevices, output, {in});
    DialogStandIn dialog(*c, Answer::No);
    {
        FileSizeLimit fsize(50000);
        QVERIFY(fsize.active());
        runLikeDialog(*c, dialog);
    }
    QCOMPARE(dialog.errors.size(), 1);
    QVERIFY2(dialog.errors[0] == "Unable to write repaired file (1):\r\n" + copy
                 || dialog.errors[0] == "Unable to write repaired file (2):\r\n" + copy,
             qPrintable(dialog.errors[0]));
    QCOMPARE(readFile(copy), QByteArray("older copy"));
    QVERIFY(c->resultText.isEmpty());
    // The run failed: no output either, nor anything half-written.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.DAT", "a.R.DAT"}));
}

void TestConverterRaw::copiesCommittedWithOutput_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("fixdate");
    for (bool fixdate : {false, true}) {
        const char *flag = fixdate ? "/fixdate" : "/repair";
        QTest::addRow("%s, the run completes", flag) << "completes" << fixdate;
        QTest::addRow("%s, no data in the range", flag) << "no data" << fixdate;
        QTest::addRow("%s, the later input's copy cannot be made", flag) << "copy fails" << fixdate;
        QTest::addRow("%s, stopped after the first copy", flag) << "stopped" << fixdate;
    }
}

void TestConverterRaw::copiesCommittedWithOutput()
{
    // A repaired copy is written when its input has been read, and takes its
    // name only with the output. A run that ends any other way leaves every
    // earlier copy as it was and makes none.
    QFETCH(QString, ending);
    QFETCH(bool, fixdate);
    doRepair = true;
    doForce = fixdate;
    QVERIFY(QDir(dir->path()).mkpath("in1") && QDir(dir->path()).mkpath("in2"));
    // Damaged, or with "/fixdate" whole: every input is copied. The later
    // one long enough to be stopped while it is read.
    const QString a = fixdate ? goodRecording(*dir, "in1/a.DAT") : damagedRecording(*dir, "in1/a.DAT");
    const QString b = fixdate ? goodRecording(*dir, "in2/b.DAT", 40000)
                              : damagedRecording(*dir, "in2/b.DAT", nullptr, 20000);
    const QString in1 = dir->filePath("in1");
    const QString in2 = dir->filePath("in2");
    const QString olderCopy = QDir(in1).filePath("a.R.DAT");
    QVERIFY(writeFile(olderCopy, "older copy"));
    QDateTime from;
    QDateTime to;
    if (ending == "no data") {
        // Between two messages: the inputs are in the range, none of their messages.
        from = utc(T0 + 150);
        to = utc(T0 + 160);
    }
    std::unique_ptr<Immutable> locked;
    if (ending == "copy fails") {
        locked = std::make_unique<Immutable>(QFile::encodeName(in2));
        if (!locked->active())
            QSKIP("the file system or the user cannot make a folder immutable here");
    }
    auto c = makeConverter(FileTypeCanBoat, output, {a, b}, from, to);
    if (ending == "stopped") {
        // Cancel while the later input is read: the first copy is made.
        QObject::connect(
            c.get(), &Converter::SetProgress, c.get(),
            [&c, b](int) {
                if (holdsOpen(::getpid(), b))
                    c->requestStop();
            },
            Qt::DirectConnection);
    }
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    locked.reset();
    if (ending == "completes") {
        QVERIFY2(dialog.errors.isEmpty(), qPrintable(dialog.errors.join('\n')));
        QVERIFY2(c->resultText.endsWith(" 2 file(s) are repaired."), qPrintable(c->resultText));
        // The new copy: the input's own records.
        QCOMPARE(readFile(olderCopy).left(500), readFile(a).left(500));
        QVERIFY(QFileInfo(QDir(in2).filePath("b.R.DAT")).size() > 0);
        return;
    }
    QStringList expected;
    if (ending == "no data")
        expected << rawNoData(output);
    else if (ending == "copy fails")
        expected << "Unable to create repaired file:\r\n" + QDir(in2).filePath("b.R.DAT");
    QCOMPARE(dialog.errors, expected);
    QVERIFY(c->resultText.isEmpty());
    QCOMPARE(readFile(olderCopy), QByteArray("older copy"));
    QCOMPARE(folderEntries(in1), (QStringList{"a.DAT", "a.R.DAT"}));
    QCOMPARE(folderEntries(in2), QStringList{"b.DAT"});
    QVERIFY(!QFileInfo::exists(output));
}

void TestConverterRaw::repairThroughLinkedFolder()
{
    // "link/../trip.DAT" with link -> real/sub: the system reads
    // real/trip.DAT, so its copy goes beside it. The file that the path's
    // text names ("trip.DAT" beside the link) is no input and gets no copy.
    doRepair = true;
    QVERIFY(QDir(dir->path()).mkpath("real/sub"));
    QVERIFY(QFile::link("real/sub", dir->filePath("link")));
    QByteArray good;
    damagedRecording(*dir, "real/trip.DAT", &good);
    const QString decoy = damagedRecording(*dir, "trip.DAT");
    const QByteArray decoyBefore = readFile(decoy);
    QStringList errors;
    QString result;
    convert(FileTypeCanBoat, {dir->filePath("link/../trip.DAT")}, &errors, &result);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY2(result.endsWith(" 1 file(s) are repaired."), qPrintable(result));
    const QByteArray copy = readFile(dir->filePath("real/trip.R.DAT"));
    QCOMPARE(copy.left(good.size()), good);
    QCOMPARE(copy.size(), good.size() + 14);
    QVERIFY(!QFileInfo::exists(dir->filePath("trip.R.DAT")));
    QCOMPARE(readFile(decoy), decoyBefore);
}

namespace {
// Kills the process when the output is flushed for its commit: the copies
// have their hidden names by then, and nothing has its final one.
class KillAtOutputFlush : public CommitObserver
{
public:
    void reached(CommitStep step) override
    {
        // The copy's flush comes first, then the output's.
        if (step == CommitStep::Flushing && ++flushes == 2)
            ::raise(SIGKILL);
    }

private:
    int flushes = 0;
};
} // namespace

void TestConverterRaw::killedWhileCopiesAreNamed()
{
    // At the commit each repaired copy gets a hidden name with the run's
    // mark before the output takes its own. A run killed then leaves that
    // name, and the older copy as it was; the next run that writes into the
    // folder finds the run dead and removes it.
    doRepair = true;
    QVERIFY(QDir(dir->path()).mkpath("in"));
    const QString in = damagedRecording(*dir, "in/a.DAT");
    const QString olderCopy = dir->filePath("in/a.R.DAT");
    QVERIFY(writeFile(olderCopy, "older copy"));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // No thread of its own in the child: the run goes on this one.
        KillAtOutputFlush killer;
        installCommitObserver(&killer);
        makeConverter(FileTypeCanBoat, output, {in})->run();
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QCOMPARE(readFile(olderCopy), QByteArray("older copy"));
    // The copy's hidden name, and the lock file that said its run was alive.
    const QStringList left = folderEntries(dir->filePath("in"));
    QCOMPARE(left.size(), 4);
    QCOMPARE(left.filter(QRegularExpression("^\\.a\\.R\\.DAT\\.plix-")).size(), 1);
    QCOMPARE(left.filter(QRegularExpression("^\\.plix-[0-9a-f]+\\.lock$")).size(), 1);
    QVERIFY(!QFileInfo::exists(output));
    QStringList errors;
    convert(FileTypeCanBoat, {in}, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(folderEntries(dir->filePath("in")), (QStringList{"a.DAT", "a.R.DAT"}));
    QVERIFY(readFile(olderCopy) != "older copy");
}

void TestConverterRaw::manyCopiesFewDescriptors()
{
    // Copies waiting for the commit hold no more than their own files: an
    // older copy they will replace is not held open meanwhile, so that a
    // folder of recordings that were all repaired before still converts
    // under the usual limit of open files (here scaled down).
    constexpr int Inputs = 40;
    constexpr rlim_t Descriptors = 80;
    doRepair = true;
    QStringList inputs;
    for (int i = 0; i < Inputs; ++i) {
        inputs << damagedRecording(*dir, QStringLiteral("r%1.DAT").arg(i));
        QVERIFY(writeFile(dir->filePath(QStringLiteral("r%1.R.DAT").arg(i)), "older copy"));
    }
    const int code = inForkedChild([&] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 10;
        limit.rlim_cur = Descriptors;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 11;
        QStringList errors;
        convert(FileTypeCanBoat, inputs, &errors);
        return errors.isEmpty() ? 0 : 12;
    });
    QCOMPARE(code, 0);
    for (int i = 0; i < Inputs; ++i)
        QVERIFY(readFile(dir->filePath(QStringLiteral("r%1.R.DAT").arg(i))) != "older copy");
}

void TestConverterRaw::repairedCopyName()
{
    QVERIFY(QDir(dir->path()).mkdir("sub"));
    QCOMPARE(Converter::repairedCopyPath(dir->filePath("sub/../trip.dat")), dir->filePath("trip.R.DAT"));
    QCOMPARE(Converter::repairedCopyPath(dir->filePath("a.b.DAT")), dir->filePath("a.b.R.DAT"));
    QCOMPARE(Converter::repairedCopyPath(dir->filePath("noext")), dir->filePath("noext.R.DAT"));
}

QTEST_GUILESS_MAIN(TestConverterRaw)
#include "tst_converter_raw.moc"
