// Writing archives: life of the writer, entries, levels, encryption, layout,
// limits and failures.
#include "unzip.h"
#include "zip.h"
#include "zip_p.h"
#include "zipbuilder.h"
#include "ziplayout.h"
#include "ziptestutil.h"
#include "tools.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Words that deflate levels treat differently.
QByteArray prose(int size, uint32_t seed = 7)
{
    static const char *const words[] = {"wind", "depth", "speed", "heading", "engine", "tank",
                                        "north", "east", "knots", "metres", "log", "buoy"};
    QByteArray b;
    while (b.size() < size) {
        // A linear congruential step. Bits from 16 up pick one of the twelve words, and about one
        // gap in five ends a sentence instead of holding a space. The same seed always gives the
        // same text.
        seed = seed * 1103515245u + 12345u;
        b += words[(seed >> 16) % 12];
        b += (seed >> 8) % 5 == 0 ? ".\n" : " ";
    }
    // Cut to the exact size, since the last word may run past it.
    return b.left(size);
}

// Lowers the file size limit for one scope; writes past it fail with EFBIG.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the test
        // process.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit r = saved;
        // Only the soft limit is lowered; the destructor puts back the saved limits.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    struct rlimit saved;
};

// Accepts any position and discards what is written.
class NullDevice : public QIODevice
{
public:
    // Reports the furthest position ever reached by a seek or a write, so the device looks as
    // large as the writer's offsets.
    qint64 size() const override { return m_end; }
    bool seek(qint64 pos) override
    {
        m_end = qMax(m_end, pos);
        return QIODevice::seek(pos);
    }

protected:
    // Reading always fails, and written bytes are dropped, so only positions and sizes can be
    // checked.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        m_end = qMax(m_end, pos() + len);
        return len;
    }

private:
    qint64 m_end = 0;
};

// Extracts one entry from an archive held in memory. On failure it returns a marker text instead
// of data, so a failed comparison shows whether opening failed or which error code extraction
// gave.
QByteArray extracted(const QByteArray &archive, const QString &name, const QString &password = QString())
{
    QBuffer in;
    in.setData(archive);
    UnZip u;
    u.setPassword(password);
    if (u.openArchive(&in) != UnZip::Ok)
        return "<not opened>";
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    const UnZip::ErrorCode ec = u.extractFile(name, &buf);
    return ec == UnZip::Ok ? out : "<error " + QByteArray::number(ec) + ">";
}

} // namespace

class TestZipWrite : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void formatError_data();
    void formatError();
    void createAndCloseAtOnce();
    void commentAfterCreate();
    void createByName();
    void devices();
    void destructorFinishes();
    void levels_data();
    void levels();
    void layout();
    void sameNameTwice();
    void entryFields();
    void encrypted();
    void encryptionHeadersDiffer();
    void sourceChangesWhileRead_data();
    void sourceChangesWhileRead();
    void failedEntryLeavesArchiveUsable();
    void closeFailureDeletesFile();
    void fileSizeLimitDuringEntry();
    void namesNeverAbsolute_data();
    void namesNeverAbsolute();
    void limits();
    void sourceTooLarge();
    void tooManyEntries();
    void commentCapped();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &rel) const { return m_dir->filePath(rel); }
};

void TestZipWrite::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestZipWrite::formatError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok") << int(Zip::Ok) << "ZIP operation completed successfully.";
    QTest::newRow("zlib init") << int(Zip::ZlibInitFailed) << "Failed to initialize or load zlib library.";
    QTest::newRow("zlib") << int(Zip::ZlibFailed) << "zlib library error.";
    // FileExists has no text of its own here and prints the same as the out-of-range code 42.
    QTest::newRow("file exists") << int(Zip::FileExists) << "Unknown error.";
    QTest::newRow("open") << int(Zip::OpenFailed) << "Unable to create or open file.";
    QTest::newRow("no archive") << int(Zip::NoArchiveOpen) << "No archive has been created yet.";
    QTest::newRow("not found") << int(Zip::NotFound) << "File or directory does not exist.";
    QTest::newRow("read") << int(Zip::ReadFailed) << "File read error.";
    QTest::newRow("write") << int(Zip::WriteFailed) << "File write error.";
    QTest::newRow("seek") << int(Zip::SeekFailed) << "File seek error.";
    QTest::newRow("42") << 42 << "Unknown error.";
}

void TestZipWrite::formatError()
{
    QFETCH(int, code);
    Zip z;
    QTEST(z.formatError(Zip::ErrorCode(code)), "text");
    // The same number means another thing to the reader.
    if (code == 3)
        QVERIFY(UnZip().formatError(UnZip::ErrorCode(code)) != z.formatError(Zip::ErrorCode(code)));
}

void TestZipWrite::createAndCloseAtOnce()
{
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QVERIFY(z.isOpen());
    z.setArchiveComment("note");
    QCOMPARE(z.closeArchive(), Zip::Ok);
    QVERIFY(!z.isOpen());
    // The bytes must equal a freshly built empty archive carrying the comment: no entries, only
    // the end record.
    QCOMPARE(buf.data(), ZipBuilder::emptyArchive("note"));
    // Closing leaves the caller's buffer open, and a second close with no archive open still
    // returns Ok.
    QVERIFY(buf.isOpen());
    QCOMPARE(z.closeArchive(), Zip::Ok);
}

void TestZipWrite::commentAfterCreate()
{
    Zip z;
    z.setArchiveComment("too early");
    QCOMPARE(z.createArchive(path("a.zip")), Zip::Ok);
    // A comment set before any archive exists is dropped and not carried into the next archive.
    QVERIFY(z.archiveComment().isEmpty());
    QCOMPARE(z.closeArchive(), Zip::Ok);
    QCOMPARE(readFile(path("a.zip")), ZipBuilder::emptyArchive());

    QCOMPARE(z.createArchive(path("b.zip")), Zip::Ok);
    z.setArchiveComment("in time");
    QCOMPARE(z.closeArchive(), Zip::Ok);
    QCOMPARE(readFile(path("b.zip")), ZipBuilder::emptyArchive("in time"));
}

void TestZipWrite::createByName()
{
    Zip z;
    QVERIFY(writeFile(path("exists.zip"), "keep me"));
    // With overwrite false, an existing file is refused and its contents stay untouched.
    QCOMPARE(z.createArchive(path("exists.zip"), false), Zip::FileExists);
    QVERIFY(!z.isOpen());
    QCOMPARE(readFile(path("exists.zip")), QByteArray("keep me"));
    // An empty name gives NotFound and a missing folder gives OpenFailed. After either, no archive
    // is open and the add calls report NoArchiveOpen.
    QCOMPARE(z.createArchive(QString()), Zip::NotFound);
    QCOMPARE(z.createArchive(path("no/such/dir/x.zip")), Zip::OpenFailed);
    QVERIFY(!z.isOpen());
    QCOMPARE(z.addFile(path("exists.zip")), Zip::NoArchiveOpen);
    QCOMPARE(z.addDirectory(m_dir->path()), Zip::NoArchiveOpen);

    QCOMPARE(z.createArchive(path("exists.zip"), true), Zip::Ok);
    // Overwriting truncates the file as soon as the archive is created, before any entry is
    // written.
    QCOMPARE(QFileInfo(path("exists.zip")).size(), qint64(0));
    QCOMPARE(z.closeArchive(), Zip::Ok);
    QCOMPARE(readFile(path("exists.zip")), ZipBuilder::emptyArchive());
}

void TestZipWrite::devices()
{
    Zip z;
    QCOMPARE(z.createArchive(static_cast<QIODevice *>(nullptr)), Zip::OpenFailed);
    FailingDevice pipe(1 << 20, true);
    QCOMPARE(z.createArchive(&pipe), Zip::OpenFailed);
    QVERIFY(!z.isOpen());
    QVERIFY(!pipe.isOpen());

    // A device destroyed while open drops the archive unfinished.
    auto *buf = new QBuffer;
    QCOMPARE(z.createArchive(buf), Zip::Ok);
    QVERIFY(buf->isOpen());
    // Deleting the buffer while the archive is open makes the writer drop the archive: isOpen
    // turns false, and closeArchive then has nothing left to do.
    delete buf;
    QVERIFY(!z.isOpen());
    QCOMPARE(z.closeArchive(), Zip::Ok);

    // Starting on another device finishes the archive still open.
    QBuffer first, second;
    QCOMPARE(z.createArchive(&first), Zip::Ok);
    QVERIFY(writeFile(path("f.txt"), "f"));
    QCOMPARE(z.addFile(path("f.txt")), Zip::Ok);
    z.setArchiveComment("shared");
    // Creating on second first finishes the archive on first with its entry and comment. The
    // comment also carries over to the new, empty archive.
    QCOMPARE(z.createArchive(&second), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    QCOMPARE(extracted(first.data(), "f.txt"), QByteArray("f"));
    QCOMPARE(parseLayout(first.data()).comment, QByteArray("shared"));
    QCOMPARE(second.data(), ZipBuilder::emptyArchive("shared"));
}

void TestZipWrite::destructorFinishes()
{
    QVERIFY(writeFile(path("d.txt"), prose(500)));
    QBuffer buf;
    {
        // The writer goes out of scope without closeArchive, and the entry can still be extracted,
        // for a buffer and for a named file alike.
        Zip z;
        QCOMPARE(z.createArchive(&buf), Zip::Ok);
        QCOMPARE(z.addFile(path("d.txt")), Zip::Ok);
    }
    QCOMPARE(extracted(buf.data(), "d.txt"), prose(500));
    {
        Zip z;
        QCOMPARE(z.createArchive(path("named.zip")), Zip::Ok);
        QCOMPARE(z.addFile(path("d.txt")), Zip::Ok);
    }
    QCOMPARE(extracted(readFile(path("named.zip")), "d.txt"), prose(500));
}

void TestZipWrite::levels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");   // zlib level, 0 stored
    const int full = Zip::LevelByTypeFull;
    // 60 bytes is the threshold: a smaller entry is stored whatever level is asked for.
    QTest::newRow("59 bytes at level 9") << "small.dat" << 59 << int(Zip::Level9) << 0;
    QTest::newRow("60 bytes at level 9") << "small.dat" << 60 << int(Zip::Level9) << 9;
    QTest::newRow("level 1") << "a.dat" << 20000 << int(Zip::Level1) << 1;
    QTest::newRow("store only") << "a.dat" << 20000 << int(Zip::StoreOnly) << 0;
    QTest::newRow("auto is 5") << "a.txt" << 20000 << int(Zip::LevelAuto) << 5;
    // Under LevelByTypeFull the suffix decides the level, regardless of letter case. The first and
    // last rows of each kind test the ends of its group of suffixes, and a name with no suffix
    // gets level 5.
    QTest::newRow("photo.JPEG") << "photo.JPEG" << 20000 << full << 2;
    QTest::newRow("photo.jpeg") << "photo.jpeg" << 20000 << full << 2;
    QTest::newRow("photo.jpg") << "photo.jpg" << 20000 << full << 2;
    QTest::newRow("notes.TXT") << "notes.TXT" << 20000 << full << 9;
    QTest::newRow("content.xml") << "content.xml" << 20000 << full << 9;
    QTest::newRow("backup.tar.gz") << "backup.tar.gz" << 20000 << full << 5;
    QTest::newRow("setup.exe") << "setup.exe" << 20000 << full << 0;
    QTest::newRow("no suffix") << "README" << 20000 << full << 5;
    QTest::newRow("first stored") << "a.7z" << 20000 << full << 0;
    QTest::newRow("last stored") << "a.zip" << 20000 << full << 0;
    QTest::newRow("first fast") << "a.asf" << 20000 << full << 2;
    QTest::newRow("last fast") << "a.wmv" << 20000 << full << 2;
    QTest::newRow("first best") << "a.asp" << 20000 << full << 9;
    QTest::newRow("last best") << "a.xst" << 20000 << full << 9;
    // Plain LevelByType also deflates an .odt file at level 2.
    QTest::newRow("by type") << "a.odt" << 20000 << int(Zip::LevelByType) << 2;
    QTest::newRow("mimetype") << "mimetype" << 39 << full << 0;
    // At 700000 bytes the stream is long, and it must still match zlib's own output exactly.
    QTest::newRow("several blocks") << "big.csv" << 700000 << full << 9;
}

void TestZipWrite::levels()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, requested);
    QFETCH(int, expected);
    const QByteArray content = prose(size);
    QVERIFY(writeFile(path(name), content));
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addFile(path(name), Zip::CompressionLevel(requested)), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);

    const ZipLayout l = parseLayout(buf.data());
    QVERIFY(l.ok);
    QCOMPARE(l.locals.size(), 1);
    const ZipRecord &r = l.locals[0];
    if (expected == 0) {
        QCOMPARE(r.method, uint16_t(0));
        QCOMPARE(r.data, content);
    } else {
        QCOMPARE(r.method, uint16_t(8));
        // zlib itself at the expected level gives the same stream; the
        // neighbouring levels give others, so the level is pinned down.
        QCOMPARE(r.data, ZipBuilder::rawDeflate(content, expected));
    }
    QCOMPARE(extracted(buf.data(), name), content);
}

void TestZipWrite::layout()
{
    QVERIFY(writeFile(path("src/b.txt"), "bravo"));
    QVERIFY(writeFile(path("src/a.txt"), "alpha"));
    QVERIFY(writeFile(path("src/C.txt"), "charlie"));
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addFile(path("src/b.txt")), Zip::Ok);
    QCOMPARE(z.addFile(path("src/a.txt")), Zip::Ok);
    QCOMPARE(z.addFile(path("src/C.txt"), "sub", Zip::LevelAuto), Zip::Ok);
    z.setArchiveComment("comment");
    QCOMPARE(z.closeArchive(), Zip::Ok);

    const ZipLayout l = parseLayout(buf.data());
    QVERIFY(l.ok);
    // Local headers follow the order of the calls. The central directory is sorted by name in byte
    // order, so "sub/C.txt" comes after "b.txt".
    QCOMPARE(namesOf(l.locals), QList<QByteArray>({"b.txt", "a.txt", "sub/C.txt"}));
    QCOMPARE(namesOf(l.centrals), QList<QByteArray>({"a.txt", "b.txt", "sub/C.txt"}));
    QCOMPARE(l.totalEntries, uint16_t(3));
    // The end record points at the first central header, and the central directory size spans from
    // there up to the end record.
    QCOMPARE(int(l.centralDirOffset), l.centrals[0].offset);
    QCOMPARE(int(l.centralDirSize), l.endOffset - l.centrals[0].offset);
    QCOMPARE(l.comment, QByteArray("comment"));
    for (const ZipRecord &c : l.centrals) {
        const auto local = std::find_if(l.locals.begin(), l.locals.end(),
                                        [&](const ZipRecord &r) { return r.name == c.name; });
        // Each central record must repeat the offset, CRC and sizes of its local header.
        QCOMPARE(int(c.localHeaderOffset), local->offset);
        QCOMPARE(c.crc, local->crc);
        QCOMPARE(c.compressedSize, local->compressedSize);
        QCOMPARE(c.uncompressedSize, local->uncompressedSize);
    }
}

void TestZipWrite::sameNameTwice()
{
    QVERIFY(writeFile(path("one/same.txt"), "first"));
    QVERIFY(writeFile(path("two/same.txt"), "second"));
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addFile(path("one/same.txt")), Zip::Ok);
    QCOMPARE(z.addFile(path("two/same.txt")), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    const ZipLayout l = parseLayout(buf.data());
    QCOMPARE(namesOf(l.locals), QList<QByteArray>({"same.txt", "same.txt"}));
    QCOMPARE(l.centrals.size(), 1);
    // The central record points at the second local header. The bytes of the first one stay in the
    // archive but no reader reaches them.
    QCOMPARE(int(l.centrals[0].localHeaderOffset), l.locals[1].offset);
    QCOMPARE(extracted(buf.data(), "same.txt"), QByteArray("second"));
}

void TestZipWrite::entryFields()
{
    QVERIFY(writeFile(path("t.txt"), prose(1000)));
    QFile f(path("t.txt"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // 14:07:59 is stored as 14:07:58, since DOS time keeps only even seconds.
    QVERIFY(f.setFileTime(QDateTime(QDate(2021, 7, 15), QTime(14, 7, 59), Qt::UTC), QFileDevice::FileModificationTime));
    f.close();
    QDir().mkpath(path("tree/empty"));
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addFile(path("t.txt")), Zip::Ok);
    QCOMPARE(z.addDirectory(path("tree")), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);

    const ZipLayout l = parseLayout(buf.data());
    // t.txt comes first. tree/ follows, because no file came directly from it, and then
    // tree/empty/.
    QCOMPARE(namesOf(l.centrals), QList<QByteArray>({"t.txt", "tree/", "tree/empty/"}));
    const ZipRecord &file = l.centrals[0];
    // Version made by 0, version needed 2.0, no flags, and deflated at the default level.
    QCOMPARE(file.versionMadeBy, uint16_t(0));
    QCOMPARE(file.versionNeeded, uint16_t(20));
    QCOMPARE(file.flags, uint16_t(0));
    QCOMPARE(file.method, uint16_t(8));
    QCOMPARE(file.time, ZipBuilder::dosTime(14, 7, 58));
    QCOMPARE(file.date, ZipBuilder::dosDate(2021, 7, 15));
    QCOMPARE(file.crc, ZipBuilder::crc(prose(1000)));
    QCOMPARE(file.uncompressedSize, 1000u);
    for (int i : {1, 2}) {
        const ZipRecord &dir = l.centrals[i];
        QCOMPARE(dir.method, uint16_t(0));
        QCOMPARE(dir.crc, 0u);
        QCOMPARE(dir.compressedSize, 0u);
        QCOMPARE(dir.uncompressedSize, 0u);
    }
}

void TestZipWrite::encrypted()
{
    const QByteArray content = prose(3000);
    QVERIFY(writeFile(path("secret.txt"), content));
    QVERIFY(writeFile(path("tiny.txt"), "tiny"));
    QDir().mkpath(path("folder/empty"));
    QBuffer buf;
    Zip z;
    z.setPassword("s3cret");
    QCOMPARE(z.password(), QStringLiteral("s3cret"));
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addFile(path("secret.txt")), Zip::Ok);
    QCOMPARE(z.addFile(path("tiny.txt")), Zip::Ok);
    QCOMPARE(z.addDirectory(path("folder")), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);

    const ZipLayout l = parseLayout(buf.data());
    QVERIFY(l.ok);
    // Directory entries stay unencrypted and have no data descriptor.
    for (const ZipRecord &r : l.locals) {
        if (r.name.endsWith('/')) {
            QCOMPARE(r.flags, uint16_t(0));
            QVERIFY(r.descriptor.isEmpty());
            continue;
        }
        // Encrypted, with a data descriptor: it starts with its signature, then repeats the CRC
        // and both sizes of the local record.
        QCOMPARE(r.flags, uint16_t(0x0009));
        QCOMPARE(layout32(r.descriptor, 0), 0x08074b50u);
        QCOMPARE(layout32(r.descriptor, 4), r.crc);
        QCOMPARE(layout32(r.descriptor, 8), r.compressedSize);
        QCOMPARE(layout32(r.descriptor, 12), r.uncompressedSize);
    }
    QCOMPARE(l.locals[1].name, QByteArray("tiny.txt"));
    // tiny.txt is stored, being under 60 bytes, and its compressed size is its 4 bytes plus the
    // 12-byte encryption header.
    QCOMPARE(l.locals[1].compressedSize, 4u + 12u);
    QCOMPARE(l.locals[1].method, uint16_t(0));

    QCOMPARE(extracted(buf.data(), "secret.txt", "s3cret"), content);
    QCOMPARE(extracted(buf.data(), "tiny.txt", "s3cret"), QByteArray("tiny"));
    // A wrong password passes the one-byte check of a header in 256 and then
    // decrypts garbage that the CRC refuses; the others are passed over.
    int passedOver = 0;
    // Every wrong password must fail. passedOver counts the tries that end in the one error code
    // checked, and at least one of the sixteen must.
    for (int i = 0; i < 16; ++i) {
        const QByteArray result = extracted(buf.data(), "tiny.txt", QStringLiteral("wrong%1").arg(i));
        QVERIFY(result.startsWith("<error "));
        passedOver += result == "<error 16>";
    }
    QVERIFY(passedOver > 0);

    // Clearing leaves an empty password, so the writer's next entries would not be encrypted.
    z.clearPassword();
    QVERIFY(z.password().isEmpty());
}

void TestZipWrite::encryptionHeadersDiffer()
{
    // Same password, same content, same second: the headers must still differ.
    QVERIFY(writeFile(path("x.txt"), prose(200)));
    QBuffer buf;
    Zip z;
    z.setPassword("pw");
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    // Four copies under different roots share the content, the password and the file's timestamp.
    for (const char *root : {"a", "b", "c", "d"})
        QCOMPARE(z.addFile(path("x.txt"), root, Zip::Level6), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    const ZipLayout l = parseLayout(buf.data());
    QCOMPARE(l.locals.size(), 4);
    QSet<QByteArray> headers;
    // The first 12 bytes of each entry's data are its encryption header, so four distinct headers
    // mean none was repeated.
    for (const ZipRecord &r : l.locals)
        headers.insert(r.data.left(12));
    QCOMPARE(headers.size(), 4);
}

void TestZipWrite::sourceChangesWhileRead_data()
{
    QTest::addColumn<int>("sizeAtStart");
    QTest::addColumn<int>("sizeRead");
    QTest::addColumn<int>("level");
    QTest::newRow("grows, deflated") << 1000 << 400000 << int(Zip::Level6);
    QTest::newRow("shrinks, deflated") << 400000 << 1000 << int(Zip::Level6);
    QTest::newRow("grows, stored") << 1000 << 5000 << int(Zip::StoreOnly);
    QTest::newRow("shrinks to nothing") << 5000 << 0 << int(Zip::Level6);
}

void TestZipWrite::sourceChangesWhileRead()
{
    QFETCH(int, sizeAtStart);
    QFETCH(int, sizeRead);
    QFETCH(int, level);
    QVERIFY(writeFile(path("log.csv"), prose(sizeAtStart)));
    const QFileInfo info(path("log.csv"));
    // The stale info, holding the old size, is what createEntry receives, while the file on disk
    // then gets another size.
    QCOMPARE(info.size(), qint64(sizeAtStart));   // cached from now on
    const QByteArray now = prose(sizeRead, 99);
    QVERIFY(writeFile(path("log.csv"), now));

    // ZipPrivate is used directly because its createEntry takes a QFileInfo, which lets the test
    // pass in the stale one.
    ZipPrivate p;
    QBuffer buf;
    QCOMPARE(p.createArchive(&buf), Zip::Ok);
    QCOMPARE(p.createEntry(info, QString(), Zip::CompressionLevel(level)), Zip::Ok);
    QCOMPARE(p.closeArchive(), Zip::Ok);

    QCOMPARE(extracted(buf.data(), "log.csv"), now);
    const ZipLayout l = parseLayout(buf.data());
    // Both headers must record the size actually read, not the one cached in the info.
    QCOMPARE(l.locals[0].uncompressedSize, uint32_t(sizeRead));
    QCOMPARE(l.centrals[0].uncompressedSize, uint32_t(sizeRead));
}

void TestZipWrite::failedEntryLeavesArchiveUsable()
{
    QVERIFY(writeFile(path("big.bin"), noise(100000)));
    QVERIFY(writeFile(path("ok.txt"), prose(300)));
    // Writes beyond 5000 bytes fail here, so the large noise file fails partway through its entry.
    // The limit is raised after that entry, before the next one.
    FailingDevice dev(5000);
    Zip z;
    QCOMPARE(z.createArchive(&dev), Zip::Ok);
    QCOMPARE(z.addFile(path("big.bin")), Zip::WriteFailed);
    dev.limit = 1 << 30;
    QCOMPARE(z.addFile(path("ok.txt")), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    QBuffer in;
    in.setData(dev.data);
    UnZip u;
    QCOMPARE(u.openArchive(&in), UnZip::Ok);
    // A reader sees no trace of the failed entry, and the entry after it extracts and verifies.
    QVERIFY(u.contains("ok.txt"));
    QVERIFY(!u.contains("big.bin"));
    QCOMPARE(u.verifyArchive(), UnZip::Ok);
    QCOMPARE(extracted(dev.data, "ok.txt"), prose(300));
}

void TestZipWrite::closeFailureDeletesFile()
{
    QVERIFY(writeFile(path("a.txt"), prose(2000)));
    Zip z;
    QCOMPARE(z.createArchive(path("out.zip")), Zip::Ok);
    QCOMPARE(z.addFile(path("a.txt")), Zip::Ok);
    // End of the only entry: a 30-byte local header, the 5-byte name "a.txt", and the deflated
    // data, which matches zlib at level 9. Ten bytes beyond that cannot hold even one central
    // header.
    const qint64 entriesEnd = 30 + 5 + ZipBuilder::rawDeflate(prose(2000), 9).size();
    {
        FileSizeLimit limit(rlim_t(entriesEnd + 10));
        QCOMPARE(z.closeArchive(), Zip::WriteFailed);
    }
    // The named file that createArchive made is deleted, and the writer is closed.
    QVERIFY(!QFileInfo::exists(path("out.zip")));
    QVERIFY(!z.isOpen());

    // A caller's device is left as it is.
    FailingDevice dev(entriesEnd + 10);
    QCOMPARE(z.createArchive(&dev), Zip::Ok);
    QCOMPARE(z.addFile(path("a.txt")), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::WriteFailed);
    QVERIFY(dev.isOpen());
    // The caller's device stays open, and its data ends exactly at the entry.
    QCOMPARE(dev.data.size(), int(entriesEnd));
}

void TestZipWrite::fileSizeLimitDuringEntry()
{
    QVERIFY(writeFile(path("big.bin"), noise(300000)));
    Zip z;
    QCOMPARE(z.createArchive(path("out.zip")), Zip::Ok);
    {
        FileSizeLimit limit(100000);
        const Zip::ErrorCode ec = z.addFile(path("big.bin"));
        // Depending on where the limit is hit, either a write or a seek back to the header fails.
        QVERIFY2(ec == Zip::WriteFailed || ec == Zip::SeekFailed, qPrintable(QString::number(ec)));
        QVERIFY(z.closeArchive() != Zip::Ok);
    }
    QVERIFY(!QFileInfo::exists(path("out.zip")));
}

void TestZipWrite::namesNeverAbsolute_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("name");
    // Leading slashes and backslashes, and a drive letter with or without a slash, are removed
    // from the root. A bare "/" leaves only the file name.
    QTest::newRow("slash") << "/abs" << QByteArray("abs/f.txt");
    QTest::newRow("slashes") << "//abs//" << QByteArray("abs/f.txt");
    QTest::newRow("backslash") << "\\abs" << QByteArray("abs/f.txt");
    QTest::newRow("drive") << "C:/abs" << QByteArray("abs/f.txt");
    QTest::newRow("drive without slash") << "c:abs" << QByteArray("abs/f.txt");
    QTest::newRow("only slash") << "/" << QByteArray("f.txt");
}

void TestZipWrite::namesNeverAbsolute()
{
    QFETCH(QString, root);
    QVERIFY(writeFile(path("f.txt"), "f"));
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addFile(path("f.txt"), root, Zip::LevelAuto), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    QTEST(parseLayout(buf.data()).centrals.value(0).name, "name");
}

void TestZipWrite::limits()
{
    QVERIFY(writeFile(path("f.txt"), "f"));

    // A name that its 16-bit length field cannot hold. The entry writer is
    // called directly: a file list would add a directory entry of its own.
    QBuffer buf;
    ZipPrivate p;
    QCOMPARE(p.createArchive(&buf), Zip::Ok);
    // 70000 is past the 65535 a 16-bit length field holds, so the entry is refused with nothing
    // written.
    QCOMPARE(p.createEntry(QFileInfo(path("f.txt")), QString(70000, 'n'), Zip::LevelAuto), Zip::WriteFailed);
    QCOMPARE(buf.size(), qint64(0));
    QCOMPARE(p.createEntry(QFileInfo(path("f.txt")), QString(65530, 'n'), Zip::LevelAuto), Zip::Ok);
    QCOMPARE(p.closeArchive(), Zip::Ok);
    // The stored name is 65535 bytes long, the most its length field can hold.
    QCOMPARE(parseLayout(buf.data()).centrals.value(0).name.size(), 65535);
    // reset readies the same ZipPrivate for another archive.
    p.reset();

    // An archive that already reaches 4 GiB takes no more entries and no
    // central directory.
    NullDevice far;
    QVERIFY(far.open(QIODevice::WriteOnly));
    // The archive starts 4 GiB into the device, so its first offset already needs more than 32
    // bits.
    QVERIFY(far.seek(qint64(1) << 32));
    QCOMPARE(p.createArchive(&far), Zip::Ok);
    QCOMPARE(p.createEntry(QFileInfo(path("f.txt")), QString(), Zip::LevelAuto), Zip::WriteFailed);
    // The refused entry leaves the position untouched, and closing fails because the central
    // directory cannot be placed.
    QCOMPARE(far.pos(), qint64(1) << 32);
    QCOMPARE(p.closeArchive(), Zip::WriteFailed);
    p.reset();
}

// A source of 4 GiB (sparse) is refused before anything is written. Apart
// from the other limits: not every file system makes such a file.
void TestZipWrite::sourceTooLarge()
{
    QFile big(path("huge.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // resize on a file system with sparse files allocates no data blocks; anywhere else the slot
    // is skipped.
    if (!big.resize(qint64(1) << 32))
        QSKIP("no sparse file of 4 GiB here");
    big.close();
    ZipPrivate p;
    QBuffer buf;
    QCOMPARE(p.createArchive(&buf), Zip::Ok);
    QCOMPARE(p.createEntry(QFileInfo(path("huge.bin")), QString(), Zip::LevelAuto), Zip::WriteFailed);
    // The size is checked before a single byte is written, and closing then gives a valid empty
    // archive.
    QCOMPARE(buf.size(), qint64(0));
    QCOMPARE(p.closeArchive(), Zip::Ok);
    QFile::remove(path("huge.bin"));
}

void TestZipWrite::tooManyEntries()
{
    // Directory entries carry no data, so many of them cost little.
    QDir().mkpath(path("d"));
    const QFileInfo dir(path("d"));
    ZipPrivate p;
    QBuffer buf;
    QCOMPARE(p.createArchive(&buf), Zip::Ok);
    // 65535 is the largest count the 16-bit entry fields of the end record can hold.
    for (int i = 0; i < 65535; ++i)
        QCOMPARE(p.createEntry(dir, QString::number(i) + "/", Zip::StoreOnly), Zip::Ok);
    const qint64 full = buf.size();
    QCOMPARE(p.createEntry(dir, QStringLiteral("one more/"), Zip::StoreOnly), Zip::WriteFailed);
    QCOMPARE(buf.size(), full);
    // Replacing an entry does not add one.
    QCOMPARE(p.createEntry(dir, QStringLiteral("7/"), Zip::StoreOnly), Zip::Ok);
    QCOMPARE(p.closeArchive(), Zip::Ok);
    const ZipLayout l = parseLayout(buf.data());
    QVERIFY(l.ok);
    QCOMPARE(l.totalEntries, uint16_t(65535));
    QCOMPARE(l.centrals.size(), 65535);
}

void TestZipWrite::commentCapped()
{
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.setArchiveComment(QString(70000, 'c')), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    const ZipLayout l = parseLayout(buf.data());
    QVERIFY(l.ok);
    // The 70000-character comment is cut to 65535, the most its length field holds, and
    // setArchiveComment still returns Ok.
    QCOMPARE(l.comment, QByteArray(65535, 'c'));
}

QTEST_GUILESS_MAIN(TestZipWrite)
#include "tst_zip_write.moc"
