// A file that takes its path only when complete: what it replaces, what it
// refuses, and what is left when it is not committed.
#include "filesizelimit.h"
#include "replacingfile.h"
#include "testfiles.h"
#include "writertest.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

// Lets QTest data columns and QFETCH carry the AtPath values used below.
Q_DECLARE_METATYPE(ReplacingFile::AtPath)

namespace {
// Lists every entry, hidden and system ones too, sorted by name, so a temporary file left beside
// the output would show up in the comparisons.
QStringList everythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs open, a full write and commit in that order; && stops at the first step that fails, so a
// refused open is never written.
bool writeAndCommit(ReplacingFile &file, const QByteArray &bytes)
{
    return file.open(QIODevice::WriteOnly) && file.device().write(bytes) == bytes.size() && file.commit();
}
} // namespace

class TestReplacingFile : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, giving each one a fresh folder with out
    // and elsewhere inside.
    void init();
    void replaces_data();
    void replaces();
    void refuses_data();
    void refuses();
    void notCommitted_data();
    void notCommitted();
    void newOnlyWhenCommitted();
    void linkAppearingIsReplaced();

private:
    // Sets up what stands at `name` in the folder: "nothing", "file",
    // "link" (to elsewhere/target.txt), "dangling link", "folder" or "fifo".
    QString prepare(const QString &what, const QString &name);
    // Replaced in init, so the previous test's folder is removed when the old QTemporaryDir is
    // destroyed.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestReplacingFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkdir("out") && QDir(dir->path()).mkdir("elsewhere"));
}

QString TestReplacingFile::prepare(const QString &what, const QString &name)
{
    const QString path = dir->filePath("out/" + name);
    if (what == "file")
        writeFile(path, "before");
    else if (what == "link") {
        writeFile(dir->filePath("elsewhere/target.txt"), "before");
        // The relative target resolves from out, so the link leads to elsewhere/target.txt.
        QFile::link("../elsewhere/target.txt", path);
    } else if (what == "dangling link")
        QFile::link("../elsewhere/target.txt", path);
    else if (what == "folder")
        QDir(dir->path()).mkdir("out/" + name);
    else if (what == "fifo")
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    // For "nothing" no entry is made, and the path is returned unused.
    return path;
}

// Lists what each AtPath value accepts at the path: FileOrLink takes a file or a link, even a
// dangling one; FileOnly takes a file only; Nothing takes only an empty path.
void TestReplacingFile::replaces_data()
{
    QTest::addColumn<ReplacingFile::AtPath>("allowed");
    QTest::addColumn<QString>("what");
    using A = ReplacingFile::AtPath;
    for (const char *what : {"nothing", "file", "link", "dangling link"})
        QTest::addRow("user's path, %s", what) << A::FileOrLink << QString(what);
    for (const char *what : {"nothing", "file"})
        QTest::addRow("program's name, %s", what) << A::FileOnly << QString(what);
    QTest::newRow("new file, nothing") << A::Nothing << "nothing";
}

void TestReplacingFile::replaces()
{
    // Committed, the new bytes are at the path (through a link, at its
    // target; the link stays), with the permissions of the file replaced.
    QFETCH(ReplacingFile::AtPath, allowed);
    QFETCH(QString, what);
    const QString path = prepare(what, "a.out");
    // Through a link the bytes land at the link's target, so permissions are set and checked
    // there.
    const QString target = what.contains("link") ? dir->filePath("elsewhere/target.txt") : path;
    // For "nothing" and "dangling link" no file exists yet to give permissions to.
    if (QFileInfo::exists(target))
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    {
        ReplacingFile file(path, allowed);
        QVERIFY(writeAndCommit(file, "after"));
        // Once committed, there is nothing left to discard.
        QVERIFY(!file.discard());
    }
    QCOMPARE(readFile(path), QByteArray("after"));
    QCOMPARE(QFileInfo(path).isSymLink(), what.contains("link"));
    QCOMPARE(everythingIn(dir->filePath("out")), QStringList{"a.out"});
    // Qt reports the user flags for the running user, who owns the file, so they are masked out
    // and only the owner and group bits are compared.
    if (what == "file" || what == "link")
        QCOMPARE(QFileInfo(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// The complement of replaces_data: folders and fifos are refused for user paths, FileOnly refuses
// any link, and Nothing refuses a file, link or folder already at the path.
void TestReplacingFile::refuses_data()
{
    QTest::addColumn<ReplacingFile::AtPath>("allowed");
    QTest::addColumn<QString>("what");
    using A = ReplacingFile::AtPath;
    for (const char *what : {"folder", "fifo"})
        QTest::addRow("user's path, %s", what) << A::FileOrLink << QString(what);
    for (const char *what : {"link", "dangling link", "folder", "fifo"})
        QTest::addRow("program's name, %s", what) << A::FileOnly << QString(what);
    for (const char *what : {"file", "link", "dangling link", "folder"})
        QTest::addRow("new file, %s", what) << A::Nothing << QString(what);
}

void TestReplacingFile::refuses()
{
    QFETCH(ReplacingFile::AtPath, allowed);
    QFETCH(QString, what);
    const QString path = prepare(what, "a.out");
    // Both folders are recorded, so the check also covers the link's target and anything created
    // beside the path.
    const QStringList before = everythingIn(dir->filePath("out")) + everythingIn(dir->filePath("elsewhere"));
    {
        ReplacingFile file(path, allowed);
        QVERIFY(!file.open(QIODevice::WriteOnly));
        // commit after a refused open fails too.
        QVERIFY(!file.commit());
    }
    QCOMPARE(everythingIn(dir->filePath("out")) + everythingIn(dir->filePath("elsewhere")), before);
    if (what == "file" || what == "link")
        QCOMPARE(readFile(path), QByteArray("before"));
}

void TestReplacingFile::notCommitted_data()
{
    QTest::addColumn<bool>("discard");  // else dropped
    QTest::addColumn<bool>("writeFails");
    QTest::newRow("discarded") << true << false;
    QTest::newRow("dropped") << false << false;
    QTest::newRow("write failed, then dropped") << false << true;
}

void TestReplacingFile::notCommitted()
{
    // The file at the path stays as it was, and nothing is left beside it.
    QFETCH(bool, discard);
    QFETCH(bool, writeFails);
    const QString path = prepare("file", "a.out");
    {
        ReplacingFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.device().write("after, and more") > 0);
        if (writeFails) {
            // With the limit active commit fails, and renameFailed stays false because the failure
            // came before any rename.
            FileSizeLimit full(4);
            QVERIFY(full.active());
            QVERIFY(!file.commit());
            QVERIFY(!file.renameFailed());
        }
        if (discard)
            QVERIFY(file.discard());
        // Even before the file object is destroyed, the path still holds the old bytes.
        QCOMPARE(readFile(path), QByteArray("before"));
    }
    QCOMPARE(readFile(path), QByteArray("before"));
    // No temporary file is left beside a.out after destruction.
    QCOMPARE(everythingIn(dir->filePath("out")), QStringList{"a.out"});
}

void TestReplacingFile::newOnlyWhenCommitted()
{
    // A new file never replaces what appeared at its path meanwhile.
    const QString path = dir->filePath("out/new.out");
    {
        ReplacingFile file(path, ReplacingFile::AtPath::Nothing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.device().write("mine") == 4);
        // Another writer creates the path after the open.
        QVERIFY(writeFile(path, "theirs"));
        QVERIFY(!file.commit());
        // renameFailed tells this refusal apart from a write failure.
        QVERIFY(file.renameFailed());
    }
    QCOMPARE(readFile(path), QByteArray("theirs"));
    QCOMPARE(everythingIn(dir->filePath("out")), QStringList{"new.out"});
}

void TestReplacingFile::linkAppearingIsReplaced()
{
    // A link put at the program's name after the check is replaced by the
    // file, never written through.
    const QString path = dir->filePath("out/copy.out");
    const QString victim = dir->filePath("elsewhere/victim.txt");
    QVERIFY(writeFile(victim, "victim"));
    {
        ReplacingFile file(path, ReplacingFile::AtPath::FileOnly);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.device().write("copy") == 4);
        // The link goes to victim only after the open, so this tests the commit, not the open's
        // check.
        QVERIFY(QFile::link(victim, path));
        QVERIFY(file.commit());
    }
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readFile(path), QByteArray("copy"));
    QCOMPARE(readFile(victim), QByteArray("victim"));
}

QTEST_GUILESS_MAIN(TestReplacingFile)
#include "tst_replacingfile.moc"
