// Writes the seed recordings for fuzz_reader into the folder given: files
// composed with the test kit (every decoded message, the three time
// messages, AIS targets, audio notes, pauses, damage, refused headers) and,
// when the shared folder is there, pieces of its real recordings.
#include "aisfleet.h"
#include "datbuilder.h"
#include "recordformat.h"
#include "seedwriter.h"
#include "shareddata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iterator>

namespace {

int seedCount = 0;
const qint64 Start = QDateTime(QDate(2021, 7, 1), QTime(12, 0, 0, 250), Qt::UTC).toMSecsSinceEpoch();
// Pieces of the real recordings, small enough for quick runs (see -max_len
// in CMakeLists.txt).
constexpr int SliceBytes = 3000;

void writeSeed(const QDir &out, const QString &name, const QByteArray &bytes)
{
    putSeedFile(out.filePath(QStringLiteral("%1-%2.DAT").arg(++seedCount, 2, 10, QLatin1Char('0')).arg(name)), bytes);
}

struct Message {
    uint32_t pgn;
    const char *hex;
    uint8_t source;
};

// One message of each kind the windows decode, with values in range.
const Message Messages[] = {
    {128259, "00 fa 00 2c 01", 1},
    {129026, "00 fc 10 27 64 00 ff ff", 1},
    {130577, "00 ff 10 27 64 00 20 4e c8 00 ff ff ff ff", 1},
    {127250, "00 10 27 64 00 ff 7f fd", 1},
    {127251, "00 a0 86 01 00", 1},
    {127245, "00 ff ff ff 10 27", 1},
    {127257, "00 10 27 f0 d8 ff 7f", 1},
    {130576, "0a f6 ff ff ff ff", 1},
    {128267, "00 32 01 00 00 1e 05", 1},
    {128275, "00 00 00 00 00 00 80 0e 00 00 3c 07 00 00", 1},
    {127505, "01 c4 09 be 11 00 00", 1},
    {127508, "00 c6 04", 1},
    {130846, "01 ff ff ff ff e2 04", 7},
    {130306, "00 f4 01 10 27 fa", 7},
    {130306, "00 f4 01 10 27 fb", 7},
    {127488, "01 40 1f 64 00", 1},
    {127489, "01 dc 05 cb 0d f3 89 69 05 7d 00 8b 0e 00 00 e8 03 ff ff ff 00 00 00 00 37 ff", 1},
    {127493, "01 ff e8 03 cb 0d", 1},
    {130310, "00 8b 75 8b 75 d2 03", 1},
    {130311, "00 41 8b 75 a0 0f d2 03", 1},
    {130312, "00 00 01 8b 75", 1},
    {130313, "00 00 00 a0 0f", 1},
    {130314, "00 00 00 a0 86 01 00", 1},
    {130316, "00 00 0e 10 27 00", 1},
    {65293, "81 9a 01 ff 00 e8 03 00", 1},
    {126720, "e5 98 9c 17 02 02 05 01 00 0e 03 04 00 00 c0 3f 11 00 19 03 27 0a 4a 31 20 20 20 20 20 20 20 20",
     1},
    {59904, "14 f0 01", 1},
};

// A few seconds of a busy network: time messages, positions, every decoded
// message and the AIS targets, with an audio note and an information record.
void busy(DatBuilder &b, double lat)
{
    for (int tenth = 0; tenth < 30; ++tenth) {
        b.advance(37).message(129025, DatBuilder::position129025(lat + tenth * 1e-5, -1.5));
        const Message &m = Messages[tenth % std::size(Messages)];
        b.advance(41).message(m.pgn, QByteArray::fromHex(m.hex), m.source);
        if (tenth % 10 == 0) {
            b.advance(3).message(126992, DatBuilder::systemTime126992(b.clockMs()));
            b.advance(3).message(129029, DatBuilder::gnssPosition129029(b.clockMs(), lat, -1.5));
            b.advance(3).message(129033, DatBuilder::timeDate129033(b.clockMs(), 60));
        }
    }
    b.advance(5).message(PgnAisClassAPosition, DatBuilder::aisClassAPosition129038(244000001, lat, -1.4, 1.0, 3.0), 43);
    b.advance(5).message(PgnAisClassBPosition, DatBuilder::aisClassBPosition129039(244000002, lat, -1.3), 43);
    b.advance(5).message(PgnAisClassBExtendedPosition,
                         DatBuilder::aisClassBExtended129040(244000003, lat, -1.2, 36, 12.5, 4.0, "SEA@DOG"), 43);
    b.advance(5).message(PgnAisClassAStatic,
                         DatBuilder::aisClassAStatic129794(244000001, 9000001, "PD1234", "NORTHERN@STAR", 70, 120,
                                                           20, 7.5, "ROTTERDAM"),
                         43);
    b.advance(5).message(PgnAisClassBStaticA, DatBuilder::aisClassBStaticA129809(244000002, "LITTLE@WING"), 43);
    b.advance(5).message(PgnAisClassBStaticB,
                         DatBuilder::aisClassBStaticB129810(244000002, 37, "PE5678", 9.0, 3.2), 43);
    b.advance(7).audioNoteNow(1, 2, 0x0005);
    b.advance(7).audioNoteNow(1, 2, 0x8009);
    b.advance(7);
    b.information(uint16_t(b.clockMs() % 60000));
}

void builtSeeds(const QDir &out)
{
    DatBuilder b;
    b.start(Start);
    busy(b, 50.1);
    b.finish();
    writeSeed(out, "busy", b.bytes());

    // Pauses: a few minutes, then a day.
    b.clear();
    b.start(Start);
    busy(b, 50.1);
    b.advance(4 * 60000 + 500);
    busy(b, 50.2);
    b.advance(24 * 60 * 60000);
    busy(b, 50.3);
    b.finish(8);
    writeSeed(out, "pauses", b.bytes());

    // No end record: the times come from the time messages.
    b.clear();
    b.start(Start);
    busy(b, 50.1);
    writeSeed(out, "no-end-record", b.bytes());

    // Damage in the middle, after a skippable record followed in step.
    b.clear();
    b.start(Start);
    busy(b, 50.1);
    const uint16_t now = uint16_t(b.clockMs() % 60000);
    b.service(now, 'X');
    b.record(uint16_t(now + 10), 129025, DatBuilder::position129025(50.1, -1.5));
    b.record(uint16_t(now + 20), 65441, QByteArray(8, '\x11'));
    b.record(uint16_t(now + 90), 129025, DatBuilder::position129025(50.1, -1.5));
    b.minuteGap(uint16_t(now + 95), 3, 3);
    b.finish();
    writeSeed(out, "skipped-and-damaged", b.bytes());

    // Record times at the edges of the minute.
    DatBuilder edges;
    edges.signature(60000);
    edges.record(60000, 129025, DatBuilder::position129025(1, 1));
    edges.record(0, 129025, DatBuilder::position129025(1, 2));
    edges.minuteGap(59999, 14399, 2);
    edges.audioNote(59999, 9999, 9999, 0xFFFF);
    edges.service(0, 'Y', "Q");
    edges.endRecord(0, 14399, DatBuilder::fatTime(2080, 12, 31, 23, 59, 58), -56);
    writeSeed(out, "minute-edges", edges.bytes());

    writeSeed(out, "smallest", DatBuilder().signature(0).endRecord(0, 0, DatBuilder::fatTime(2020, 6, 1, 12, 0, 0)).bytes());
    // The version 5 signature lies two bytes later than the version 4 one.
    writeSeed(out, "version-5", DatBuilder().signature(0, "xxPLIX v").raw("05" + QByteArray(30, '\0')).bytes());
}

// The records that start in [from, from + SliceBytes), whole, when the file
// holds records from `from` on; stepping from record to record from the start.
QByteArray slice(const QByteArray &bytes, int from)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    int at = SignatureRecord::Size;
    while (at + FastPacketHeaderSize <= bytes.size() && at < from)
        at += messageSize(data + at);
    int end = at;
    while (end + FastPacketHeaderSize <= bytes.size() && end + messageSize(data + end) <= at + SliceBytes)
        end += messageSize(data + end);
    return bytes.mid(at, end - at);
}

void sharedSeeds(const QDir &out)
{
    for (const char *name : {"data/dirona.DAT", "data/dirona-noend.DAT", "data/susteranna.DAT"}) {
        const QString path = sharedFile(QString::fromLatin1(name));
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "%s not found: left out\n", name);
            continue;
        }
        const QByteArray bytes = f.readAll();
        const QString base = QFileInfo(path).completeBaseName();
        // Cut short behind their signature record, with the end record when
        // there is one: the first records, and records from the middle.
        const QByteArray signature = bytes.left(SignatureRecord::Size);
        QByteArray end = bytes.right(ServiceRecordSize);
        const auto *last = reinterpret_cast<const unsigned char *>(end.constData());
        if (end.size() != ServiceRecordSize || !isServiceRecord(last) || serviceKind(last) != ServiceRecord::KindEnd)
            end.clear();
        writeSeed(out, base + QStringLiteral("-head"), signature + slice(bytes, 0) + end);
        writeSeed(out, base + QStringLiteral("-middle"), signature + slice(bytes, bytes.size() / 2) + end);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return seedWriterMain(argc, argv, seedCount, [](const QDir &out) {
        builtSeeds(out);
        sharedSeeds(out);
    });
}
