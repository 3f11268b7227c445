// The log book's output document made from its template and the filled
// content: what is carried over, what is dropped, and that no failure loses
// the previous output or writes outside the temporary folder.

#include "bytepaths.h"
#include "converter.h"
#include "filesizelimit.h"
#include "foldertree.h"
#include "maker.h"
#include "privatemount.h"
#include "tools.h"
#include "unnamedfile.h"
#include "unzip.h"
#include "writertest.h"
#include "zipbuilder.h"
#include "../zip/ziplayout.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <map>

namespace {

// A log book Converter opened to the tests: it exposes doZip and takeOutput, and records every
// message and progress value it emits so a test can compare them after the call.
class BookZipProbe : public Converter
{
public:
    BookZipProbe(const QString &output, const QString &templatePath)
        : Converter(FileTypeLogBook, QDateTime(), QDateTime(), output, QStringList(), 60, 0, 0, templatePath, 0)
    {
        // Direct connections run the lambdas inside the emit itself, so both lists are complete as
        // soon as doZip returns, with no event loop turning.
        connect(this, &Converter::ShowMessage, this, [this](const QString &m) { messages << m; },
                Qt::DirectConnection);
        connect(this, &Converter::SetProgress, this, [this](int p) { progress << p; }, Qt::DirectConnection);
    }
    using Converter::doZip;
    using Converter::takeOutput;
    // Each ShowMessage text in emit order; tests compare the whole list, so one extra message
    // fails them.
    QStringList messages;
    // Each SetProgress value in emit order; a complete run is expected to give exactly one value,
    // 100, and a template refused early gives none.
    QList<int> progress;
};

// Creates any missing parent folders and replaces the file; true only when every byte was written
// and flushed, so a short write reads as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}


// Each entry of an archive with its bytes (folders with none).
std::map<QString, QByteArray> entriesOf(const QString &archivePath, QString *comment = nullptr)
{
    // Keyed by entry name, so iteration yields the names sorted, whatever order the archive holds
    // them in.
    std::map<QString, QByteArray> out;
    UnZip unzip;
    // An archive that does not open gives an empty map, which makes every later at() throw and
    // every comparison fail.
    if (unzip.openArchive(archivePath) != UnZip::Ok)
        return out;
    if (comment)
        *comment = unzip.archiveComment();
    for (const QString &name : unzip.fileList()) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Folder names, ending in '/', are not extracted and map to empty bytes; any file that
        // fails to extract empties the whole result instead of leaving a partial one.
        if (!name.endsWith(QLatin1Char('/')) && unzip.extractFile(name, &buffer) != UnZip::Ok)
            return {};
        out[name] = buffer.data();
    }
    return out;
}

// A word processor document's entries, the way office suites lay them out.
struct TemplateEntry {
    QByteArray name;
    QByteArray data;
    // True writes the entry with ZipBuilder::stored, false with ZipBuilder::deflated; names ending
    // in '/' become folders whatever it says.
    bool stored;
};

// Covers the shapes the converter must carry: stored and deflated files, folder entries including
// the nested Bitmaps/, files inside folders, and two names starting with '.' that the output must
// leave out.
QList<TemplateEntry> odtLikeEntries()
{
    // A fixed byte pattern gives the pictures the same contents on every run; the logo takes the
    // pattern's first 1000 bytes.
    QByteArray picture(3000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919) >> 3);
    return {
        {"mimetype", "application/vnd.oasis.opendocument.text", true},
        {"Configurations2/accelerator/", "", true},
        {"Configurations2/toolbar/", "", true},
        {"Configurations2/images/Bitmaps/", "", true},
        {"META-INF/manifest.xml", "<?xml version=\"1.0\"?><manifest:manifest/>", false},
        {"Thumbnails/thumbnail.png", picture, true},
        {"Pictures/logo.png", picture.left(1000), true},
        {"content.xml", "<office:document-content><office:body>TEMPLATE H0</office:body></office:document-content>",
         false},
        {"meta.xml", "<office:document-meta/>", false},
        {"settings.xml", QByteArray(5000, 's'), false},
        {"styles.xml", "<office:document-styles/>", false},
        {".hidden", "not for the log book", false},
        {".cache/state", "not for the log book either", false},
    };
}

// Adds the entries in list order and returns the finished archive bytes.
QByteArray buildArchive(const QList<TemplateEntry> &entries)
{
    ZipBuilder b;
    for (const TemplateEntry &e : entries) {
        if (e.name.endsWith('/'))
            b.add(ZipBuilder::directory(e.name));
        else
            b.add(e.stored ? ZipBuilder::stored(e.name, e.data) : ZipBuilder::deflated(e.name, e.data));
    }
    return b.finish();
}

// What doZip is handed as the filled content.xml; it holds two bytes outside ASCII, which the
// Python check decodes as UTF-8.
const QByteArray NewContent =
    "<office:document-content><office:body>FILLED 12:00 \xc3\xa9</office:body></office:document-content>";

} // namespace

// Each slot is one scenario of doZip run through assemble; init and cleanup give every one a fresh
// work folder and temporary folder and put TMPDIR back afterwards.
class TestConverterBookZip : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void carriesTheTemplateOver();
    void toolsReadTheOutput();
    void replacesThePreviousOutput();
    void templateGoneBeforePacking();
    void unpackedTemplatePartlyGone_data();
    void unpackedTemplatePartlyGone();
    void outputFolderMissing();
    void outputIsAFolder();
    void writeFailureKeepsPreviousOutput();
    void badTemplateEntriesStayInside_data();
    void badTemplateEntriesStayInside();
    void templateCarriedWholeOrRefused_data();
    void templateCarriedWholeOrRefused();
    void temporaryFolderNamedOtherwise_data();
    void temporaryFolderNamedOtherwise();

private:
    // Runs doZip with the given template bytes into `output`.
    bool assemble(BookZipProbe &probe, const std::function<void()> &beforePacking = {});
    // Writes the bytes to template.odt in the work folder and returns its path, or an empty string
    // when the write fails.
    QString makeTemplate(const QByteArray &bytes);

    // Owns the whole tree each test writes in; created in init and removed in cleanup.
    std::unique_ptr<QTemporaryDir> work;
    QString tmp;       // the platform's temporary folder during the test
    // out/book.odt in the work folder; init creates out, so the output's folder exists unless a
    // test points elsewhere.
    QString output;
    // TMPDIR as it was before init, put back in cleanup even when a test changed it again.
    QByteArray oldTmpDir;
};

// Runs before every test function, so each starts with empty folders.
void TestConverterBookZip::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    // The temporary folder is the test's own, so anything left in it or
    // beside it shows.
    tmp = work->filePath("tmp/inner");
    // Two levels deep, so a write beside the temporary folder lands in work/tmp and still shows in
    // a tree of the work folder.
    QVERIFY(QDir().mkpath(tmp));
    oldTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toLocal8Bit());
    // Confirms that Qt's temporary path now follows TMPDIR; otherwise every check on tmp would
    // watch the wrong folder.
    QCOMPARE(QDir::tempPath(), tmp);
    QVERIFY(QDir().mkpath(work->filePath("out")));
    output = work->filePath("out/book.odt");
}

void TestConverterBookZip::cleanup()
{
    // TMPDIR is restored first, since temporaryFolderNamedOtherwise may have pointed it into the
    // tree about to be removed.
    qputenv("TMPDIR", oldTmpDir);
    // Names that are no valid text are beyond QTemporaryDir.
    if (work)
        removeTreeAt(QFile::encodeName(work->path()));
    // The tree is already gone at this point; the reset only drops the object.
    work.reset();
}

QString TestConverterBookZip::makeTemplate(const QByteArray &bytes)
{
    const QString path = work->filePath("template.odt");
    return writeBytes(path, bytes) ? path : QString();
}

// Follows a run's order: take the output, optionally interfere, write the filled content, then
// pack. True only when doZip succeeds and leaves the temporary folder's tree as it was.
bool TestConverterBookZip::assemble(BookZipProbe &probe, const std::function<void()> &beforePacking)
{
    // The output is taken at the start of the run, as a run takes it.
    if (!probe.takeOutput())
        return false;
    // Runs after the output is taken but before doZip, the window in which
    // templateGoneBeforePacking removes the template.
    if (beforePacking)
        beforePacking();
    QFile content;
    if (!openScratchFile(content) || content.write(NewContent) != NewContent.size() || !content.flush())
        return false;
    // Created before the call: only what doZip leaves behind counts.
    const QStringList before = folderTree(tmp);
    const bool ok = probe.doZip(content);
    const QStringList after = folderTree(tmp);
    // A leftover turns even a successful doZip into a false result, and is logged so the failing
    // test shows what stayed.
    if (before != after)
        qWarning() << "left in the temporary folder:" << after;
    return ok && before == after;
}

// The full template goes in; the document must hold every entry not hidden at the top level,
// content.xml replaced and the rest byte for byte, in a fixed order, with the converter's comment.
void TestConverterBookZip::carriesTheTemplateOver()
{
    const QList<TemplateEntry> entries = odtLikeEntries();
    BookZipProbe probe(output, makeTemplate(buildArchive(entries)));
    QVERIFY(assemble(probe));
    // Messages joined with '|' so a failure prints every one of them.
    QVERIFY2(probe.messages.isEmpty(), qPrintable(probe.messages.join('|')));
    QCOMPARE(probe.progress, QList<int>{100});

    QString comment;
    const std::map<QString, QByteArray> got = entriesOf(output, &comment);
    QCOMPARE(comment, QStringLiteral("This archive has been created using PLIX Converter (") + MakerWebAddress + ").");
    QStringList expectedFiles;
    for (const TemplateEntry &e : entries) {
        if (e.name.startsWith('.'))
            continue;  // hidden at the top level: left out
        // Each kept entry must appear under the same name, folders included.
        const auto it = got.find(QString::fromLatin1(e.name));
        QVERIFY2(it != got.end(), e.name.constData());
        if (e.name.endsWith('/'))
            continue;
        expectedFiles << QString::fromLatin1(e.name);
        // Only content.xml changes; every other file, stored or deflated in the template, must
        // keep exactly its bytes.
        QCOMPARE(it->second, e.name == "content.xml" ? NewContent : e.data);
    }
    // The writer marks folders without files of their own with entries too;
    // every other entry is one of the template's.
    QStringList gotFiles;
    for (const auto &kv : got) {
        if (!kv.first.endsWith(QLatin1Char('/')))
            gotFiles << kv.first;
    }
    // The map already yields its names sorted, so only the expected list needs sorting before the
    // two are compared.
    expectedFiles.sort();
    QCOMPARE(gotFiles, expectedFiles);

    // Folders first, each in name order, then the top-level files in name order.
    const ZipLayout layout = parseLayout(readFile(output));
    QVERIFY(layout.ok);
    QStringList localOrder;
    for (const ZipRecord &r : layout.locals)
        localOrder << QString::fromLatin1(r.name);
    // These two folder entries are not in the template; dropping them leaves only the template's
    // own names to order. In the expected order meta.xml comes before mimetype ('e' before 'i'),
    // so mimetype is not written first.
    localOrder.removeAll("Configurations2/");
    localOrder.removeAll("Configurations2/images/");
    QCOMPARE(localOrder, (QStringList{"Configurations2/accelerator/", "Configurations2/images/Bitmaps/",
                                      "Configurations2/toolbar/", "META-INF/manifest.xml", "Pictures/logo.png",
                                      "Thumbnails/thumbnail.png", "content.xml", "meta.xml", "mimetype",
                                      "settings.xml", "styles.xml"}));
    // Nothing but the document in the output's folder.
    QCOMPARE(QDir(work->filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"book.odt"});
}

// Two independent readers, unzip's test mode and Python's zipfile, must accept the archive and
// read back content.xml.
void TestConverterBookZip::toolsReadTheOutput()
{
    BookZipProbe probe(output, makeTemplate(buildArchive(odtLikeEntries())));
    QVERIFY(assemble(probe));
    PLIX_REQUIRE_TOOL(unzip, "unzip");
    const ToolRun test = runTool(unzip, {"-t", output});
    QVERIFY2(test.ok(), test.out.constData());
    PLIX_REQUIRE_TOOL(python, "python3");
    const ToolRun py = runPython(python,
                                 "import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "print(z.read('content.xml').decode('utf-8'))\n",
                                 {output});
    QVERIFY2(py.ok(), py.err.constData());
    // trimmed drops the newline that print adds after the text.
    QCOMPARE(py.out.trimmed(), NewContent);
}

// An existing output is overwritten, and its mode bits are carried to the new document.
void TestConverterBookZip::replacesThePreviousOutput()
{
    QVERIFY(writeBytes(output, QByteArray(100000, 'o')));
    QVERIFY(QFile::setPermissions(output, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    BookZipProbe probe(output, makeTemplate(buildArchive(odtLikeEntries())));
    QVERIFY(assemble(probe));
    QCOMPARE(entriesOf(output).at("content.xml"), NewContent);
    // The document keeps the permissions its user gave the old one.
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    QCOMPARE(QFile::permissions(output) & ownerGroupOther,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

// The template vanishes after the output is taken: the run must fail at the template, report no
// progress, and leave the old output and its folder as they were.
void TestConverterBookZip::templateGoneBeforePacking()
{
    const QByteArray previous = "the previous log book";
    QVERIFY(writeBytes(output, previous));
    const QString templatePath = makeTemplate(buildArchive(odtLikeEntries()));
    BookZipProbe probe(output, templatePath);
    QVERIFY(!assemble(probe, [&templatePath] { QFile::remove(templatePath); }));
    // This message has a blank line before the path, unlike the single line break of the
    // open-output messages.
    QCOMPARE(probe.messages, QStringList{"Unable to process template file:\r\n\r\n" + templatePath});
    QVERIFY(probe.progress.isEmpty());
    // readFile compares whole bytes, so even a truncated or rewritten copy fails.
    QCOMPARE(readFile(output), previous);
    QCOMPARE(folderTree(work->filePath("out")), QStringList{"book.odt"});
}

// Three sizes of loss: a top-level file, a nested file, and a folder with its contents.
void TestConverterBookZip::unpackedTemplatePartlyGone_data()
{
    QTest::addColumn<QString>("gone");
    QTest::newRow("a top-level file") << "styles.xml";
    QTest::newRow("a file in a folder") << "META-INF/manifest.xml";
    QTest::newRow("a whole folder") << "Thumbnails";
}

void TestConverterBookZip::unpackedTemplatePartlyGone()
{
    // Something removes part of the unpacked template before it is packed
    // (whatever cleans the temporary folder): the document would miss it,
    // so none is made, and the previous output stays.
    QFETCH(QString, gone);
    const QByteArray previous = "the previous log book";
    QVERIFY(writeBytes(output, previous));
    BookZipProbe probe(output, makeTemplate(buildArchive(odtLikeEntries())));
    // Connected after the constructor's lambda, so it runs once 100 is recorded; the test relies
    // on 100 arriving while the unpacked template is still in the temporary folder and before it
    // is packed.
    connect(&probe, &Converter::SetProgress, &probe, [this, &gone](int progress) {
        if (progress != 100)
            return;
        // Hidden is included so an unpacked folder whose name starts with a dot is found too.
        const QStringList unpacked = QDir(tmp).entryList({"*plixconv-template*"}, QDir::Dirs | QDir::Hidden);
        // With no match or several, nothing is removed, the run is left to succeed and the check
        // below fails.
        if (unpacked.size() == 1) {
            const QString path = QDir(QDir(tmp).filePath(unpacked.first())).filePath(gone);
            // A folder such as Thumbnails needs removeRecursively; a single file needs
            // QFile::remove.
            QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        }
    }, Qt::DirectConnection);
    QVERIFY(!assemble(probe));
    QCOMPARE(probe.messages, QStringList{"Unable to write output file:\r\n\r\n" + output});
    QCOMPARE(readFile(output), previous);
    QCOMPARE(folderTree(work->filePath("out")), QStringList{"book.odt"});
    // The partly removed unpacked folder must be gone as well after the failure.
    QCOMPARE(folderTree(tmp), QStringList());
}

// takeOutput fails here, so assemble returns before doZip runs; the missing folder must not be
// created along the way.
void TestConverterBookZip::outputFolderMissing()
{
    // Refused at the start, as a plain open of the path would be.
    const QString missing = work->filePath("nowhere/book.odt");
    BookZipProbe probe(missing, makeTemplate(buildArchive(odtLikeEntries())));
    QVERIFY(!assemble(probe));
    QCOMPARE(probe.messages, QStringList{"Unable to open output file:\r\n" + missing});
    QVERIFY(!QFileInfo::exists(work->filePath("nowhere")));
}

// An existing folder at the output path is refused with the same message and stays a folder.
void TestConverterBookZip::outputIsAFolder()
{
    QVERIFY(QDir().mkpath(output));
    BookZipProbe probe(output, makeTemplate(buildArchive(odtLikeEntries())));
    QVERIFY(!assemble(probe));
    QCOMPARE(probe.messages, QStringList{"Unable to open output file:\r\n" + output});
    QVERIFY(QFileInfo(output).isDir());
}

void TestConverterBookZip::writeFailureKeepsPreviousOutput()
{
    // Each entry fits under the limit, so the template unpacks; the whole
    // document does not.
    QList<TemplateEntry> entries = odtLikeEntries();
    // Four extra stored pictures of 3000 bytes each: with the 3000-byte thumbnail and the
    // 1000-byte logo the stored bytes alone reach 16000, twice the limit, while the largest entry,
    // settings.xml at 5000, stays under it.
    for (int i = 0; i < 4; ++i) {
        QByteArray noise(3000, '\0');
        // Each picture gets its own seed, 1 to 4, stepped as a linear congruential sequence; the
        // top bits of each state become one byte.
        uint32_t seed = uint32_t(i) + 1;
        for (int j = 0; j < noise.size(); ++j) {
            seed = seed * 1103515245u + 12345u;
            noise[j] = char(seed >> 23);
        }
        entries.append({"Pictures/p" + QByteArray::number(i) + ".png", noise, true});
    }
    // Any change to these 7000 bytes, even a partial overwrite, shows in the byte comparison
    // below.
    const QByteArray previous(7000, 'p');
    QVERIFY(writeBytes(output, previous));
    // The template is written before the limit takes effect, since the archive itself is larger
    // than 8000 bytes.
    BookZipProbe probe(output, makeTemplate(buildArchive(entries)));
    {
        // The limit lasts only for this block, so the reads and checks below run without it.
        FileSizeLimit limit(8000);
        QVERIFY(limit.active());
        QVERIFY(!assemble(probe));
    }
    QCOMPARE(probe.messages, QStringList{"Unable to write output file:\r\n\r\n" + output});
    QCOMPARE(readFile(output), previous);
    QCOMPARE(folderTree(work->filePath("out")), QStringList{"book.odt"});
}

// Each archive holds a valid content.xml plus one entry that must get the whole template refused.
void TestConverterBookZip::badTemplateEntriesStayInside_data()
{
    QTest::addColumn<QByteArray>("archive");
    const QByteArray body = "<office:body>H0</office:body>";

    QTest::newRow("climbing name") << ZipBuilder()
                                          .add(ZipBuilder::deflated("content.xml", body))
                                          .add(ZipBuilder::stored("../x", "escaped"))
                                          .finish();
    QTest::newRow("climbing folder") << ZipBuilder()
                                            .add(ZipBuilder::deflated("content.xml", body))
                                            .add(ZipBuilder::stored("Pictures/../../x", "escaped"))
                                            .finish();
    QTest::newRow("absolute name") << ZipBuilder()
                                          .add(ZipBuilder::deflated("content.xml", body))
                                          .add(ZipBuilder::stored("/x", "escaped"))
                                          .finish();
    // Inflates far beyond what it declares.
    ZipBuilder::Entry bomb = ZipBuilder::deflated("Pictures/bomb.png", QByteArray(4 << 20, 'b'), 9);
    // 4 << 20 is 4194304 bytes of 'b' compressed at level 9 but declared as 1024.
    bomb.uncompressedSize = 1024;
    QTest::newRow("more than declared")
        << ZipBuilder().add(ZipBuilder::deflated("content.xml", body)).add(bomb).finish();
    // Declares more than any template needs.
    ZipBuilder::Entry huge = ZipBuilder::stored("Pictures/huge.png", "tiny");
    // 0xF0000000 is 4026531840 bytes claimed for four bytes of data.
    huge.uncompressedSize = 0xF0000000u;
    QTest::newRow("declared too large")
        << ZipBuilder().add(ZipBuilder::deflated("content.xml", body)).add(huge).finish();
}

// Nothing may be written anywhere in the work tree, which holds the temporary folder, its parent
// and the output folder.
void TestConverterBookZip::badTemplateEntriesStayInside()
{
    QFETCH(QByteArray, archive);
    // Taken before the template exists, so template.odt is the one name removed from the later
    // tree.
    const QStringList workBefore = folderTree(work->path());
    const QString templatePath = makeTemplate(archive);
    BookZipProbe probe(output, templatePath);
    QVERIFY(!assemble(probe));
    QCOMPARE(probe.messages, QStringList{"Unable to process template file:\r\n\r\n" + templatePath});
    // Nothing written anywhere: not beside the temporary folder, not in it,
    // not at the output.
    QStringList workAfter = folderTree(work->path());
    workAfter.removeAll("template.odt");
    QCOMPARE(workAfter, workBefore);
    // No output existed before the run, so none may exist after it.
    QVERIFY(!QFileInfo::exists(output));
}

void TestConverterBookZip::templateCarriedWholeOrRefused_data()
{
    // One entry of the office-like template, not the last in name order,
    // changed: whether the document can carry it.
    QTest::addColumn<QByteArray>("entry");
    // OR'd into the entry's general-purpose flags; 1 sets the lowest bit, the ZIP encryption flag.
    QTest::addColumn<int>("flags");
    // The ZIP compression method number: 0 is stored, 8 is deflated.
    QTest::addColumn<int>("method");
    // The version needed to extract, in tenths: 45 is 4.5, 46 is 4.6.
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("sizes64");  // its sizes left to the 64-bit extension
    // Whether assemble must succeed with the entry carried over unchanged.
    QTest::addColumn<bool>("carried");
    QTest::newRow("encrypted picture") << QByteArray("Pictures/logo.png") << 1 << 0 << 20 << false << false;
    QTest::newRow("version 4.5, 64-bit sizes") << QByteArray("styles.xml") << 0 << 8 << 45 << true << false;
    QTest::newRow("version 4.6") << QByteArray("styles.xml") << 0 << 8 << 46 << false << false;
    QTest::newRow("unknown method") << QByteArray("meta.xml") << 0 << 12 << 20 << false << false;
    // Differs from the refused 4.5 row only in its sizes: with real 32-bit sizes the entry is
    // carried.
    QTest::newRow("version 4.5 marked, 32-bit sizes") << QByteArray("styles.xml") << 0 << 8 << 45 << false << true;
}

// Builds the office-like template with one entry altered; a carried entry must arrive byte for
// byte, a refused one must leave the previous output and its folder untouched.
void TestConverterBookZip::templateCarriedWholeOrRefused()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, flags);
    QFETCH(int, method);
    QFETCH(int, version);
    QFETCH(bool, sizes64);
    QFETCH(bool, carried);
    ZipBuilder b;
    QByteArray data;
    for (const TemplateEntry &e : odtLikeEntries()) {
        ZipBuilder::Entry z = e.name.endsWith('/') ? ZipBuilder::directory(e.name)
                              : e.stored           ? ZipBuilder::stored(e.name, e.data)
                                                   : ZipBuilder::deflated(e.name, e.data);
        if (e.name == entry) {
            // The entry's uncompressed bytes, compared with what the output holds when the entry
            // is carried.
            data = e.data;
            // OR keeps whatever flag bits ZipBuilder already set.
            z.flags |= uint16_t(flags);
            z.method = uint16_t(method);
            z.versionNeeded = uint16_t(version);
            // 0xFFFFFFFF in both size fields leaves the real sizes to the 64-bit extension.
            if (sizes64)
                z.compressedSize = z.uncompressedSize = 0xFFFFFFFFu;
        }
        b.add(z);
    }
    const QByteArray previous = "the previous log book";
    QVERIFY(writeBytes(output, previous));
    const QString templatePath = makeTemplate(b.finish());
    BookZipProbe probe(output, templatePath);
    QCOMPARE(assemble(probe), carried);
    if (carried) {
        QVERIFY2(probe.messages.isEmpty(), qPrintable(probe.messages.join('|')));
        QCOMPARE(entriesOf(output).at(QString::fromLatin1(entry)), data);
        return;
    }
    QCOMPARE(probe.messages, QStringList{"Unable to process template file:\r\n\r\n" + templatePath});
    QCOMPARE(readFile(output), previous);
    QCOMPARE(folderTree(work->filePath("out")), QStringList{"book.odt"});
}

// Two ways for the temporary folder's path to be bytes that no text names.
void TestConverterBookZip::temporaryFolderNamedOtherwise_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("its name no valid text") << "Latin-1";
    QTest::newRow("in another mount namespace") << "namespace";
}

void TestConverterBookZip::temporaryFolderNamedOtherwise()
{
    // A temporary folder whose path, as the system tells it, is no text
    // that names it: a name in Latin-1 on a UTF-8 system, or a folder
    // reached through another mount namespace. The template is unpacked and
    // packed inside it all the same, and nothing is left there, nor in the
    // folder that text would name.
    QFETCH(QString, how);
    // Paths are built as bytes, since a name that is no valid text would not survive a QString.
    const QByteArray base = QFile::encodeName(work->path());
    QByteArray temporary;
    QByteArray decoy;
    std::unique_ptr<PrivateMount> mount;
    // The decoy is made beside the temporary folder with other bytes, so a write through a wrongly
    // decoded name lands in it and shows.
    if (how == "Latin-1") {
        temporary = base + "/T\xf6rn";
        decoy = base + "/T\xef\xbf\xbdrn";
        QVERIFY(makeFolderAt(temporary) && makeFolderAt(decoy));
    } else {
        // Mounting needs root; other users skip this row.
        if (::geteuid() != 0)
            QSKIP("needs root to mount a file system of its own");
        PLIX_REQUIRE_TOOL(unshare, "unshare");
        decoy = base + "/mounted";
        QVERIFY(makeFolderAt(decoy));
        // The tmpfs is mounted over the decoy; temporary takes the path PrivateMount reports for
        // it.
        mount = std::make_unique<PrivateMount>(QFile::decodeName(decoy), "mount -t tmpfs tmpfs \"$MP\"",
                                               "umount \"$MP\"");
        QVERIFY2(mount->active(), qPrintable(mount->error()));
        temporary = QFile::encodeName(mount->path());
    }
    // Points Qt's temporary path at the raw bytes; cleanup restores the old value.
    qputenv("TMPDIR", temporary);
    BookZipProbe probe(output, makeTemplate(buildArchive(odtLikeEntries())));
    QVERIFY(assemble(probe));
    QVERIFY2(probe.messages.isEmpty(), qPrintable(probe.messages.join('|')));
    QCOMPARE(entriesOf(output).at("content.xml"), NewContent);
    // Both are listed by raw bytes: the temporary folder and the decoy must be empty after the
    // run.
    QCOMPARE(entriesAt(temporary), QList<QByteArray>());
    QCOMPARE(entriesAt(decoy), QList<QByteArray>());
}

// A QCoreApplication-based main, so the tests run without a display.
QTEST_GUILESS_MAIN(TestConverterBookZip)
#include "tst_converter_bookzip.moc"
