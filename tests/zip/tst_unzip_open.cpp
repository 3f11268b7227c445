// Opening archives: the end record search, the central directory, listing.
#include "unzip.h"
#include "zipbuilder.h"
#include "ziptestutil.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a stored "a.txt" containing "alpha" and a deflated "dir/b.txt" of 500 'b' bytes. The
// optional comment goes into the end record.
QByteArray twoEntryArchive(const QByteArray &comment = QByteArray())
{
    ZipBuilder b;
    b.add(ZipBuilder::stored("a.txt", "alpha"));
    b.add(ZipBuilder::deflated("dir/b.txt", QByteArray(500, 'b')));
    return b.finish(comment);
}

// The archive is closed before the buffer, and the buffer before setData, so one QBuffer can be
// refilled for every case. openArchive then opens the buffer itself, as deviceOpenedReadOnly
// shows.
UnZip::ErrorCode openBytes(UnZip &u, QBuffer &buf, const QByteArray &bytes)
{
    u.closeArchive();
    buf.close();
    buf.setData(bytes);
    return u.openArchive(&buf);
}

} // namespace

class TestUnzipOpen : public QObject
{
    Q_OBJECT
private slots:
    void formatError_data();
    void formatError();
    void emptyArchive();
    void tooSmallAndMissing();
    void comments_data();
    void comments();
    void trailingBytes_data();
    void trailingBytes();
    void lastEndRecordWins();
    void notAnArchive();
    void largeFileThatIsNoArchive();
    void openByName();
    void skippedRecords_data();
    void skippedRecords();
    void version45Within32Bits();
    void laterRecordReplacesEarlier();
    void truncatedCentralDirectory();
    void centralRecordCutShort();
    void entryList();
    void reopenAndClose();
    void deviceDestroyed();
    void deviceOpenedReadOnly();
};

void TestUnzipOpen::formatError_data()
{
    // Each row pairs an error code with the text formatError must return. SkipEntry,
    // SkipAllEncrypted and a value outside the enum all give "Unknown error."
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok") << int(UnZip::Ok) << "ZIP operation completed successfully.";
    QTest::newRow("zlib init") << int(UnZip::ZlibInitFailed) << "Failed to initialize or load zlib library.";
    QTest::newRow("zlib") << int(UnZip::ZlibFailed) << "zlib library error.";
    QTest::newRow("open") << int(UnZip::OpenFailed) << "Unable to create or open file.";
    QTest::newRow("partly") << int(UnZip::PartlyCorrupted)
                            << "Partially corrupted archive. Some files might be extracted.";
    QTest::newRow("corrupted") << int(UnZip::Corrupted) << "Corrupted archive.";
    QTest::newRow("password") << int(UnZip::BadPassword) << "Wrong password.";
    QTest::newRow("no archive") << int(UnZip::NoArchiveOpen) << "No archive has been created yet.";
    QTest::newRow("not found") << int(UnZip::NotFound) << "File or directory does not exist.";
    QTest::newRow("read") << int(UnZip::ReadFailed) << "File read error.";
    QTest::newRow("write") << int(UnZip::WriteFailed) << "File write error.";
    QTest::newRow("seek") << int(UnZip::SeekFailed) << "File seek error.";
    QTest::newRow("mkdir") << int(UnZip::MkdirFailed) << "Unable to create a directory.";
    QTest::newRow("device") << int(UnZip::InvalidDevice) << "Invalid device.";
    QTest::newRow("not zip") << int(UnZip::NotAZipArchive) << "Invalid or incompatible zip archive.";
    QTest::newRow("mismatch") << int(UnZip::HeadersMismatch) << "Inconsistent headers. Archive might be corrupted.";
    QTest::newRow("skip entry") << int(UnZip::SkipEntry) << "Unknown error.";
    QTest::newRow("skip all") << int(UnZip::SkipAllEncrypted) << "Unknown error.";
    QTest::newRow("42") << 42 << "Unknown error.";
}

void TestUnzipOpen::formatError()
{
    QFETCH(int, code);
    UnZip u;
    QTEST(u.formatError(UnZip::ErrorCode(code)), "text");
}

void TestUnzipOpen::emptyArchive()
{
    UnZip u;
    QBuffer buf;
    QCOMPARE(openBytes(u, buf, ZipBuilder::emptyArchive()), UnZip::Ok);
    QVERIFY(u.isOpen());
    QVERIFY(u.fileList().isEmpty());
    QVERIFY(u.entryList().isEmpty());
    QTemporaryDir dir;
    QCOMPARE(u.extractAll(dir.path()), UnZip::Ok);
    QCOMPARE(u.extractFiles({"a"}, dir.path()), UnZip::Ok);
    QCOMPARE(u.verifyArchive(), UnZip::Ok);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(u.extractFile("a", &out), UnZip::NotFound);
    QCOMPARE(u.extractFile("a", dir.path()), UnZip::NotFound);
    QVERIFY(treeOf(dir.path()).isEmpty());
}

void TestUnzipOpen::tooSmallAndMissing()
{
    UnZip u;
    QBuffer buf;
    // 21 bytes is one less than the 22-byte fixed end record, the smallest archive there can be,
    // so it is refused. The same holds for no bytes at all.
    QCOMPARE(openBytes(u, buf, ZipBuilder::emptyArchive().left(21)), UnZip::NotAZipArchive);
    QVERIFY(!u.isOpen());
    QCOMPARE(openBytes(u, buf, QByteArray()), UnZip::NotAZipArchive);
    // A path that does not exist gives NotFound, not OpenFailed.
    QCOMPARE(u.openArchive(QStringLiteral("/nonexistent/plix/archive.zip")), UnZip::NotFound);
    // The cast picks the QIODevice overload. Without it, nullptr would not choose between the
    // overloads.
    QCOMPARE(u.openArchive(static_cast<QIODevice *>(nullptr)), UnZip::InvalidDevice);
    QVERIFY(!u.isOpen());

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // After the failed opens there is no archive, so every operation reports NoArchiveOpen and the
    // comment is empty.
    QCOMPARE(u.extractFile("a", &out), UnZip::NoArchiveOpen);
    QCOMPARE(u.extractAll(QDir::tempPath()), UnZip::NoArchiveOpen);
    QCOMPARE(u.extractFiles({"a"}, QDir::tempPath()), UnZip::NoArchiveOpen);
    QCOMPARE(u.verifyArchive(), UnZip::NoArchiveOpen);
    QVERIFY(u.archiveComment().isEmpty());
}

void TestUnzipOpen::comments_data()
{
    QTest::addColumn<int>("length");
    // 22 is the size of the fixed end record. 65535 is the largest value of the 16-bit comment
    // length, and the rows just below it probe the limit of the backward search.
    for (int n : {1, 2, 3, 4, 21, 22, 23, 65532, 65533, 65534, 65535})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestUnzipOpen::comments()
{
    QFETCH(int, length);
    // The comment is letters cycling from 'a' with no zero byte. For 30 bytes it reads
    // "abc...zabcd".
    QByteArray comment(length, '\0');
    for (int i = 0; i < length; ++i)
        comment[i] = char('a' + i % 26);
    UnZip u;
    QBuffer buf;
    QCOMPARE(openBytes(u, buf, twoEntryArchive(comment)), UnZip::Ok);
    // The letters are ASCII, so the Latin-1 conversion gives the same text as UTF-8.
    QCOMPARE(u.archiveComment(), QString::fromLatin1(comment));
    QCOMPARE(u.fileList(), QStringList({"a.txt", "dir/b.txt"}));

    // The comment is taken up to its first zero byte, as UTF-8.
    QByteArray cut = comment;
    // A zero byte is placed at the middle. For length 4 the comment is cut to "ab", and for length
    // 1 it becomes empty.
    cut[length / 2] = '\0';
    QCOMPARE(openBytes(u, buf, ZipBuilder::emptyArchive(cut)), UnZip::Ok);
    QCOMPARE(u.archiveComment(), QString::fromLatin1(comment.left(length / 2)));
}

void TestUnzipOpen::trailingBytes_data()
{
    // Bytes behind a comment-less end record move it back by that much; the
    // backward search reads in blocks, so cover the block boundaries. It
    // looks no further back than the longest comment would put the record.
    QTest::addColumn<int>("junk");
    QTest::addColumn<bool>("found");
    // Up to 65535 trailing bytes look like the longest comment the record could have, so the
    // record is still found.
    for (int n : {1, 3, 65532, 65533, 65534, 65535})
        QTest::newRow(qPrintable(QString::number(n))) << n << true;
    for (int n : {65536, 65537, 131066, 300000})
        QTest::newRow(qPrintable(QString::number(n))) << n << false;
}

void TestUnzipOpen::trailingBytes()
{
    QFETCH(int, junk);
    QFETCH(bool, found);
    UnZip u;
    QBuffer buf;
    if (!found) {
        QCOMPARE(openBytes(u, buf, twoEntryArchive() + QByteArray(junk, 'j')), UnZip::NotAZipArchive);
        return;
    }
    // Beyond finding the record, the entries must still be readable from their original offsets.
    QCOMPARE(openBytes(u, buf, twoEntryArchive() + QByteArray(junk, 'j')), UnZip::Ok);
    QCOMPARE(u.fileList().size(), 2);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(u.extractFile("a.txt", &out), UnZip::Ok);
    QCOMPARE(out.data(), QByteArray("alpha"));
}

void TestUnzipOpen::lastEndRecordWins()
{
    // A second end record behind the first: the one nearest to the end counts.
    UnZip u;
    QBuffer buf;
    // The 70000 bytes push the first end record out of the search window of the second. The search
    // from the end finds the second record first anyway.
    QCOMPARE(openBytes(u, buf, twoEntryArchive("first") + QByteArray(70000, 'x') + ZipBuilder::emptyArchive("second")),
             UnZip::Ok);
    QCOMPARE(u.archiveComment(), QStringLiteral("second"));
    // The second record describes an empty directory, so none of the first archive's entries are
    // listed.
    QVERIFY(u.fileList().isEmpty());
}

void TestUnzipOpen::notAnArchive()
{
    UnZip u;
    QBuffer buf;
    QCOMPARE(openBytes(u, buf, noise(400000)), UnZip::NotAZipArchive);
    QVERIFY(!u.isOpen());
    // A signature in the last 21 bytes cannot start a whole record.
    QByteArray tail = noise(100) + ZipBuilder::emptyArchive().left(4) + QByteArray(17, 'z');
    QCOMPARE(openBytes(u, buf, tail), UnZip::NotAZipArchive);
}

void TestUnzipOpen::largeFileThatIsNoArchive()
{
    // 8 GiB of nothing (a sparse file costs no disk) behind an archive's
    // bytes: refused after a look at its end, however large it is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("large.odt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray archive = twoEntryArchive("c");
    QCOMPARE(f.write(archive), qint64(archive.size()));
    // The file is grown to 8 GiB after the archive's bytes. The real end record then lies far
    // before the last 65535+22 bytes, so the search cannot reach it.
    QVERIFY(f.resize(qint64(8) << 30));
    f.close();
    UnZip u;
    QCOMPARE(u.openArchive(path), UnZip::NotAZipArchive);
    QVERIFY(!u.isOpen());
}

void TestUnzipOpen::openByName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.zip");
    QVERIFY(writeFile(path, twoEntryArchive("c")));
    UnZip u;
    QCOMPARE(u.openArchive(path), UnZip::Ok);
    QCOMPARE(u.archiveComment(), QStringLiteral("c"));
    QCOMPARE(u.extractAll(dir.filePath("out")), UnZip::Ok);
    QCOMPARE(readFile(dir.filePath("out/dir/b.txt")), QByteArray(500, 'b'));

    const QString bad = dir.filePath("bad.zip");
    // The text is longer than 22 bytes, so it is refused for its content and not for its size.
    QVERIFY(writeFile(bad, "not an archive at all, but long enough"));
    QCOMPARE(u.openArchive(bad), UnZip::NotAZipArchive);
    QVERIFY(!u.isOpen());
    // The failed opening released the file: it can be removed and replaced.
    QVERIFY(QFile::remove(bad));

    QVERIFY(writeFile(bad, "x"));
    // With every permission removed, opening must fail. The test is skipped for users whose rights
    // let them read the file anyway.
    QFile::setPermissions(bad, QFileDevice::Permissions());
    if (QFile(bad).open(QIODevice::ReadOnly))
        QSKIP("running with permissions that can read any file");
    // An existing file that cannot be opened gives OpenFailed, not NotFound.
    QCOMPARE(u.openArchive(bad), UnZip::OpenFailed);
}

void TestUnzipOpen::skippedRecords_data()
{
    // Each row makes the middle record one the reader skips: an unsupported method, a version
    // needed above what it takes, a 4.5 record whose size sits in the 64-bit extension, or an
    // empty name.
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("method 12") << 12 << 20 << QByteArray("skip.txt");
    QTest::newRow("method 1") << 1 << 20 << QByteArray("skip.txt");
    QTest::newRow("version 4.5, 64-bit sizes") << 8 << 45 << QByteArray("skip.txt");
    QTest::newRow("version 4.6") << 8 << 46 << QByteArray("skip.txt");
    QTest::newRow("version 2.1") << 0 << 21 << QByteArray("skip.txt");
    QTest::newRow("no name") << 0 << 20 << QByteArray();
}

void TestUnzipOpen::skippedRecords()
{
    QFETCH(int, method);
    QFETCH(int, version);
    QFETCH(QByteArray, name);
    ZipBuilder b;
    b.add(ZipBuilder::stored("first.txt", "1"));
    ZipBuilder::Entry skipped = ZipBuilder::stored(name, "skipped");
    skipped.method = uint16_t(method);
    skipped.versionNeeded = uint16_t(version);
    // A non-empty extra field and a non-empty comment force the reader to step over every variable
    // part to reach last.txt correctly.
    skipped.centralExtra = QByteArray(9, 'e');
    skipped.comment = "entry comment";
    if (version == 45)
        skipped.uncompressedSize = 0xFFFFFFFFu;  // in the 64-bit extension
    b.add(skipped);
    b.add(ZipBuilder::stored("last.txt", "3"));
    UnZip u;
    QBuffer buf;
    QCOMPARE(openBytes(u, buf, b.finish()), UnZip::Ok);
    QCOMPARE(u.fileList(), QStringList({"first.txt", "last.txt"}));
    QVERIFY(!u.contains(QString::fromLatin1(name)));
    // A reader of the whole archive can tell that something is missing.
    QCOMPARE(u.skippedEntries(), 1);
    u.closeArchive();
    // closeArchive resets the count along with the rest of the archive's state.
    QCOMPARE(u.skippedEntries(), 0);
}

void TestUnzipOpen::version45Within32Bits()
{
    // Writers with the 64-bit extensions mark small entries 4.5 too; an entry
    // whose fields all fit in 32 bits needs none of it.
    ZipBuilder b;
    ZipBuilder::Entry marked = ZipBuilder::deflated("styles.xml", QByteArray(3000, 's'));
    marked.versionNeeded = 45;
    // Header id 1 with a data size of 0 is a 64-bit extension field that holds no values.
    marked.centralExtra = QByteArray("\x01\x00\x00\x00", 4);  // an empty 64-bit extension field
    b.add(marked);
    UnZip u;
    QBuffer buf;
    QCOMPARE(openBytes(u, buf, b.finish()), UnZip::Ok);
    QCOMPARE(u.fileList(), QStringList{"styles.xml"});
    QCOMPARE(u.skippedEntries(), 0);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(u.extractFile("styles.xml", &out), UnZip::Ok);
    QCOMPARE(out.data(), QByteArray(3000, 's'));
}

void TestUnzipOpen::laterRecordReplacesEarlier()
{
    ZipBuilder b;
    b.add(ZipBuilder::stored("same.txt", "old"));
    // Both records share one name, so fileList holds it once and extraction uses the later record.
    b.add(ZipBuilder::stored("same.txt", "new"));
    UnZip u;
    QBuffer buf;
    QCOMPARE(openBytes(u, buf, b.finish()), UnZip::Ok);
    QCOMPARE(u.fileList(), QStringList({"same.txt"}));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(u.extractFile("same.txt", &out), UnZip::Ok);
    QCOMPARE(out.data(), QByteArray("new"));
}

void TestUnzipOpen::truncatedCentralDirectory()
{
    // The directory runs into the end of the device after one good record:
    // the end record points at a copy of the records kept in its comment.
    ZipBuilder b;
    b.add(ZipBuilder::stored("one.txt", "first"));
    b.add(ZipBuilder::stored("two.txt", "second"));
    const QByteArray full = b.finish();
    // local is the size of the local headers and data, which is where the end record starts in
    // bytes.
    const int local = b.localPart().size();
    // These are the central records alone, without the 22-byte end record that finish appended.
    const QByteArray records = full.mid(local, full.size() - 22 - local);
    // The fixed central record takes 46 bytes, plus 7 for "one.txt".
    const int firstRecord = 46 + 7;
    // "PK" starts what looks like a second record signature, then the device ends.
    const QByteArray cut = records.left(firstRecord) + "PK";
    // The directory offset local+22 points just past the end record's fixed part, into its
    // comment, where the cut records are stored. The record count still says 2.
    const QByteArray bytes = b.localPart() + ZipBuilder::endRecord(2, 0, uint32_t(local + 22), cut);

    UnZip u;
    QBuffer buf;
    // The first record is read and the second runs off the device. The archive stays open with
    // what was accepted.
    QCOMPARE(openBytes(u, buf, bytes), UnZip::PartlyCorrupted);
    QVERIFY(u.isOpen());
    QCOMPARE(u.fileList(), QStringList({"one.txt"}));
    QTemporaryDir dir;
    QCOMPARE(u.extractAll(dir.path()), UnZip::Ok);
    QCOMPARE(readFile(dir.filePath("one.txt")), QByteArray("first"));

    // Nothing accepted before the end of the device: the archive is refused.
    const QByteArray none = b.localPart() + ZipBuilder::endRecord(2, 0, uint32_t(local + 22), "PK");
    QCOMPARE(openBytes(u, buf, none), UnZip::Corrupted);
    QVERIFY(!u.isOpen());
}

void TestUnzipOpen::centralRecordCutShort()
{
    ZipBuilder b;
    b.add(ZipBuilder::stored("one.txt", "first"));
    const QByteArray full = b.finish();
    const int local = b.localPart().size();
    const QByteArray records = full.mid(local, full.size() - 22 - local);
    UnZip u;
    QBuffer buf;
    // Signature present, fixed part short; then the name short.
    for (int keep : {20, 46 + 3}) {
        const QByteArray bytes = b.localPart() + ZipBuilder::endRecord(1, 0, uint32_t(local + 22), records.left(keep));
        QCOMPARE(openBytes(u, buf, bytes), UnZip::ReadFailed);
        QVERIFY(!u.isOpen());
    }
    // The central directory offset lies beyond the device.
    QCOMPARE(openBytes(u, buf, ZipBuilder::endRecord(1, 0, 1000, QByteArray())), UnZip::SeekFailed);
    // The comment length runs past the end.
    ZipBuilder::EndRecord longComment;
    // The length field claims 50 comment bytes while only the 5 of "short" follow.
    longComment.commentLength = 50;
    QCOMPARE(openBytes(u, buf, ZipBuilder::endRecord(0, 0, 0, "short", longComment)), UnZip::ReadFailed);
}

void TestUnzipOpen::entryList()
{
    ZipBuilder b;
    ZipBuilder::Entry file = ZipBuilder::deflated("docs/readme.txt", QByteArray(300, 'r'));
    // The seconds are even, so they survive the DOS time's two-second steps.
    file.time = ZipBuilder::dosTime(14, 7, 58);
    file.date = ZipBuilder::dosDate(2021, 7, 15);
    // The lone byte 0xE9 is not valid UTF-8, yet the reader must return it as "é".
    file.comment = "caf\xe9";
    b.add(file);
    b.add(ZipBuilder::directory("docs/"));
    ZipBuilder::Entry locked = ZipBuilder::stored("locked.bin", QByteArray(20, 'l'));
    // Bit 0 of the general purpose flags marks the entry as encrypted.
    locked.flags = 0x0001;
    b.add(locked);
    UnZip u;
    QBuffer buf;
    QCOMPARE(openBytes(u, buf, b.finish()), UnZip::Ok);
    const QList<UnZip::ZipEntry> list = u.entryList();
    QCOMPARE(list.size(), 3);
    // "docs/" comes first although it was added second, so the list does not follow record order.
    QCOMPARE(list[0].filename, QStringLiteral("docs/"));
    QCOMPARE(list[0].type, UnZip::Directory);
    QCOMPARE(list[0].compression, UnZip::Stored);
    QCOMPARE(list[1].filename, QStringLiteral("docs/readme.txt"));
    QCOMPARE(list[1].type, UnZip::File);
    QCOMPARE(list[1].compression, UnZip::Deflated);
    QCOMPARE(list[1].uncompressedSize, 300u);
    QCOMPARE(list[1].compressedSize, file.compressedSize);
    QCOMPARE(list[1].crc, ZipBuilder::crc(QByteArray(300, 'r')));
    QCOMPARE(list[1].comment, QString::fromUtf8("caf\xc3\xa9"));
    QCOMPARE(list[1].lastModified, QDateTime(QDate(2021, 7, 15), QTime(14, 7, 58), Qt::LocalTime));
    QVERIFY(!list[1].encrypted);
    QCOMPARE(list[2].filename, QStringLiteral("locked.bin"));
    QVERIFY(list[2].encrypted);
    QVERIFY(u.contains("docs/readme.txt"));
    // Name lookup is case-sensitive.
    QVERIFY(!u.contains("DOCS/readme.txt"));
}

void TestUnzipOpen::reopenAndClose()
{
    UnZip u;
    // The password is set once, before both archives are opened.
    u.setPassword("kept");
    QBuffer first, second;
    QCOMPARE(openBytes(u, first, twoEntryArchive("one")), UnZip::Ok);
    // Opening a second archive replaces the first without a closeArchive in between.
    QCOMPARE(openBytes(u, second, ZipBuilder::emptyArchive("two")), UnZip::Ok);
    QCOMPARE(u.archiveComment(), QStringLiteral("two"));
    QVERIFY(u.fileList().isEmpty());
    u.closeArchive();
    QVERIFY(!u.isOpen());
    QVERIFY(u.archiveComment().isEmpty());
    // A caller's device is neither closed nor deleted.
    QVERIFY(second.isOpen());
    // Closing an archive that is already closed is allowed.
    u.closeArchive();
}

void TestUnzipOpen::deviceDestroyed()
{
    UnZip u;
    // The buffer is on the heap so it can be deleted while the archive is still open. The archive
    // must then report that it is closed.
    auto *buf = new QBuffer;
    buf->setData(twoEntryArchive());
    QCOMPARE(u.openArchive(buf), UnZip::Ok);
    delete buf;
    QVERIFY(!u.isOpen());
    QVERIFY(u.fileList().isEmpty());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(u.extractFile("a.txt", &out), UnZip::NoArchiveOpen);
}

void TestUnzipOpen::deviceOpenedReadOnly()
{
    UnZip u;
    QBuffer buf;
    buf.setData(twoEntryArchive());
    QVERIFY(!buf.isOpen());
    QCOMPARE(u.openArchive(&buf), UnZip::Ok);
    QVERIFY(buf.isOpen());
    // openArchive opens a closed device itself, and only for reading.
    QCOMPARE(buf.openMode() & QIODevice::ReadWrite, QIODevice::ReadOnly);
}

QTEST_GUILESS_MAIN(TestUnzipOpen)
#include "tst_unzip_open.moc"
