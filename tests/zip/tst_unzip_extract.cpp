// Extracting entries: header checks, CRC, inflation limits, directories and
// names that try to leave the target directory.
#include "unzip.h"
#include "filesizelimit.h"
#include "zipbuilder.h"
#include "ziptestutil.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Lets Entry serve as a QTest data column in the _data functions below.
Q_DECLARE_METATYPE(ZipBuilder::Entry)

namespace {

// Keeps the buffer and the archive reader together, with buf declared first, so the reader is
// destroyed before the device it reads.
struct Opened {
    QBuffer buf;
    UnZip u;
    explicit Opened(const QByteArray &bytes, UnZip::ErrorCode expected = UnZip::Ok)
    {
        buf.setData(bytes);
        const UnZip::ErrorCode ec = u.openArchive(&buf);
        // A wrong open result only warns; the test goes on and its own checks then fail on the
        // unopened archive.
        if (ec != expected)
            qWarning() << "opening gave" << ec;
    }
};

// Entries are added in list order, each local part directly after the last, and the central
// directory follows in the same order.
QByteArray archiveOf(std::initializer_list<ZipBuilder::Entry> entries)
{
    ZipBuilder b;
    for (const auto &e : entries)
        b.add(e);
    return b.finish();
}

// Hands back what reached the buffer even when extraction fails, so tests can check that failed
// entries wrote nothing, or only part of their data.
UnZip::ErrorCode extractToBuffer(UnZip &u, const QString &name, QByteArray *out)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    const UnZip::ErrorCode ec = u.extractFile(name, &buf);
    *out = buf.data();
    return ec;
}

// Gives -1 when stat fails, which no expected timestamp matches.
time_t mtimeOf(const QString &path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mtime : -1;
}

} // namespace

class TestUnzipExtract : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void intoDevicePosition();
    void descriptors_data();
    void descriptors();
    void headerMismatch_data();
    void headerMismatch();
    void failedCheckIsRemembered();
    void crcMismatch();
    void emptyEntries();
    void damagedDeflate();
    void deflateStopsAtCompressedSize();
    void bombStaysWithinDeclaredSize_data();
    void bombStaysWithinDeclaredSize();
    void shortEncryptedEntry();
    void writeFailure();
    void fullDiskInDirectory_data();
    void fullDiskInDirectory();
    void restoresTime();
    void flattenAndTestOnly();
    void noOutputDirCreation();
    void extractFiles();
    void extractAllStopsAtCorruptedEntry();
    void traversal_data();
    void traversal();
    void harmlessDotNames_data();
    void harmlessDotNames();
};

void TestUnzipExtract::roundTrip_data()
{
    QTest::addColumn<ZipBuilder::Entry>("entry");
    QTest::addColumn<QByteArray>("content");
    const QByteArray small = "hello, archive";
    // Noise barely compresses, so 700000 bytes stay large in both stored and deflated form.
    const QByteArray big = noise(700000);
    // Inflates to more than one output buffer per input block.
    const QByteArray zeros(3 * 262144 + 17, '\0');
    QTest::newRow("stored small") << ZipBuilder::stored("f", small) << small;
    QTest::newRow("deflated small") << ZipBuilder::deflated("f", small) << small;
    QTest::newRow("stored several blocks") << ZipBuilder::stored("f", big) << big;
    QTest::newRow("deflated several blocks") << ZipBuilder::deflated("f", big) << big;
    // 786449 zero bytes at level 9 shrink to a very short stream.
    QTest::newRow("deflated highly compressible") << ZipBuilder::deflated("f", zeros, 9) << zeros;
    // Level 0 still writes a deflate stream, made of uncompressed blocks, so method 8 is read with
    // no real compression.
    QTest::newRow("deflated level 0") << ZipBuilder::deflated("f", big.left(1000), 0) << big.left(1000);
}

// Checks the same entry through three paths: into a device, into a directory, and the CRC check
// alone.
void TestUnzipExtract::roundTrip()
{
    QFETCH(ZipBuilder::Entry, entry);
    QFETCH(QByteArray, content);
    Opened o(archiveOf({entry}));
    QByteArray out;
    QCOMPARE(extractToBuffer(o.u, "f", &out), UnZip::Ok);
    QCOMPARE(out, content);
    QTemporaryDir dir;
    QCOMPARE(o.u.extractAll(dir.path()), UnZip::Ok);
    QCOMPARE(readFile(dir.filePath("f")), content);
    QCOMPARE(o.u.verifyArchive(), UnZip::Ok);
}

// "payload" is written from position 3 over "3456789", leaving the buffer 10 bytes long with its
// position at the end, and the device stays open for its owner.
void TestUnzipExtract::intoDevicePosition()
{
    Opened o(archiveOf({ZipBuilder::deflated("f", "payload")}));
    QBuffer buf;
    buf.setData("0123456789");
    buf.open(QIODevice::ReadWrite);
    buf.seek(3);
    QCOMPARE(o.u.extractFile("f", &buf), UnZip::Ok);
    QCOMPARE(buf.data(), QByteArray("012payload"));
    QCOMPARE(buf.pos(), qint64(10));
    QVERIFY(buf.isOpen());
    QCOMPARE(o.u.extractFile("f", static_cast<QIODevice *>(nullptr)), UnZip::InvalidDevice);
}

// Every row shares one content; copies of `with` keep its zeroed local fields and bit 3, and
// change only one descriptor value, or drop the descriptor while bit 3 stays set.
void TestUnzipExtract::descriptors_data()
{
    QTest::addColumn<ZipBuilder::Entry>("entry");
    QTest::addColumn<int>("result");
    const QByteArray content = QByteArray(1000, 'd') + "end";
    auto with = ZipBuilder::deflated("f", content);
    with.streamed(ZipBuilder::DescriptorWithSignature);
    auto without = ZipBuilder::deflated("f", content);
    without.streamed(ZipBuilder::DescriptorWithoutSignature);
    auto storedWith = ZipBuilder::stored("f", content);
    storedWith.streamed();
    auto badCrc = with;
    badCrc.descriptorCrc = 1;
    auto badSize = without;
    badSize.descriptorUncompressedSize = 5;
    auto badCompressed = with;
    badCompressed.descriptorCompressedSize = with.compressedSize + 1;
    auto missing = with;
    missing.descriptor = ZipBuilder::NoDescriptor;
    // With bit 3 the local sizes are not compared, whatever they hold.
    auto localJunk = with;
    localJunk.localCrc = 0x12345678;
    localJunk.localCompressedSize = 7;
    QTest::newRow("with signature") << with << int(UnZip::Ok);
    QTest::newRow("without signature") << without << int(UnZip::Ok);
    QTest::newRow("stored with descriptor") << storedWith << int(UnZip::Ok);
    QTest::newRow("local sizes ignored") << localJunk << int(UnZip::Ok);
    QTest::newRow("descriptor crc differs") << badCrc << int(UnZip::HeadersMismatch);
    QTest::newRow("descriptor size differs") << badSize << int(UnZip::HeadersMismatch);
    QTest::newRow("descriptor compressed size differs") << badCompressed << int(UnZip::HeadersMismatch);
    // Bit 3 still promises a descriptor, so the bytes after the data do not hold the expected
    // values.
    QTest::newRow("descriptor missing") << missing << int(UnZip::HeadersMismatch);
}

void TestUnzipExtract::descriptors()
{
    QFETCH(ZipBuilder::Entry, entry);
    QFETCH(int, result);
    Opened o(archiveOf({entry}));
    QByteArray out;
    QCOMPARE(int(extractToBuffer(o.u, "f", &out)), result);
    if (result == UnZip::Ok)
        QCOMPARE(out, QByteArray(1000, 'd') + "end");
}

// Each row changes one local header field from the central record; only an extra field of its own
// length is allowed to differ.
void TestUnzipExtract::headerMismatch_data()
{
    QTest::addColumn<ZipBuilder::Entry>("entry");
    QTest::addColumn<int>("result");
    const auto base = ZipBuilder::deflated("Name.txt", QByteArray(200, 'n'));
    auto e = base;
    e.localMethod = 0;
    QTest::newRow("method") << e << int(UnZip::HeadersMismatch);
    e = base;
    e.localFlags = 0x0800;
    QTest::newRow("flags") << e << int(UnZip::HeadersMismatch);
    e = base;
    e.localTime = 1;
    QTest::newRow("time") << e << int(UnZip::HeadersMismatch);
    e = base;
    e.localDate = 0x22;
    QTest::newRow("date") << e << int(UnZip::HeadersMismatch);
    e = base;
    e.localCrc = base.crc ^ 1;
    QTest::newRow("crc") << e << int(UnZip::HeadersMismatch);
    e = base;
    e.localCompressedSize = 0;
    QTest::newRow("compressed size") << e << int(UnZip::HeadersMismatch);
    e = base;
    e.localUncompressedSize = 201;
    QTest::newRow("uncompressed size") << e << int(UnZip::HeadersMismatch);
    e = base;
    // Names are compared byte for byte, so a difference in case alone is a mismatch.
    e.localName = QByteArray("name.txt");
    QTest::newRow("name differs in case") << e << int(UnZip::HeadersMismatch);
    e = base;
    e.localName = QByteArray();
    QTest::newRow("no local name") << e << int(UnZip::HeadersMismatch);
    e = base;
    // The central record points one byte into the local signature, so no signature is found there
    // at all, which reports a different error from a mismatch.
    e.localHeaderOffset = 1;
    QTest::newRow("no local signature") << e << int(UnZip::NotAZipArchive);
    e = base;
    e.localExtra = QByteArray(33, 'x');
    QTest::newRow("local extra field skipped") << e << int(UnZip::Ok);
}

// A rejected entry must write nothing at all into the device.
void TestUnzipExtract::headerMismatch()
{
    QFETCH(ZipBuilder::Entry, entry);
    QFETCH(int, result);
    Opened o(archiveOf({entry}));
    QByteArray out;
    QCOMPARE(int(extractToBuffer(o.u, "Name.txt", &out)), result);
    if (result == UnZip::Ok)
        QCOMPARE(out, QByteArray(200, 'n'));
    else
        QVERIFY(out.isEmpty());
}

void TestUnzipExtract::failedCheckIsRemembered()
{
    // Offset 0 holds a good stored entry: a retry must not read it instead.
    ZipBuilder b;
    b.add(ZipBuilder::stored("good", "good bytes"));
    auto bad = ZipBuilder::stored("bad", "good bytes");
    bad.localName = QByteArray("BAD");
    b.add(bad);
    Opened o(b.finish());
    QByteArray out;
    // The second call must give the same answer as the first, and the good entry stays readable
    // afterwards.
    QCOMPARE(extractToBuffer(o.u, "bad", &out), UnZip::HeadersMismatch);
    QCOMPARE(extractToBuffer(o.u, "bad", &out), UnZip::HeadersMismatch);
    QVERIFY(out.isEmpty());
    QCOMPARE(extractToBuffer(o.u, "good", &out), UnZip::Ok);
}

void TestUnzipExtract::crcMismatch()
{
    // Only the central CRC changes; with no local override the local header carries the same wrong
    // value, so the headers agree and only the data check fails.
    auto e = ZipBuilder::deflated("f.txt", QByteArray(300, 'c'));
    e.crc ^= 0x80000000u;
    Opened o(archiveOf({e}));
    QTemporaryDir dir;
    QCOMPARE(o.u.extractFile("f.txt", dir.path()), UnZip::Corrupted);
    // The partly written file is gone after the failure.
    QVERIFY(treeOf(dir.path()).isEmpty());
    QCOMPARE(o.u.verifyArchive(), UnZip::Corrupted);
}

void TestUnzipExtract::emptyEntries()
{
    auto zero = ZipBuilder::stored("empty.txt", QByteArray());
    auto zeroBadCrc = ZipBuilder::stored("bad.txt", QByteArray());
    // The CRC-32 of no bytes is 0, so 7 can never match, even with nothing to inflate.
    zeroBadCrc.crc = 7;
    Opened o(archiveOf({zero, zeroBadCrc}));
    QTemporaryDir dir;
    QCOMPARE(o.u.extractFile("empty.txt", dir.path()), UnZip::Ok);
    QVERIFY(QFileInfo(dir.filePath("empty.txt")).isFile());
    QCOMPARE(QFileInfo(dir.filePath("empty.txt")).size(), qint64(0));
    QCOMPARE(o.u.extractFile("bad.txt", dir.path()), UnZip::Corrupted);
    QVERIFY(!QFileInfo::exists(dir.filePath("bad.txt")));
}

void TestUnzipExtract::damagedDeflate()
{
    const QByteArray content = noise(5000) + QByteArray(5000, 'q');
    auto e = ZipBuilder::deflated("f.bin", content);
    // Sixteen 0xFF bytes in the middle of the stream may stop inflate, or yield output that fails
    // the CRC, so either error is accepted.
    for (int i = 0; i < 16; ++i)
        e.data[e.data.size() / 2 + i] = char(0xFF);
    Opened o(archiveOf({e}));
    QTemporaryDir dir;
    const UnZip::ErrorCode ec = o.u.extractFile("f.bin", dir.path());
    QVERIFY2(ec == UnZip::ZlibFailed || ec == UnZip::Corrupted, qPrintable(QString::number(ec)));
    QVERIFY(!QFileInfo::exists(dir.filePath("f.bin")));
}

void TestUnzipExtract::deflateStopsAtCompressedSize()
{
    // The stream is cut short by the declared compressed size; what follows
    // in the archive is not fed to inflate.
    const QByteArray content = noise(4000);
    auto e = ZipBuilder::deflated("f", content);
    // Both headers are halved together, so they agree, and the size check cannot be what fails.
    e.compressedSize = uint32_t(e.data.size() / 2);
    e.localCompressedSize = e.compressedSize;
    Opened o(archiveOf({e}));
    QByteArray out;
    QCOMPARE(extractToBuffer(o.u, "f", &out), UnZip::Corrupted);
    QVERIFY(out.size() < content.size());
}

// 8388607 stops the output one byte before the real 8 MiB, so even a one-byte overrun is caught.
void TestUnzipExtract::bombStaysWithinDeclaredSize_data()
{
    QTest::addColumn<int>("declared");
    QTest::newRow("1 KiB") << 1024;
    QTest::newRow("one byte short") << 8 * 1024 * 1024 - 1;
}

void TestUnzipExtract::bombStaysWithinDeclaredSize()
{
    QFETCH(int, declared);
    const QByteArray zeros(8 * 1024 * 1024, '\0');
    auto e = ZipBuilder::deflated("bomb.bin", zeros, 9);
    // Only the central size is lowered; the local header keeps the real one.
    e.uncompressedSize = uint32_t(declared);
    Opened o(archiveOf({e}));
    QByteArray out;
    QCOMPARE(extractToBuffer(o.u, "bomb.bin", &out), UnZip::Corrupted);
    // Output must stop at the declared size rather than run to the 8 MiB the stream holds.
    QVERIFY(out.size() <= declared);
    QTemporaryDir dir;
    QCOMPARE(o.u.extractAll(dir.path()), UnZip::Corrupted);
    QVERIFY(!QFileInfo::exists(dir.filePath("bomb.bin")));
}

void TestUnzipExtract::shortEncryptedEntry()
{
    auto e = ZipBuilder::stored("locked", "0123456789");
    // Bit 0 marks the entry encrypted, but its ten bytes are fewer than the 12-byte header that
    // traditional ZIP encryption puts before the data.
    e.flags = 0x0001;
    ZipBuilder b;
    b.add(e);
    // The following entry is there so that reading beyond the short data would find bytes, not the
    // end of the archive.
    b.add(ZipBuilder::stored("next", QByteArray(100, 'n')));
    Opened o(b.finish());
    o.u.setPassword("pw");
    QByteArray out;
    QCOMPARE(extractToBuffer(o.u, "locked", &out), UnZip::Corrupted);
    QVERIFY(out.isEmpty());
}

void TestUnzipExtract::writeFailure()
{
    Opened o(archiveOf({ZipBuilder::deflated("f", noise(600000)), ZipBuilder::stored("s", noise(600000))}));
    // One inflated and one copied entry, each with a fresh device, must each turn the device's
    // failed write into WriteFailed.
    for (const char *name : {"f", "s"}) {
        FailingDevice dev(1000);
        dev.open(QIODevice::WriteOnly);
        QCOMPARE(o.u.extractFile(name, &dev), UnZip::WriteFailed);
    }
}

void TestUnzipExtract::fullDiskInDirectory_data()
{
    QTest::addColumn<bool>("deflate");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit");
    // The disk fills in the last, small piece of the entry, which the file
    // holds back until it is closed.
    QTest::newRow("stored, last piece") << false << 262144 + 1000 << 262144 + 500;
    QTest::newRow("deflated, last piece") << true << 262144 + 1000 << 262144 + 500;
    // The whole 10240-byte entry is small, and the limit of 100 is met long before its end.
    QTest::newRow("deflated, small entry") << true << 10240 << 100;
}

void TestUnzipExtract::fullDiskInDirectory()
{
    QFETCH(bool, deflate);
    QFETCH(int, size);
    QFETCH(int, limit);
    const QByteArray content = noise(size);
    Opened o(archiveOf({deflate ? ZipBuilder::deflated("big.bin", content) : ZipBuilder::stored("big.bin", content)}));
    QTemporaryDir dir;
    UnZip::ErrorCode ec;
    {
        FileSizeLimit limited{rlim_t(limit)};
        QVERIFY(limited.active());
        ec = o.u.extractAll(dir.path());
    }
    QCOMPARE(ec, UnZip::WriteFailed);
    // A file cut short by the full disk is not left behind.
    QVERIFY(!QFile::exists(dir.filePath("big.bin")));
}

void TestUnzipExtract::restoresTime()
{
    auto e = ZipBuilder::stored("t.txt", "time");
    e.time = ZipBuilder::dosTime(14, 7, 58);
    e.date = ZipBuilder::dosDate(2021, 7, 15);
    auto impossible = ZipBuilder::stored("bad-time.txt", "time");
    // 13 * 32 + 40 = 456 runs the day into the month bits and reads back as month 14, day 8, still
    // no real date.
    impossible.date = ZipBuilder::dosDate(2021, 13, 40);
    Opened o(archiveOf({e, impossible}));
    QTemporaryDir dir;
    QCOMPARE(o.u.extractAll(dir.path()), UnZip::Ok);
    // DOS stamps carry no zone, so the expected time is read as local time.
    const QDateTime expected(QDate(2021, 7, 15), QTime(14, 7, 58), Qt::LocalTime);
    QCOMPARE(mtimeOf(dir.filePath("t.txt")), time_t(expected.toSecsSinceEpoch()));
    // An impossible stamp leaves the file as written: extracted, time now.
    QCOMPARE(readFile(dir.filePath("bad-time.txt")), QByteArray("time"));
    // Within ten minutes of now counts as the time of writing.
    QVERIFY(qAbs(qint64(mtimeOf(dir.filePath("bad-time.txt"))) - QDateTime::currentSecsSinceEpoch()) < 600);
}

void TestUnzipExtract::flattenAndTestOnly()
{
    const QByteArray bytes = archiveOf({ZipBuilder::directory("a/"), ZipBuilder::directory("a/b/"),
                                        ZipBuilder::stored("a/b/c.txt", "c"), ZipBuilder::stored("top.txt", "t")});
    Opened o(bytes);
    QTemporaryDir dir;
    QCOMPARE(o.u.extractAll(dir.path(), UnZip::FlattenPaths), UnZip::Ok);
    // With flattened paths the directory entries make nothing and the files land directly in the
    // target.
    QCOMPARE(treeOf(dir.path()), QStringList({"c.txt", "top.txt"}));

    QTemporaryDir other;
    // Testing only creates nothing, not even the missing "sub" target.
    QCOMPARE(o.u.extractAll(other.filePath("sub"), UnZip::TestOnly), UnZip::Ok);
    QVERIFY(treeOf(other.path()).isEmpty());

    QCOMPARE(o.u.extractAll(other.filePath("keep")), UnZip::Ok);
    // Without options the missing "keep" target is made and the archive's tree is rebuilt under
    // it; treeOf marks directories with a trailing slash.
    QCOMPARE(treeOf(other.filePath("keep")), QStringList({"a/", "a/b/", "a/b/c.txt", "top.txt"}));
}

void TestUnzipExtract::noOutputDirCreation()
{
    Opened o(archiveOf({ZipBuilder::stored("top.txt", "t"), ZipBuilder::stored("a/in.txt", "i")}));
    QTemporaryDir dir;
    const QString target = dir.filePath("missing");
    // The target itself must exist when directory creation is off.
    QCOMPARE(o.u.extractFile("top.txt", target, UnZip::NoOutputDirCreation), UnZip::OpenFailed);
    QVERIFY(!QFileInfo::exists(target));
    // A file's own directories below the target are still made.
    QCOMPARE(o.u.extractFile("a/in.txt", target, UnZip::NoOutputDirCreation), UnZip::Ok);
    QCOMPARE(readFile(target + "/a/in.txt"), QByteArray("i"));
}

void TestUnzipExtract::extractFiles()
{
    Opened o(archiveOf({ZipBuilder::stored("a.txt", "a"), ZipBuilder::stored("b.txt", "b")}));
    QTemporaryDir dir;
    // Names not in the archive are skipped without error, so asking only for absent names still
    // returns Ok.
    QCOMPARE(o.u.extractFiles({"x", "y"}, dir.path()), UnZip::Ok);
    QVERIFY(treeOf(dir.path()).isEmpty());
    // The QDir form behaves the same; only b.txt is written.
    QCOMPARE(o.u.extractFiles({"b.txt", "nope"}, QDir(dir.path())), UnZip::Ok);
    QCOMPARE(treeOf(dir.path()), QStringList({"b.txt"}));
}

void TestUnzipExtract::extractAllStopsAtCorruptedEntry()
{
    auto bad = ZipBuilder::stored("b.txt", "bbbb");
    bad.crc = 1;
    Opened o(archiveOf({ZipBuilder::stored("c.txt", "c"), bad, ZipBuilder::stored("a.txt", "a")}));
    QTemporaryDir dir;
    QCOMPARE(o.u.extractAll(dir.path()), UnZip::Corrupted);
    // Name order: a.txt stays, b.txt is removed, c.txt is never reached.
    QCOMPARE(treeOf(dir.path()), QStringList({"a.txt"}));
}

void TestUnzipExtract::traversal_data()
{
    QTest::addColumn<QByteArray>("name");
    // Each name below would resolve outside the target by parent steps, a root, a backslash, a
    // drive letter or a NUL byte.
    QTest::newRow("../x") << QByteArray("../x");
    QTest::newRow("a/../../x") << QByteArray("a/../../x");
    QTest::newRow("/../x/y") << QByteArray("/../x/y");
    QTest::newRow("/../evil/") << QByteArray("/../evil/");
    QTest::newRow("../evil/") << QByteArray("../evil/");
    QTest::newRow("/abs/f") << QByteArray("/abs/f");
    QTest::newRow("nul") << QByteArray("ok\0../../x", 10);
    QTest::newRow("backslash parent") << QByteArray("..\\x");
    QTest::newRow("backslash root") << QByteArray("\\abs\\f");
    QTest::newRow("drive") << QByteArray("C:/x");
    QTest::newRow("drive relative") << QByteArray("c:x");
    QTest::newRow("trailing parent") << QByteArray("a/..");
    // Two parent steps are undone by a/b, and the third leaves the target.
    QTest::newRow("a/b/../../..") << QByteArray("a/b/../../../x");
}

void TestUnzipExtract::traversal()
{
    QFETCH(QByteArray, name);
    QTemporaryDir parent;
    const QString target = parent.filePath("target");
    QVERIFY(QDir().mkpath(target));
    // An absolute name would land below the parent when taken literally.
    QByteArray entryName = name;
    if (name.startsWith("/abs"))
        entryName = QFile::encodeName(parent.path()) + name;

    // The sized form keeps a NUL inside the name.
    const QString entry = QString::fromLatin1(entryName.constData(), entryName.size());
    Opened o(archiveOf({ZipBuilder::stored("before.txt", "b"), ZipBuilder::stored(entryName, "evil")}));
    // The name must be listed, so the Corrupted result below comes from the name check, not from a
    // failed lookup.
    QVERIFY(o.u.contains(entry));
    QCOMPARE(o.u.extractFile(entry, target), UnZip::Corrupted);
    // A refused name creates nothing, not even directories, next to or inside the target.
    QCOMPARE(treeOf(parent.path()), QStringList({"target/"}));
    QCOMPARE(o.u.extractAll(target), UnZip::Corrupted);
    QCOMPARE(o.u.extractAll(target, UnZip::FlattenPaths), UnZip::Corrupted);
    const QStringList after = treeOf(parent.path());
    // before.txt comes first in the archive and may already be written when the bad entry stops
    // extractAll, so both trees are accepted.
    QVERIFY2(after == QStringList({"target/"}) || after == QStringList({"target/", "target/before.txt"}),
             qPrintable(after.join(' ')));
}

void TestUnzipExtract::harmlessDotNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("path");
    // Single dots and empty segments collapse; names whose dots are more or less than exactly two
    // are kept as they are.
    QTest::newRow("a/./b.txt") << QByteArray("a/./b.txt") << "a/b.txt";
    QTest::newRow("..foo/d.txt") << QByteArray("..foo/d.txt") << "..foo/d.txt";
    QTest::newRow("foo..") << QByteArray("foo..") << "foo..";
    QTest::newRow("a/...") << QByteArray("a/...") << "a/...";
    QTest::newRow("a//b.txt") << QByteArray("a//b.txt") << "a/b.txt";
}

void TestUnzipExtract::harmlessDotNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, path);
    QTemporaryDir parent;
    const QString target = parent.filePath("target");
    Opened o(archiveOf({ZipBuilder::stored(name, "fine")}));
    QCOMPARE(o.u.extractAll(target), UnZip::Ok);
    QCOMPARE(readFile(target + "/" + path), QByteArray("fine"));
    // The first listed path must be the target itself, and the loop then checks that nothing was
    // written anywhere else.
    QVERIFY(treeOf(parent.path()).startsWith("target/"));
    for (const QString &p : treeOf(parent.path()))
        QVERIFY2(p.startsWith("target/"), qPrintable(p));
}

QTEST_GUILESS_MAIN(TestUnzipExtract)
#include "tst_unzip_extract.moc"
