// Archives from the writer, checked by tools written elsewhere: Info-ZIP
// unzip and zipinfo, python3's zipfile, zipdetails.
#include "zip.h"
#include "zipbuilder.h"
#include "ziptestutil.h"
#include "tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Set to an odd second on purpose: a DOS timestamp keeps only even seconds, so every reader
// reports 14:07:58.
const QDateTime stamp(QDate(2021, 7, 15), QTime(14, 7, 59), Qt::UTC);

// The file is opened first because QFile::setFileTime acts on an open file.
void setTime(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
}

// Lists every entry as python's zipfile reads it, and reads each back.
const char pythonList[] = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
pwd = sys.argv[2].encode() if len(sys.argv) > 2 else None
out = {"bad": z.testzip() if pwd is None else None, "comment": z.comment.decode("latin-1"), "entries": []}
for i in z.infolist():
    data = b"" if i.is_dir() else z.read(i.filename, pwd=pwd)
    out["entries"].append({"name": i.filename, "method": i.compress_type, "flags": i.flag_bits,
        "made": i.create_version, "system": i.create_system, "needed": i.extract_version,
        "crc": i.CRC, "size": i.file_size, "csize": i.compress_size, "time": list(i.date_time),
        "data": data.decode("latin-1")})
print(json.dumps(out))
)";

} // namespace

// Each slot builds the same archive of tree through makeArchive, then hands it to an outside tool.
// PLIX_REQUIRE_TOOL at the top of each slot provides the tool variable that the slot runs.
class TestZipTools : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void unzipTest();
    void unzipTestEncrypted();
    void pythonFields();
    void pythonDecrypts();
    void zipinfoVersions();
    void zipdetailsRecords();

private:
    QString makeArchive(const QString &password = QString());
    std::unique_ptr<QTemporaryDir> m_dir;
    // Maps each relative path to its expected content; the slots compare what the tools read back
    // against it.
    QMap<QString, QByteArray> m_files;
};

void TestZipTools::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_files.clear();
    m_files["tree/small.txt"] = "short";
    m_files["tree/notes.txt"] = QByteArray(3000, 'n') + "end";
    // The sizes and names cover the level rules: a short text that is stored, a longer text that
    // is deflated, a .bin file, a small .jpg and an empty file.
    m_files["tree/sub/noise.bin"] = noise(70000);
    m_files["tree/sub/photo.jpg"] = noise(500, 3);
    m_files["tree/empty.dat"] = QByteArray();
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        QVERIFY(writeFile(m_dir->filePath(it.key()), it.value()));
        setTime(m_dir->filePath(it.key()));
    }
    // A folder with nothing in it, which can only reach the archive as its own directory entry.
    QVERIFY(QDir().mkpath(m_dir->filePath("tree/hollow")));
}

// Returns the finished archive's path, or an empty string if creating, adding or closing fails.
// With a password the file gets another name, so plain and encrypted archives never overwrite each
// other.
QString TestZipTools::makeArchive(const QString &password)
{
    const QString archive = m_dir->filePath(password.isEmpty() ? "plain.zip" : "locked.zip");
    Zip z;
    z.setPassword(password);
    if (z.createArchive(archive) != Zip::Ok || z.addDirectory(m_dir->filePath("tree"), Zip::LevelByTypeFull) != Zip::Ok)
        return QString();
    // The comment is set only after the entries, while the archive is still open.
    z.setArchiveComment("made here");
    return z.closeArchive() == Zip::Ok ? archive : QString();
}

void TestZipTools::unzipTest()
{
    PLIX_REQUIRE_TOOL(unzip, "unzip");
    const QString archive = makeArchive();
    QVERIFY(!archive.isEmpty());
    // unzip -t reads every entry and checks its CRC without extracting anything.
    const ToolRun run = runTool(unzip, {"-t", archive});
    QVERIFY2(run.ok(), run.out + run.err);
    QVERIFY2(run.out.contains("No errors detected"), run.out);

    const QString out = m_dir->filePath("out");
    QVERIFY(runTool(unzip, {"-q", archive, "-d", out}).ok());
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        QCOMPARE(readFile(out + "/" + it.key()), it.value());
    // tree/hollow comes back as a folder from its directory entry alone.
    QVERIFY(QFileInfo(out + "/tree/hollow").isDir());
}

void TestZipTools::unzipTestEncrypted()
{
    PLIX_REQUIRE_TOOL(unzip, "unzip");
    const QString archive = makeArchive("Sail0r!");
    QVERIFY(!archive.isEmpty());
    const ToolRun right = runTool(unzip, {"-t", "-P", "Sail0r!", archive});
    QVERIFY2(right.ok(), right.out + right.err);
    QVERIFY2(right.out.contains("No errors detected"), right.out);
    const ToolRun wrong = runTool(unzip, {"-t", "-P", "wrong", archive});
    // started is checked so that a tool which failed to launch is not taken for a refused
    // password.
    QVERIFY(wrong.started && wrong.exitCode != 0);
}

void TestZipTools::pythonFields()
{
    PLIX_REQUIRE_TOOL(python, "python3");
    const QString archive = makeArchive();
    QVERIFY(!archive.isEmpty());
    const ToolRun run = runPython(python, pythonList, {archive});
    QVERIFY2(run.ok(), run.err);
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    // testzip gives the name of the first bad entry, or None, which json.dumps writes as null.
    QVERIFY(o.value("bad").isNull());
    QCOMPARE(o.value("comment").toString(), QStringLiteral("made here"));
    const QJsonArray entries = o.value("entries").toArray();
    QStringList names;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        const QString name = e.value("name").toString();
        names.append(name);
        // Every entry records version made by 0 with system 0 (MS-DOS), needs version 2.0 to
        // extract, and has no flags set.
        QCOMPARE(e.value("made").toInt(), 0);
        QCOMPARE(e.value("system").toInt(), 0);
        QCOMPARE(e.value("needed").toInt(), 20);
        QCOMPARE(e.value("flags").toInt(), 0);
        if (name.endsWith('/')) {
            QCOMPARE(e.value("method").toInt(), 0);
            QCOMPARE(e.value("size").toInt(), 0);
            continue;
        }
        const QByteArray content = m_files.value(name);
        QCOMPARE(e.value("data").toString().toLatin1(), content);
        QCOMPARE(e.value("size").toInt(), content.size());
        QCOMPARE(uint(e.value("crc").toDouble()), ZipBuilder::crc(content));
        QCOMPARE(e.value("time").toArray(), QJsonArray({2021, 7, 15, 14, 7, 58}));
        // Files under 60 bytes and .bin files are stored, the rest deflated.
        QCOMPARE(e.value("method").toInt(), content.size() < 60 || name.endsWith(".bin") ? 0 : 8);
    }
    // Central directory in name order.
    QStringList expected = names;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names, expected);
    QVERIFY(names.contains("tree/hollow/"));
}

void TestZipTools::pythonDecrypts()
{
    PLIX_REQUIRE_TOOL(python, "python3");
    const QString archive = makeArchive("Sail0r!");
    QVERIFY(!archive.isEmpty());
    const ToolRun run = runPython(python, pythonList, {archive, "Sail0r!"});
    QVERIFY2(run.ok(), run.err);
    const QJsonArray entries = QJsonDocument::fromJson(run.out).object().value("entries").toArray();
    QVERIFY(!entries.isEmpty());
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        const QString name = e.value("name").toString();
        if (name.endsWith('/')) {
            QCOMPARE(e.value("flags").toInt(), 0);
            continue;
        }
        // Flag 9 sets bits 0 and 3: the entry is encrypted, and its CRC and sizes follow the data
        // in a data descriptor.
        QCOMPARE(e.value("flags").toInt(), 9);
        QCOMPARE(e.value("data").toString().toLatin1(), m_files.value(name));
        // Every encrypted entry is at least the 12-byte encryption header long, the empty file
        // included.
        QCOMPARE(e.value("csize").toInt() >= 12, true);
    }
    const ToolRun wrong = runPython(python, pythonList, {archive, "nope"});
    // zipfile raises on the wrong password, so the script ends with a non-zero exit code.
    QVERIFY(wrong.started && wrong.exitCode != 0);
}

void TestZipTools::zipinfoVersions()
{
    PLIX_REQUIRE_TOOL(zipinfo, "zipinfo");
    const QString archive = makeArchive();
    QVERIFY(!archive.isEmpty());
    const ToolRun run = runTool(zipinfo, {"-v", archive, "tree/notes.txt"});
    QVERIFY2(run.ok(), run.err);
    const QString text = QString::fromLatin1(run.out).simplified();
    // simplified() folds zipinfo's line breaks and runs of spaces, so each label and its value can
    // be matched as one string.
    QVERIFY2(text.contains("file system or operating system of origin: MS-DOS, OS/2 or NT FAT"), qPrintable(text));
    QVERIFY(text.contains("version of encoding software: 0.0"));
    QVERIFY(text.contains("minimum software version required to extract: 2.0"));
    QVERIFY(text.contains("compression method: deflated"));
    QVERIFY(text.contains("file security status: not encrypted"));
    QVERIFY(text.contains("extended local header: no"));
    QVERIFY(text.contains("file last modified on (DOS date/time): 2021 Jul 15 14:07:58"));
}

void TestZipTools::zipdetailsRecords()
{
    PLIX_REQUIRE_TOOL(zipdetails, "zipdetails");
    const QString archive = makeArchive("pw");
    QVERIFY(!archive.isEmpty());
    const ToolRun run = runTool(zipdetails, {archive});
    QVERIFY2(run.ok(), run.err);
    const QString text = QString::fromLatin1(run.out);
    const int entries = m_files.size() + 1;   // and the empty directory tree/hollow/
    QCOMPARE(text.count("LOCAL HEADER #"), entries);
    QCOMPARE(text.count("CENTRAL HEADER #"), entries);
    // Only file entries carry a data descriptor; the directory entry has none.
    QCOMPARE(text.count("STREAMING DATA HEADER"), m_files.size());
    // Each file's flag appears in both its local and its central header, hence twice per file.
    QCOMPARE(text.count(QRegularExpression("General Purpose Flag\\s+0009")), 2 * m_files.size());
    QCOMPARE(text.count(QRegularExpression("Extract Zip Spec\\s+14 '2.0'")), 2 * entries);
    // The created-by version appears only in central headers, so it is counted once per entry.
    QCOMPARE(text.count(QRegularExpression("Created Zip Spec\\s+00 '0.0'")), entries);
    QVERIFY(text.contains("END CENTRAL HEADER"));
    QVERIFY2(!text.contains("WARNING", Qt::CaseInsensitive), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestZipTools)
#include "tst_zip_tools.moc"
