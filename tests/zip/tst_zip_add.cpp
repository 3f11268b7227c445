// Adding directory trees and file lists: names, path options, directory
// entries, counters, duplicates, and a log book shaped round trip.
#include "unzip.h"
#include "zip.h"
#include "zip_p.h"
#include "ziplayout.h"
#include "ziptestutil.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Takes the list by value and returns it sorted, so a slot can compare name lists without
// depending on the order in which the entries were written.
QList<QByteArray> sorted(QList<QByteArray> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Each slot gets a fresh temporary tree from init. Most slots pack part of data/odt into a memory
// buffer and compare the sorted central directory names that result.
class TestZipAdd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void checkRootPath_data();
    void checkRootPath();
    void directoryNames_data();
    void directoryNames();
    void absolutePaths();
    void contentsFlattened();
    void emptySubdirectory();
    void walkLeavesOutHiddenAndLinks();
    void missingDirectory();
    void fileListMissing();
    void fileListNames();
    void fileListDirectory();
    void duplicates();
    void counters();
    void emptyPath();
    void logBookRoundTrip();

private:
    // Recreated by init before every slot, so files a slot writes or removes never carry over into
    // the next slot.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &rel) const { return m_dir->filePath(rel); }
    // Archive of one call on a fresh writer: its central names, sorted.
    template <typename F>
    QList<QByteArray> namesAfter(F call, Zip::ErrorCode expected = Zip::Ok);
    // Raw bytes of the archive built by the latest namesAfter call, kept so a slot can parse
    // header fields beyond the names it returns.
    QByteArray m_last;
};

void TestZipAdd::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // data/odt: a file at the top, one below, and an empty folder.
    QVERIFY(writeFile(path("data/odt/content.xml"), "<content/>"));
    QVERIFY(writeFile(path("data/odt/Pictures/p.png"), "png"));
    QVERIFY(QDir().mkpath(path("data/odt/Empty")));
}

// A mismatched error code only prints a warning, so a slot fails, if at all, on the names it
// compares. closeArchive runs whatever the call returned, so even a refused call leaves a complete
// archive to parse.
template <typename F>
QList<QByteArray> TestZipAdd::namesAfter(F call, Zip::ErrorCode expected)
{
    QBuffer buf;
    Zip z;
    z.createArchive(&buf);
    const Zip::ErrorCode ec = call(z);
    if (ec != expected)
        qWarning() << "call gave" << ec << "instead of" << expected;
    z.closeArchive();
    m_last = buf.data();
    return sorted(namesOf(parseLayout(m_last).centrals));
}

void TestZipAdd::checkRootPath_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("normalised");
    // The rows give the rules. Blank input gives an empty root, and a bare slash stays "/".
    // Whitespace is trimmed, and any trailing run of slashes and backslashes collapses to one "/".
    // A root made only of backslashes becomes "/", and inner slashes are kept.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("slash") << "/" << "/";
    QTest::newRow("plain") << "docs" << "docs/";
    QTest::newRow("trimmed") << "  docs  " << "docs/";
    QTest::newRow("one slash") << "docs/" << "docs/";
    QTest::newRow("slash run") << "docs///" << "docs/";
    QTest::newRow("backslash") << "docs\\" << "docs/";
    QTest::newRow("backslashes") << "docs\\\\" << "docs/";
    QTest::newRow("slash then backslash") << "docs/\\" << "docs/";
    QTest::newRow("only backslashes") << "\\\\" << "/";
    QTest::newRow("inner") << "a/b" << "a/b/";
}

void TestZipAdd::checkRootPath()
{
    QFETCH(QString, root);
    QTEST(::checkRootPath(root), "normalised");
}

void TestZipAdd::directoryNames_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("options");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("relative") << "" << int(Zip::PathsRelative)
                              << QList<QByteArray>{"odt/Empty/", "odt/Pictures/p.png", "odt/content.xml"};
    QTest::newRow("root with backslash") << "docs\\" << int(Zip::PathsRelative)
                                         << QList<QByteArray>{"docs/odt/Empty/", "docs/odt/Pictures/p.png",
                                                              "docs/odt/content.xml"};
    // OmitRootDir drops the "odt/" prefix but keeps the subfolder names and the empty folder's
    // entry.
    QTest::newRow("omit root dir") << "" << int(Zip::OmitRootDir)
                                   << QList<QByteArray>{"Empty/", "Pictures/p.png", "content.xml"};
    // With PathsNone every file lands directly under the root, and the empty folder leaves no
    // entry at all.
    QTest::newRow("paths none") << "x" << int(Zip::PathsNone) << QList<QByteArray>{"x/content.xml", "x/p.png"};
}

void TestZipAdd::directoryNames()
{
    QFETCH(QString, root);
    QFETCH(int, options);
    const QString dir = path("data/odt");
    // The lambda captures dir and root by reference; namesAfter calls it at once on its own fresh
    // writer.
    QTEST(namesAfter([&](Zip &z) {
              return z.addDirectory(dir, root, Zip::CompressionOptions(options), Zip::LevelAuto);
          }),
          "names");
}

void TestZipAdd::absolutePaths()
{
    // The source path itself becomes the name prefix, so the expected names are built from the
    // temporary directory at run time rather than written out.
    QByteArray parent = QFile::encodeName(path("data"));
    parent.remove(0, 1);    // names never start with "/"
    QCOMPARE(namesAfter([&](Zip &z) {
                 return z.addDirectory(path("data/odt"), QString(), Zip::PathsAbsolute, Zip::LevelAuto);
             }),
             sorted({parent + "/odt/Empty/", parent + "/odt/Pictures/p.png", parent + "/odt/content.xml"}));

    // Without a file directly in it, the top directory gets an entry too;
    // with OmitRootDir that entry has an empty name, which readers pass over.
    QVERIFY(QFile::remove(path("data/odt/content.xml")));
    QCOMPARE(namesAfter([&](Zip &z) {
                 return z.addDirectory(path("data/odt"), QString(), Zip::OmitRootDir, Zip::LevelAuto);
             }),
             QList<QByteArray>({"", "Empty/", "Pictures/p.png"}));
    // With the default options the same tree keeps its "odt" prefix, and the entry for the top
    // directory is named "odt/".
    QCOMPARE(namesAfter([&](Zip &z) { return z.addDirectory(path("data/odt")); }),
             QList<QByteArray>({"odt/", "odt/Empty/", "odt/Pictures/p.png"}));
}

void TestZipAdd::contentsFlattened()
{
    // Both files end up named a.txt because addDirectoryContents keeps only the file name of each
    // item, with no folder part.
    QVERIFY(writeFile(path("flat/a.txt"), "top"));
    QVERIFY(writeFile(path("flat/sub/a.txt"), "below"));
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addDirectoryContents(path("flat")), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    const ZipLayout l = parseLayout(buf.data());
    // Directories come first in the listing: the file from sub is written first.
    QCOMPARE(namesOf(l.locals), QList<QByteArray>({"a.txt", "a.txt"}));
    QCOMPARE(l.locals[0].data, QByteArray("below"));
    QCOMPARE(namesOf(l.centrals), QList<QByteArray>({"a.txt"}));
    // The single central record points at the second local header, the top-level file. The later
    // entry of a name replaces the earlier one in the central directory, while the earlier local
    // data stays in the bytes.
    QCOMPARE(int(l.centrals[0].localHeaderOffset), l.locals[1].offset);
}

void TestZipAdd::emptySubdirectory()
{
    QVERIFY(QDir().mkpath(path("e/only/")));
    QVERIFY(writeFile(path("e/f.txt"), "f"));
    // e itself gets no entry because f.txt comes directly from it; only the empty folder is
    // written as a directory entry.
    const QList<QByteArray> names = namesAfter([&](Zip &z) { return z.addDirectory(path("e")); });
    QCOMPARE(names, QList<QByteArray>({"e/f.txt", "e/only/"}));
    for (const ZipRecord &r : parseLayout(m_last).centrals) {
        if (r.name != "e/only/")
            continue;
        // A directory entry carries no data: method 0, a zero CRC and both sizes zero.
        QCOMPARE(r.method, uint16_t(0));
        QCOMPARE(r.crc, 0u);
        QCOMPARE(r.compressedSize, 0u);
        QCOMPARE(r.uncompressedSize, 0u);
    }
}

void TestZipAdd::walkLeavesOutHiddenAndLinks()
{
    QVERIFY(writeFile(path("w/seen.txt"), "s"));
    QVERIFY(writeFile(path("w/.hidden"), "h"));
    // The hidden folder holds an ordinary file, to show that the walk does not descend into it at
    // all.
    QVERIFY(writeFile(path("w/.hiddendir/x.txt"), "x"));
    QVERIFY(writeFile(path("outside.txt"), "o"));
    // One link points to a file outside the tree and one to a directory. Neither link, nor
    // anything reached through it, may appear.
    QVERIFY(QFile::link(path("outside.txt"), path("w/link.txt")));
    QVERIFY(QFile::link(path("data"), path("w/linkdir")));
    QCOMPARE(namesAfter([&](Zip &z) { return z.addDirectory(path("w")); }), QList<QByteArray>({"w/seen.txt"}));
}

void TestZipAdd::missingDirectory()
{
    QCOMPARE(namesAfter([&](Zip &z) { return z.addDirectory(path("nope")); }, Zip::NotFound), QList<QByteArray>());
    // A path naming a plain file is refused like one that does not exist, and no entry is written.
    QCOMPARE(namesAfter([&](Zip &z) { return z.addDirectory(path("data/odt/content.xml")); }, Zip::NotFound),
             QList<QByteArray>());
    // This writer never created an archive, so both calls report NoArchiveOpen.
    Zip closed;
    QCOMPARE(closed.addDirectory(path("data")), Zip::NoArchiveOpen);
    QCOMPARE(closed.addFiles({path("data/odt/content.xml")}), Zip::NoArchiveOpen);
}

void TestZipAdd::fileListMissing()
{
    const QStringList list{path("data/odt/content.xml"), path("missing.txt"), path("data/odt/Pictures/p.png")};
    // Without options, one missing item fails the whole list. Not a single local header is
    // written, not even for the file listed before the missing one.
    QCOMPARE(namesAfter([&](Zip &z) { return z.addFiles(list); }, Zip::NotFound), QList<QByteArray>());
    QCOMPARE(parseLayout(m_last).locals.size(), 0);
    // With SkipUnreadable the missing item is passed over, and the other two are written under
    // their bare file names.
    QCOMPARE(namesAfter([&](Zip &z) {
                 return z.addFiles(list, QString(), Zip::SkipUnreadable, Zip::LevelAuto);
             }),
             QList<QByteArray>({"content.xml", "p.png"}));
}

void TestZipAdd::fileListNames()
{
    QVERIFY(writeFile(path("job/styles.xml"), "<styles/>"));
    QVERIFY(writeFile(path("job/content.xml"), "<content/>"));
    const QStringList list{path("job/content.xml"), path("job/styles.xml")};
    QCOMPARE(namesAfter([&](Zip &z) { return z.addFiles(list); }), QList<QByteArray>({"content.xml", "styles.xml"}));
    // The root is joined to each bare file name with a "/". The addFile case shows that a root
    // already ending in "/" gets no second slash.
    QCOMPARE(namesAfter([&](Zip &z) { return z.addFiles(list, "root", Zip::LevelAuto); }),
             QList<QByteArray>({"root/content.xml", "root/styles.xml"}));
    QCOMPARE(namesAfter([&](Zip &z) { return z.addFile(path("job/styles.xml"), "r/", Zip::LevelAuto); }),
             QList<QByteArray>({"r/styles.xml"}));
}

void TestZipAdd::fileListDirectory()
{
    // The key directory of an item is two levels up from it: a listed
    // folder job/Pictures keys on the temporary folder, from which no file
    // came, so that folder gets a directory entry of its own.
    QVERIFY(writeFile(path("job/Pictures/a.png"), "a"));
    QVERIFY(writeFile(path("job/Pictures/b.png"), "b"));
    // The expected directory entry is the temporary folder's own name plus "/", which is only
    // known at run time.
    const QByteArray key = QFile::encodeName(QDir(m_dir->path()).dirName()) + "/";
    QCOMPARE(namesAfter([&](Zip &z) { return z.addFiles({path("job/Pictures")}); }),
             sorted({"Pictures/a.png", "Pictures/b.png", key}));
}

void TestZipAdd::duplicates()
{
    const QString file = path("data/odt/content.xml");
    QCOMPARE(namesAfter([&](Zip &z) {
                 // Both paths name the same file, the second one through "..". SkipDuplicates
                 // keeps just the first: one local header, not merely one central name.
                 return z.addFiles({file, path("data/odt/../odt/content.xml")}, QString(), Zip::SkipDuplicates,
                                   Zip::LevelAuto);
             }),
             QList<QByteArray>({"content.xml"}));
    QCOMPARE(parseLayout(m_last).locals.size(), 1);

    // Already written by an earlier call: passed over by the list and the walk.
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    QCOMPARE(z.addFile(file), Zip::Ok);
    // The root differs from the first call, so duplicates are matched on the source file and not
    // on the name inside the archive.
    QCOMPARE(z.addFiles({file}, "again", Zip::SkipDuplicates, Zip::LevelAuto), Zip::Ok);
    QCOMPARE(z.addDirectory(path("data/odt"), "again", Zip::SkipDuplicates, Zip::LevelAuto), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);
    // No file came directly from odt, so odt keeps a directory entry.
    QCOMPARE(sorted(namesOf(parseLayout(buf.data()).locals)),
             QList<QByteArray>({"again/odt/", "again/odt/Empty/", "again/odt/Pictures/p.png", "content.xml"}));

    // The file system tells case apart: another case is another file.
    QVERIFY(writeFile(path("case/Same.txt"), "upper"));
    QVERIFY(writeFile(path("case/same.txt"), "lower"));
    // Under SkipDuplicates the two names differing only in case still count as two sources, and
    // both are written.
    QCOMPARE(namesAfter([&](Zip &z) {
                 return z.addFiles({path("case/Same.txt"), path("case/same.txt")}, QString(), Zip::SkipDuplicates,
                                   Zip::LevelAuto);
             }),
             QList<QByteArray>({"Same.txt", "same.txt"}));
}

void TestZipAdd::counters()
{
    QBuffer buf;
    Zip z;
    QCOMPARE(z.createArchive(&buf), Zip::Ok);
    // Starting at 100 shows that addDirectory adds to the counter it is given instead of replacing
    // it.
    int n = 100;
    // Directories visited: odt, Empty, Pictures; files written: 2.
    QCOMPARE(z.addDirectory(path("data/odt"), QString(), Zip::PathsRelative, Zip::LevelAuto, &n), Zip::Ok);
    QCOMPARE(n, 105);
    QCOMPARE(z.addFiles({path("data/odt/content.xml"), path("data/odt/Pictures")}, "x", Zip::PathsRelative,
                        Zip::LevelAuto, &n),
             Zip::Ok);
    // After the list call the counter holds 3 and does not continue from 105.
    QCOMPARE(n, 3);
    QCOMPARE(z.closeArchive(), Zip::Ok);
}

void TestZipAdd::emptyPath()
{
    QCOMPARE(namesAfter([&](Zip &z) { return z.addFile(QString()); }), QList<QByteArray>());
    // 22 bytes is the size of an end of central directory record with no comment, so an empty path
    // adds nothing and leaves an empty archive.
    QCOMPARE(m_last.size(), 22);
}

void TestZipAdd::logBookRoundTrip()
{
    // An unpacked ODT shaped folder, packed the way the log book is built.
    const QString src = path("unpacked");
    QVERIFY(writeFile(src + "/mimetype", "application/vnd.oasis.opendocument.text"));
    QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content>";
    // Four thousand near-identical rows make content.xml large and highly repetitive, next to the
    // small and the incompressible files.
    for (int i = 0; i < 4000; ++i)
        content += "<text:p>Row " + QByteArray::number(i) + ": wind 12 kn, depth 8.4 m</text:p>";
    content += "</office:document-content>";
    QVERIFY(writeFile(src + "/content.xml", content));
    QVERIFY(writeFile(src + "/styles.xml", QByteArray(5000, 's')));
    QVERIFY(writeFile(src + "/META-INF/manifest.xml", "<manifest:manifest/>" + QByteArray(100, ' ')));
    // Noise in both picture files gives data that does not compress.
    QVERIFY(writeFile(src + "/Pictures/logo.png", noise(40000)));
    QVERIFY(writeFile(src + "/Thumbnails/thumbnail.png", noise(3000, 5)));
    // Configurations2/toolbar holds no files, so only directory entries can carry it through the
    // round trip.
    QVERIFY(QDir().mkpath(src + "/Configurations2/toolbar"));

    const QString archive = path("book.odt");
    Zip z;
    // Passing true lets createArchive overwrite an existing file of that name.
    QCOMPARE(z.createArchive(archive, true), Zip::Ok);
    QStringList files;
    // Items come in name order. Each top-level folder is added by its own addDirectory call, while
    // the plain files are gathered and added in a single addFiles call after all folders.
    for (const QFileInfo &fi : QDir(src).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (fi.isDir())
            QCOMPARE(z.addDirectory(fi.absoluteFilePath(), Zip::LevelByTypeFull), Zip::Ok);
        else
            files.append(fi.absoluteFilePath());
    }
    QCOMPARE(z.addFiles(files, Zip::LevelByTypeFull), Zip::Ok);
    QCOMPARE(z.setArchiveComment("Log book"), Zip::Ok);
    QCOMPARE(z.closeArchive(), Zip::Ok);

    UnZip u;
    QCOMPARE(u.openArchive(archive), UnZip::Ok);
    QCOMPARE(u.archiveComment(), QStringLiteral("Log book"));
    QCOMPARE(u.verifyArchive(), UnZip::Ok);
    const QString out = path("extracted");
    QCOMPARE(u.extractAll(out), UnZip::Ok);
    // The extracted tree must match the source tree, empty folders included, before each file's
    // bytes are compared.
    QCOMPARE(treeOf(out), treeOf(src));
    for (const QString &rel : treeOf(src)) {
        if (!rel.endsWith('/'))
            QVERIFY2(readFile(out + "/" + rel) == readFile(src + "/" + rel), qPrintable(rel));
    }
    // mimetype is under 60 bytes: stored, as ODT readers want it.
    for (const ZipRecord &r : parseLayout(readFile(archive)).centrals) {
        if (r.name == "mimetype")
            QCOMPARE(r.method, uint16_t(0));
    }
}

QTEST_GUILESS_MAIN(TestZipAdd)
#include "tst_zip_add.moc"
