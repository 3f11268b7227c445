// Archives written by Info-ZIP zip, read back by the reader.
#include "unzip.h"
#include "ziptestutil.h"
#include "tools.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every file in the tree gets this modification time, and compareTrees expects it back on each
// extracted file. It has an even number of seconds because the DOS time fields of a ZIP entry keep
// only two-second steps. The "-X" option leaves out the extended time fields, so the DOS time is
// all that is stored.
const QDateTime sourceTime(QDate(2020, 5, 6), QTime(7, 8, 10), Qt::LocalTime);

// A small tree: a file too small to compress, a compressible one, one that
// is not, an empty file and an empty directory.
void makeTree(const QString &root)
{
    writeFile(root + "/small.txt", "tiny");
    writeFile(root + "/docs/text.xml", QByteArray(20000, 'x') + "<end/>");
    writeFile(root + "/docs/pictures/noise.bin", noise(300000));
    writeFile(root + "/empty.dat", QByteArray());
    QDir().mkpath(root + "/hollow");
    // Entries ending in '/' are directories. They keep whatever time the file system gives them,
    // so only files are stamped here and only files are checked later.
    for (const QString &rel : treeOf(root)) {
        if (!rel.endsWith('/')) {
            QFile f(root + "/" + rel);
            // setFileTime needs an open file, so the file is opened only to set its time. Its
            // contents stay as writeFile left them.
            f.open(QIODevice::ReadWrite);
            f.setFileTime(sourceTime, QFileDevice::FileModificationTime);
        }
    }
}

// Both trees must list the same relative paths, including empty directories. Each file must then
// match in bytes and carry sourceTime, while directories are checked only for being present.
void compareTrees(const QString &expected, const QString &actual)
{
    QCOMPARE(treeOf(actual), treeOf(expected));
    for (const QString &rel : treeOf(expected)) {
        if (rel.endsWith('/'))
            continue;
        QCOMPARE(readFile(actual + "/" + rel), readFile(expected + "/" + rel));
        QCOMPARE(QFileInfo(actual + "/" + rel).lastModified(), sourceTime);
    }
}

} // namespace

// Each test builds an archive with the installed Info-ZIP zip and reads it back with UnZip. Qt
// Test calls init before every test function, so each test gets a new temporary directory and a
// freshly looked-up tool.
class TestUnzipInfoZip : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void tree_data();
    void tree();
    void passwords();
    void streamedEncrypted();
    void streamedFromStdin();
    void archiveComment();

private:
    // The path of the zip executable that findTool returns. An empty string means the tool was not
    // found.
    QString m_zip;
    // Replaced in init. reset() deletes the previous test's directory together with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUnzipInfoZip::init()
{
    m_zip = findTool("zip");
    if (m_zip.isEmpty())
        PLIX_CHECKER_MISSING("tool not installed: zip");
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestUnzipInfoZip::tree_data()
{
    QTest::addColumn<QStringList>("options");
    // "-r" recurses into directories and "-X" drops extra attributes. "-0" stores entries without
    // compression, and "-9" uses the strongest deflate level.
    QTest::newRow("deflated") << QStringList{"-r", "-X"};
    QTest::newRow("stored") << QStringList{"-r", "-X", "-0"};
    QTest::newRow("best") << QStringList{"-r", "-X", "-9"};
}

void TestUnzipInfoZip::tree()
{
    QFETCH(QStringList, options);
    const QString src = m_dir->filePath("src");
    makeTree(src);
    const QString archive = m_dir->filePath("t.zip");
    // The tool runs with src as its working directory and "." as input, so entry names are
    // relative paths such as "docs/text.xml".
    const ToolRun run = runTool(m_zip, options + QStringList{archive, "."}, src);
    QVERIFY2(run.ok(), run.err.constData());

    UnZip u;
    QCOMPARE(u.openArchive(archive), UnZip::Ok);
    // The empty directory has no file below it, so it only survives if the tool wrote its own
    // "hollow/" entry.
    QVERIFY(u.contains("hollow/"));
    QCOMPARE(u.verifyArchive(), UnZip::Ok);
    const QString out = m_dir->filePath("out");
    QCOMPARE(u.extractAll(out), UnZip::Ok);
    compareTrees(src, out);
}

void TestUnzipInfoZip::passwords()
{
    writeFile(m_dir->filePath("a.txt"), "plain entry");
    writeFile(m_dir->filePath("z.txt"), QByteArray(5000, 'z'));
    writeFile(m_dir->filePath("s.txt"), "tiny");
    const QString archive = m_dir->filePath("p.zip");
    QVERIFY(runTool(m_zip, {"-X", archive, "a.txt"}, m_dir->path()).ok());
    // The second run appends to the same archive. a.txt stays unencrypted, while z.txt and s.txt
    // get the password.
    QVERIFY(runTool(m_zip, {"-X", "-P", "secret", archive, "z.txt", "s.txt"}, m_dir->path()).ok());

    UnZip u;
    QCOMPARE(u.openArchive(archive), UnZip::Ok);
    const QList<UnZip::ZipEntry> list = u.entryList();
    QCOMPARE(list.size(), 3);
    QVERIFY(!list[0].encrypted);
    QVERIFY(list[2].encrypted);

    // A wrong password passes the one-byte check of a header in 256 (the
    // headers are random): take one that both encrypted entries refuse.
    QString wrongPassword;
    // With the one-in-256 check, a candidate is refused by both entries with a chance of about
    // (255/256)^2, so needing all 16 tries is practically impossible.
    for (int i = 0; i < 16 && wrongPassword.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("wrong%1").arg(i);
        u.setPassword(candidate);
        bool refused = true;
        for (const char *name : {"z.txt", "s.txt"}) {
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            const UnZip::ErrorCode ec = u.extractFile(name, &buf);
            // Every wrong password must fail. A code other than SkipEntry means the check byte
            // matched by chance and the data failed later, so that candidate is not used.
            QVERIFY(ec != UnZip::Ok);
            refused = refused && ec == UnZip::SkipEntry;
        }
        if (refused)
            wrongPassword = candidate;
    }
    QVERIFY(!wrongPassword.isEmpty());
    u.setPassword(wrongPassword);
    QTemporaryDir wrong;
    // The encrypted entry named last is passed over and gives the result.
    QCOMPARE(u.extractAll(wrong.path()), UnZip::SkipEntry);
    // Only the plain entry reaches the disk. The refused entries leave no file behind.
    QCOMPARE(treeOf(wrong.path()), QStringList({"a.txt"}));

    // The password is changed on the archive that is already open, with no need to reopen it.
    u.setPassword("secret");
    QTemporaryDir right;
    QCOMPARE(u.extractAll(right.path()), UnZip::Ok);
    QCOMPARE(readFile(right.filePath("z.txt")), QByteArray(5000, 'z'));
    QCOMPARE(readFile(right.filePath("s.txt")), QByteArray("tiny"));
    QCOMPARE(u.verifyArchive(), UnZip::Ok);
}

void TestUnzipInfoZip::streamedEncrypted()
{
    // Written to a pipe: data descriptors, and the check byte from the time.
    const QByteArray content = noise(70000) + QByteArray(70000, 'r');
    writeFile(m_dir->filePath("r.bin"), content);
    // An archive name of "-" makes zip write to standard output. The bytes in run.out are then
    // read through a QBuffer, not a file.
    const ToolRun run = runTool(m_zip, {"-X", "-P", "pw", "-", "r.bin"}, m_dir->path());
    QVERIFY2(run.ok(), run.err.constData());
    QBuffer archive;
    archive.setData(run.out);
    UnZip u;
    u.setPassword("pw");
    QCOMPARE(u.openArchive(&archive), UnZip::Ok);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QCOMPARE(u.extractFile("r.bin", &buf), UnZip::Ok);
    QCOMPARE(out, content);
}

void TestUnzipInfoZip::streamedFromStdin()
{
    const QByteArray content = QByteArray(100000, 's') + noise(1000);
    // -fz- keeps the entry free of ZIP64 fields, which the reader does not take.
    const ToolRun run = runTool(m_zip, {"-fz-", "-", "-"}, m_dir->path(), content);
    QVERIFY2(run.ok(), run.err.constData());
    QBuffer archive;
    archive.setData(run.out);
    UnZip u;
    QCOMPARE(u.openArchive(&archive), UnZip::Ok);
    QCOMPARE(u.fileList(), QStringList({"-"}));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QCOMPARE(u.extractFile("-", &buf), UnZip::Ok);
    QCOMPARE(out, content);
}

void TestUnzipInfoZip::archiveComment()
{
    writeFile(m_dir->filePath("a.txt"), "a");
    const QString archive = m_dir->filePath("c.zip");
    // "-z" makes zip read the archive comment from standard input, which is supplied here as the
    // last argument.
    const ToolRun run = runTool(m_zip, {"-X", "-z", archive, "a.txt"}, m_dir->path(), "Log book template\nsecond line\n");
    QVERIFY2(run.ok(), run.err.constData());
    UnZip u;
    QCOMPARE(u.openArchive(archive), UnZip::Ok);
    // Info-ZIP stores the comment with CR LF line ends, without the last one.
    QCOMPARE(u.archiveComment(), QStringLiteral("Log book template\r\nsecond line"));
}

QTEST_GUILESS_MAIN(TestUnzipInfoZip)
#include "tst_unzip_infozip.moc"
