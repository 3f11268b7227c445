// A file that takes its path only when complete: what it replaces, what it
// refuses, and what is left when it is not committed.
#include "commitobserver.h"
#include "filesizelimit.h"
#include "foldertree.h"
#include "hardlink.h"
#include "lockwaiters.h"
#include "otheruser.h"
#include "childmounts.h"
#include "systemsetting.h"
#include "replacingfile.h"
#include "testfiles.h"
#include "tools.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

Q_DECLARE_METATYPE(ReplacingFile::AtPath)

namespace {

bool writeAndCommit(ReplacingFile &file, const QByteArray &bytes)
{
    return file.open(QIODevice::WriteOnly) && file.device().write(bytes) == bytes.size() && file.commit();
}
} // namespace

class TestReplacingFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanupTestCase();
    void replaces_data();
    void replaces();
    void refuses_data();
    void refuses();
    void notCommitted_data();
    void notCommitted();
    void newOnlyWhenCommitted();
    void linkAppearingIsReplaced();
    void followsLinksAsTheSystem_data();
    void followsLinksAsTheSystem();
    void acrossFileSystems();
    void keepsOwnerAndMode();
    void noOneElseWhileWritten_data();
    void noOneElseWhileWritten();
    void madeWithNoMoreRights_data();
    void madeWithNoMoreRights();
    void rightsOfTheUser_data();
    void rightsOfTheUser();
    void sharedFolderLinks_data();
    void sharedFolderLinks();
    void largeFileWrittenBack_data();
    void largeFileWrittenBack();
    void keepsWhatAPlainOpenKeeps_data();
    void keepsWhatAPlainOpenKeeps();
    void inPlaceWhenTheDiskIsFull_data();
    void inPlaceWhenTheDiskIsFull();
    void unnamedOnlyWhereItCanBeNamed_data();
    void unnamedOnlyWhereItCanBeNamed();
    void onTheDiskWhileWritten();
    void folderSyncedAfterTheName_data();
    void folderSyncedAfterTheName();
    void inPlaceWrittenThenSynced();
    void inPlaceOnlyIntoTheFileFound();
    void inPlaceOneAtATime();
    void newNameWithoutANoReplaceRename_data();
    void newNameWithoutANoReplaceRename();

private:
    // Builds a tree below the test's folder: each step "dir PATH",
    // "file PATH TEXT" or "link PATH TARGET".
    void build(const QStringList &steps);
    // Sets up what stands at `name` in the folder: "nothing", "file",
    // "link" (to elsewhere/target.txt), "dangling link", "folder" or "fifo".
    QString prepare(const QString &what, const QString &name);
    std::unique_ptr<QTemporaryDir> dir;
};

void TestReplacingFile::initTestCase_data()
{
    // Every case both ways: unnamed until the commit, and under a hidden
    // name, as file systems without unnamed files get it.
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("unnamed") << true;
    QTest::newRow("hidden name") << false;
}

void TestReplacingFile::cleanupTestCase()
{
    ReplacingFile::setUnnamedFiles(true);
}

void TestReplacingFile::init()
{
    QFETCH_GLOBAL(bool, unnamed);
    ReplacingFile::setUnnamedFiles(unnamed);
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
        QFile::link("../elsewhere/target.txt", path);
    } else if (what == "dangling link")
        QFile::link("../elsewhere/target.txt", path);
    else if (what == "folder")
        QDir(dir->path()).mkdir("out/" + name);
    else if (what == "fifo")
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return path;
}

void TestReplacingFile::replaces_data()
{
    QTest::addColumn<ReplacingFile::AtPath>("allowed");
    QTest::addColumn<QString>("what");
    using A = ReplacingFile::AtPath;
    for (const char *what : {"nothing", "file", "link", "dangling link"})
        QTest::addRow("user's path, %s", what) << A::FileOrLinkedFile << QString(what);
    for (const char *what : {"nothing", "file"})
        QTest::addRow("program's name, %s", what) << A::FileNotLink << QString(what);
    QTest::newRow("new file, nothing") << A::MustBeFree << "nothing";
}

void TestReplacingFile::replaces()
{
    // Committed, the new bytes are at the path (through a link, at its
    // target; the link stays), with the permissions of the file replaced.
    QFETCH(ReplacingFile::AtPath, allowed);
    QFETCH(QString, what);
    const QString path = prepare(what, "a.out");
    const QString target = what.contains("link") ? dir->filePath("elsewhere/target.txt") : path;
    if (QFileInfo::exists(target))
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    {
        ReplacingFile file(path, allowed);
        QVERIFY(writeAndCommit(file, "after"));
        QVERIFY(!file.discard());
    }
    QCOMPARE(readFile(path), QByteArray("after"));
    QCOMPARE(QFileInfo(path).isSymLink(), what.contains("link"));
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"a.out"});
    if (what == "file" || what == "link")
        QCOMPARE(QFileInfo(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

void TestReplacingFile::refuses_data()
{
    QTest::addColumn<ReplacingFile::AtPath>("allowed");
    QTest::addColumn<QString>("what");
    using A = ReplacingFile::AtPath;
    for (const char *what : {"folder", "fifo"})
        QTest::addRow("user's path, %s", what) << A::FileOrLinkedFile << QString(what);
    for (const char *what : {"link", "dangling link", "folder", "fifo"})
        QTest::addRow("program's name, %s", what) << A::FileNotLink << QString(what);
    for (const char *what : {"file", "link", "dangling link", "folder"})
        QTest::addRow("new file, %s", what) << A::MustBeFree << QString(what);
}

void TestReplacingFile::refuses()
{
    QFETCH(ReplacingFile::AtPath, allowed);
    QFETCH(QString, what);
    const QString path = prepare(what, "a.out");
    const QStringList before = folderEntries(dir->filePath("out")) + folderEntries(dir->filePath("elsewhere"));
    {
        ReplacingFile file(path, allowed);
        QVERIFY(!file.open(QIODevice::WriteOnly));
        QVERIFY(!file.commit());
    }
    QCOMPARE(folderEntries(dir->filePath("out")) + folderEntries(dir->filePath("elsewhere")), before);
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
            FileSizeLimit full(4);
            QVERIFY(full.active());
            QVERIFY(!file.commit());
            QVERIFY(!file.renameFailed());
        }
        if (discard)
            QVERIFY(file.discard());
        QCOMPARE(readFile(path), QByteArray("before"));
    }
    QCOMPARE(readFile(path), QByteArray("before"));
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"a.out"});
}

void TestReplacingFile::newOnlyWhenCommitted()
{
    // A new file never replaces what appeared at its path meanwhile.
    const QString path = dir->filePath("out/new.out");
    {
        ReplacingFile file(path, ReplacingFile::AtPath::MustBeFree);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.device().write("mine") == 4);
        QVERIFY(writeFile(path, "theirs"));
        QVERIFY(!file.commit());
        QVERIFY(file.renameFailed());
    }
    QCOMPARE(readFile(path), QByteArray("theirs"));
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"new.out"});
}

void TestReplacingFile::linkAppearingIsReplaced()
{
    // A link put at the program's name after the check is replaced by the
    // file, never written through.
    const QString path = dir->filePath("out/copy.out");
    const QString victim = dir->filePath("elsewhere/victim.txt");
    QVERIFY(writeFile(victim, "victim"));
    {
        ReplacingFile file(path, ReplacingFile::AtPath::FileNotLink);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.device().write("copy") == 4);
        QVERIFY(QFile::link(victim, path));
        QVERIFY(file.commit());
    }
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readFile(path), QByteArray("copy"));
    QCOMPARE(readFile(victim), QByteArray("victim"));
}

void TestReplacingFile::build(const QStringList &steps)
{
    for (const QString &step : steps) {
        const QStringList w = step.split(' ');
        const QString path = dir->filePath(w.at(1));
        if (w.at(0) == "dir")
            QVERIFY(QDir().mkpath(path));
        else if (w.at(0) == "file")
            QVERIFY(writeFile(path, w.at(2).toUtf8()));
        else
            QVERIFY(QFile::link(w.at(2), path));
    }
}

void TestReplacingFile::followsLinksAsTheSystem_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("replaced");  // the file a plain open of the path writes
    QTest::addColumn<QString>("decoy");     // where a textual reading of the links leads
    const QStringList deep{"dir w/x", "dir w/y/z", "file w/x/in.DAT decoy", "link w/x/deep ../y/z",
                           "link w/x/track deep/../in.DAT"};
    QTest::newRow("relative link through a linked folder, new file")
        << deep << "w/x/track" << "w/y/in.DAT" << "w/x/in.DAT";
    QTest::newRow("relative link through a linked folder, existing file")
        << deep + QStringList{"file w/y/in.DAT before"} << "w/x/track" << "w/y/in.DAT" << "w/x/in.DAT";
    // A charts folder that is a link, holding a relative link to a file elsewhere.
    const QStringList charts{"dir store/charts", "dir store/real", "dir real", "file real/track.gpx decoy",
                             "file store/real/track.gpx before", "link charts store/charts",
                             "link store/charts/track.gpx ../real/track.gpx"};
    QTest::newRow("relative link in a linked folder")
        << charts << "charts/track.gpx" << "store/real/track.gpx" << "real/track.gpx";
    QTest::newRow("link to a link in a linked folder")
        << charts + QStringList{"link out.gpx charts/track.gpx"} << "out.gpx" << "store/real/track.gpx"
        << "real/track.gpx";
    QTest::newRow("\"..\" after a linked folder in the path itself")
        << charts << "charts/../real/track.gpx" << "store/real/track.gpx" << "real/track.gpx";
}

void TestReplacingFile::followsLinksAsTheSystem()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, path);
    QFETCH(QString, replaced);
    QFETCH(QString, decoy);
    build(tree);
    const QByteArray decoyBefore = readFile(dir->filePath(decoy));
    const QString realFolder = QFileInfo(dir->filePath(replaced)).absolutePath();
    const QStringList realBefore = folderEntries(realFolder);
    {
        ReplacingFile file(dir->filePath(path));
        QVERIFY(writeAndCommit(file, "after"));
    }
    QCOMPARE(readFile(dir->filePath(replaced)), QByteArray("after"));
    QCOMPARE(readFile(dir->filePath(decoy)), decoyBefore);
    // The system's own reading of the path agrees.
    QCOMPARE(readFile(dir->filePath(path)), QByteArray("after"));
    QCOMPARE(QFileInfo(dir->filePath(path)).canonicalFilePath(),
             QFileInfo(dir->filePath(replaced)).canonicalFilePath());
    QStringList expected = realBefore;
    if (!expected.contains(QFileInfo(replaced).fileName()))
        expected << QFileInfo(replaced).fileName();
    expected.sort();
    QCOMPARE(folderEntries(realFolder), expected);
}

void TestReplacingFile::acrossFileSystems()
{
    // The real target on another file system than the link: the new file
    // must be made beside the target, or the rename cannot replace it.
    QTemporaryDir other(QStringLiteral("/dev/shm/plix-XXXXXX"));
    if (!other.isValid() || statOf(other.path()).st_dev == statOf(dir->path()).st_dev)
        QSKIP("no second file system at /dev/shm");
    QVERIFY(QDir().mkpath(other.filePath("z")));
    QVERIFY(writeFile(other.filePath("in.DAT"), "before"));
    build({"file out/in.DAT decoy", "link out/deep " + other.filePath("z"), "link out/track deep/../in.DAT"});
    {
        ReplacingFile file(dir->filePath("out/track"));
        QVERIFY(writeAndCommit(file, "after"));
    }
    QCOMPARE(readFile(other.filePath("in.DAT")), QByteArray("after"));
    QCOMPARE(readFile(dir->filePath("out/in.DAT")), QByteArray("decoy"));
    QCOMPARE(folderEntries(other.path()), (QStringList{"in.DAT", "z"}));
}

void TestReplacingFile::keepsOwnerAndMode()
{
    if (!runningAsRoot())
        QSKIP("only a privileged process can give a file to another user");
    const QString path = prepare("file", "a.out");
    QVERIFY(giveTo(path, OtherUid, OtherGid));
    QVERIFY(setMode(path, 0440));
    {
        ReplacingFile file(path);
        QVERIFY(writeAndCommit(file, "after"));
    }
    QCOMPARE(readFile(path), QByteArray("after"));
    const struct stat st = statOf(path);
    QCOMPARE(st.st_uid, OtherUid);
    QCOMPARE(st.st_gid, OtherGid);
    QCOMPARE(st.st_mode & 07777, mode_t(0440));
}

void TestReplacingFile::noOneElseWhileWritten_data()
{
    // What stands at the path: a file of these rights, or nothing; and the
    // folder's default ACL, which a plain open's new file takes.
    QTest::addColumn<int>("replacedMode");  // -1: a new file
    QTest::addColumn<bool>("defaultAcl");
    QTest::newRow("replacing a file only its owner may read") << 0600 << false;
    QTest::newRow("replacing a file its group may read") << 0640 << false;
    QTest::newRow("replacing a file only its owner may write") << 0200 << false;
    QTest::newRow("a new file") << -1 << false;
    QTest::newRow("a new file in a folder with a default ACL") << -1 << true;
}

void TestReplacingFile::noOneElseWhileWritten()
{
    // Where the new file has a name while it is written (a card, a share),
    // no one else may open it that may not open the file it replaces, from
    // the first moment: an open file stays readable whatever its rights
    // become later. Committed, it has the rights a plain open leaves it.
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(int, replacedMode);
    QFETCH(bool, defaultAcl);
    if (!runningAsRoot())
        QSKIP("needs root to try it as another user");
    const QString out = dir->filePath("out");
    QVERIFY(setMode(dir->path(), 0755) && setMode(out, 0777));
    if (defaultAcl) {
        PLIX_REQUIRE_TOOL(setfacl, "setfacl");
        QVERIFY(runTool(setfacl, {"-d", "-m", "u::rwx,g::rx,o::r,u:daemon:rw,m::rwx", out}).ok());
    }
    const QString path = dir->filePath("out/a.out");
    if (replacedMode >= 0)
        QVERIFY(writeFile(path, "before") && setMode(path, mode_t(replacedMode)));
    // What a plain open makes there, to compare with.
    const QString plain = dir->filePath("out/plain.out");
    QVERIFY(writeFile(plain, "plain"));
    ReplacingFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.device().write("after") == 5 && file.device().flush());
    const QStringList hidden = folderEntries(out).filter(QRegularExpression("^\\.a\\.out\\.plix-"));
    QCOMPARE(hidden.size(), unnamed ? 0 : 1);
    for (const QString &name : hidden) {
        const QString hiddenPath = QDir(out).filePath(name);
        const int allowed = replacedMode >= 0 ? replacedMode : 0600;
        QCOMPARE(int(statOf(hiddenPath).st_mode & 0777) & ~allowed, 0);
        const int code = asOtherUser([&hiddenPath] {
            const int fd = ::open(QFile::encodeName(hiddenPath).constData(), O_RDONLY);
            return fd >= 0 ? 1 : 0;
        });
        QCOMPARE(code, 0);
    }
    QVERIFY(file.commit());
    QCOMPARE(readFile(path), QByteArray("after"));
    if (replacedMode >= 0) {
        QCOMPARE(int(statOf(path).st_mode & 07777), replacedMode);
    } else {
        QCOMPARE(statOf(path).st_mode & 07777, statOf(plain).st_mode & 07777);
        if (defaultAcl) {
            PLIX_REQUIRE_TOOL(getfacl, "getfacl");
            const ToolRun made = runTool(getfacl, {"-n", "-p", "--omit-header", path});
            const ToolRun plainAcl = runTool(getfacl, {"-n", "-p", "--omit-header", plain});
            QVERIFY(made.ok() && plainAcl.ok());
            QCOMPARE(made.out, plainAcl.out);
        }
    }
}

void TestReplacingFile::madeWithNoMoreRights_data()
{
    QTest::addColumn<int>("replacedMode");  // -1: a new file
    QTest::addColumn<int>("allowed");       // the rights it may be made with, at most
    QTest::newRow("replacing a file only its owner may read") << 0600 << 0600;
    QTest::newRow("replacing a file others may read") << 0644 << 0600;
    QTest::newRow("replacing a file its owner may only read") << 0400 << 0400;
    QTest::newRow("a new file") << -1 << 0600;
}

void TestReplacingFile::madeWithNoMoreRights()
{
    // The rights a hidden file is made with, as the system call that makes
    // it has them: between that call and any later change of its rights,
    // someone else could open it.
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(int, replacedMode);
    QFETCH(int, allowed);
    if (unnamed)
        QSKIP("a file without a name has no name to open");
    PLIX_REQUIRE_TOOL(strace, "strace");
    const QString path = dir->filePath("out/a.out");
    if (replacedMode >= 0)
        QVERIFY(writeFile(path, "before") && setMode(path, mode_t(replacedMode)));
    const QString log = dir->filePath("strace.log");
    const ToolRun run = runTool(strace, {"-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=openat", "-o",
                                         log, COMMIT_CHILD, "--hidden", path});
    QVERIFY2(run.ok(), run.err.constData());
    QCOMPARE(readFile(path), QByteArray("after"));
    const QRegularExpression made("openat\\(.*\"\\.a\\.out\\.plix-[^\"]*\", .*O_CREAT.*, (0[0-7]*)\\) = [0-9]");
    int found = 0;
    for (const QByteArray &line : readFile(log).split('\n')) {
        const QRegularExpressionMatch m = made.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        ++found;
        QCOMPARE(m.captured(1).toInt(nullptr, 8) & ~allowed, 0);
    }
    QVERIFY2(found == 1, readFile(log).constData());
}

void TestReplacingFile::rightsOfTheUser_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("own file, read-only") << "own read-only" << false;
    QTest::newRow("another user's file in the user's folder") << "other's" << false;
    QTest::newRow("own file") << "own" << true;
    QTest::newRow("a file everyone may write, in a folder the user may not") << "everyone's" << true;
}

void TestReplacingFile::rightsOfTheUser()
{
    // As a plain open would: a file the user may not write is not replaced,
    // although the folder would take the rename.
    if (!runningAsRoot())
        QSKIP("needs root to try it as another user");
    QFETCH(QString, what);
    QFETCH(bool, replaced);
    QVERIFY(setMode(dir->path(), 0755));
    const QString out = dir->filePath("out");
    if (what != "everyone's")
        QVERIFY(giveTo(out, OtherUid, OtherGid));
    const QString path = prepare("file", "a.out");
    if (what != "other's" && what != "everyone's")
        QVERIFY(giveTo(path, OtherUid, OtherGid));
    QVERIFY(setMode(path, what == "own read-only" ? 0444 : what == "everyone's" ? 0666 : 0644));
    const ino_t inode = statOf(path).st_ino;
    const QString scratch = dir->filePath("tmp");
    QVERIFY(QDir().mkpath(scratch) && giveTo(scratch, OtherUid, OtherGid));
    const int code = asOtherUser([&path, &scratch] {
        qputenv("TMPDIR", QFile::encodeName(scratch));
        ReplacingFile file(path);
        return writeAndCommit(file, "after") ? 0 : 1;
    });
    QCOMPARE(code, replaced ? 0 : 1);
    QCOMPARE(readFile(path), replaced ? QByteArray("after") : QByteArray("before"));
    QCOMPARE(folderEntries(out), QStringList{"a.out"});
    QCOMPARE(folderEntries(scratch), QStringList());
    if (what == "everyone's")
        QCOMPARE(statOf(path).st_ino, inode);  // written into, as the folder takes no new file
}

void TestReplacingFile::sharedFolderLinks_data()
{
    // A link in a folder everyone may write is followed only when it belongs
    // to the one who follows it, or to the folder's owner.
    QTest::addColumn<mode_t>("folderMode");
    QTest::addColumn<uid_t>("folderOwner");
    QTest::addColumn<uid_t>("linkOwner");
    QTest::addColumn<bool>("followed");
    // As the system's protection of such links is set now.
    const bool protectedLinks = systemSetting("protected_symlinks") != 0;
    QTest::newRow("shared folder, another user's link") << mode_t(01777) << uid_t(0) << OtherUid << !protectedLinks;
    QTest::newRow("shared folder, own link") << mode_t(01777) << uid_t(0) << uid_t(0) << true;
    QTest::newRow("shared folder, the folder owner's link") << mode_t(01777) << OtherUid << OtherUid << true;
    QTest::newRow("not sticky, another user's link") << mode_t(0777) << uid_t(0) << OtherUid << true;
    QTest::newRow("sticky, not everyone's, another user's link") << mode_t(01775) << uid_t(0) << OtherUid << true;
}

void TestReplacingFile::sharedFolderLinks()
{
    if (!runningAsRoot())
        QSKIP("needs root to give links to other users");
    QFETCH(mode_t, folderMode);
    QFETCH(uid_t, folderOwner);
    QFETCH(uid_t, linkOwner);
    QFETCH(bool, followed);
    const QString shared = dir->filePath("out");
    QVERIFY(giveTo(shared, folderOwner, 0));
    QVERIFY(setMode(shared, folderMode));
    const QString path = prepare("link", "a.out");
    QVERIFY(giveTo(path, linkOwner, 0));
    {
        ReplacingFile file(path);
        QCOMPARE(writeAndCommit(file, "after"), followed);
    }
    QCOMPARE(readFile(dir->filePath("elsewhere/target.txt")), followed ? QByteArray("after") : QByteArray("before"));
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(folderEntries(shared), QStringList{"a.out"});
}

void TestReplacingFile::largeFileWrittenBack_data()
{
    QTest::addColumn<bool>("unbuffered");
    QTest::addColumn<int>("use");
    QTest::newRow("buffered output") << false << int(ReplacingFile::Use::Output);
    QTest::newRow("unbuffered output") << true << int(ReplacingFile::Use::Output);
    QTest::newRow("scratch") << false << int(ReplacingFile::Use::Scratch);
}

void TestReplacingFile::largeFileWrittenBack()
{
    // Many steps of write-back while it is written, and the tail at the
    // commit: every byte arrives, in its place.
    QFETCH(bool, unbuffered);
    QFETCH(int, use);
    const QString path = prepare("file", "big.out");
    QCryptographicHash written(QCryptographicHash::Sha256);
    {
        ReplacingFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | (unbuffered ? QIODevice::Unbuffered : QIODevice::NotOpen),
                          ReplacingFile::Use(use)));
        QByteArray chunk(100003, Qt::Uninitialized);
        for (int i = 0; i < 420; ++i) {
            chunk.fill(char(i % 251));  // each chunk its own, so that order shows
            written.addData(chunk);
            QCOMPARE(file.device().write(chunk), qint64(chunk.size()));
        }
        QVERIFY(file.commit());
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), qint64(420) * 100003);
    QCryptographicHash read(QCryptographicHash::Sha256);
    QVERIFY(read.addData(&f));
    QCOMPARE(read.result().toHex(), written.result().toHex());
}

namespace {
// What the independent tools say of a file's ACL and extended attributes,
// its name left out.
QByteArray attributesOf(const QString &path)
{
    const ToolRun acl = runTool(findTool("getfacl"), {"-n", "-p", "--omit-header", path});
    const ToolRun attrs = runTool(findTool("getfattr"), {"-d", "-m", "-", "--absolute-names", path});
    if (!acl.ok() || !attrs.ok())
        return "(unreadable)";
    QByteArray named = attrs.out;
    named.replace(QFile::encodeName(path), "FILE");
    return acl.out + named;
}

struct FileFacts {
    uid_t owner;
    gid_t group;
    mode_t mode;
    ino_t inode;
};

FileFacts factsOf(const QString &path)
{
    const struct stat st = statOf(path);
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_ino};
}
} // namespace

void TestReplacingFile::keepsWhatAPlainOpenKeeps_data()
{
    // A plain open writes into the file: whoever owns it, whatever its
    // rights, attributes and names, they stay. Where a new file cannot be
    // given all of that, the bytes go into the file itself.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOther");  // rewritten by the unprivileged user, else by root
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("crew folder, another user's file") << "crew" << true << true;
    QTest::newRow("own file of a group the user is not in") << "foreign group" << true << true;
    QTest::newRow("ACL entry and user attribute, by root") << "acl" << false << false;
    QTest::newRow("ACL entry and user attribute, by the owner") << "acl" << true << false;
    QTest::newRow("a second name") << "hard link" << false << true;
    QTest::newRow("set-group-id bit kept, by root") << "setgid" << false << false;
    // Root that may give a new file any owner (CAP_CHOWN) but not rename
    // over another user's file in a shared folder (no CAP_FOWNER, as in a
    // container that drops it): the system would refuse the rename.
    QTest::newRow("shared folder, another user's file, by root without CAP_FOWNER") << "no fowner" << false << true;
}

void TestReplacingFile::keepsWhatAPlainOpenKeeps()
{
    if (!runningAsRoot())
        QSKIP("needs root to give files to other users and to try it as one");
    PLIX_REQUIRE_TOOL(getfacl, "getfacl");
    PLIX_REQUIRE_TOOL(setfacl, "setfacl");
    PLIX_REQUIRE_TOOL(setfattr, "setfattr");
    QFETCH(QString, setup);
    QFETCH(bool, asOther);
    QFETCH(bool, inPlace);
    QVERIFY(setMode(dir->path(), 0755));
    const QString out = dir->filePath("out");
    const QString path = prepare("file", "log.csv");
    const uid_t daemonUid = 1;
    if (setup == "crew") {
        // The crew's folder: the group may write, new files take its group.
        QVERIFY(giveTo(out, 0, OtherGid) && setMode(out, 02775));
        QVERIFY(giveTo(path, daemonUid, OtherGid) && setMode(path, 0660));
    } else if (setup == "foreign group") {
        QVERIFY(giveTo(out, OtherUid, OtherGid));
        QVERIFY(giveTo(path, OtherUid, 0) && setMode(path, 0644));
    } else if (setup == "acl") {
        if (asOther)
            QVERIFY(giveTo(out, OtherUid, OtherGid) && giveTo(path, OtherUid, OtherGid));
        QVERIFY(setMode(path, 0640));
        QVERIFY(runTool(setfacl, {"-m", "u:daemon:rw", path}).ok());
        QVERIFY(runTool(setfattr, {"-n", "user.plix", "-v", "kept", path}).ok());
    } else if (setup == "hard link") {
        QVERIFY(hardLink(path, dir->filePath("elsewhere/second.csv")));
    } else if (setup == "setgid") {
        QVERIFY(giveTo(path, OtherUid, OtherGid) && setMode(path, 02750));
    } else if (setup == "no fowner") {
        // Rights a new file has anyway: only the owner stands between it and
        // the file it replaces.
        QVERIFY(giveTo(out, OtherUid, OtherGid) && setMode(out, 01777));
        QVERIFY(giveTo(path, ThirdUid, OtherGid) && setMode(path, 0600));
    }
    const FileFacts before = factsOf(path);
    const QByteArray attributes = attributesOf(path);
    const QStringList entries = folderEntries(out);
    const auto rewrite = [&path] {
        ReplacingFile file(path);
        return writeAndCommit(file, "after") ? 0 : 1;
    };
    const auto withoutFowner = [&rewrite] { return dropCapability(CAP_FOWNER) ? rewrite() : 125; };
    QCOMPARE(asOther ? asOtherUser(rewrite) : setup == "no fowner" ? inForkedChild(withoutFowner) : rewrite(), 0);
    QCOMPARE(readFile(path), QByteArray("after"));
    const FileFacts after = factsOf(path);
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.group, before.group);
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.inode == before.inode, inPlace);
    QCOMPARE(attributesOf(path), attributes);
    QCOMPARE(folderEntries(out), entries);
    if (setup == "hard link")
        QCOMPARE(readFile(dir->filePath("elsewhere/second.csv")), QByteArray("after"));
}

void TestReplacingFile::inPlaceWhenTheDiskIsFull_data()
{
    // A file written in place at its commit, on a small file system that
    // holds it and, beside it, the new bytes while they are written: the
    // room for the new size is taken before its bytes are touched, and a
    // write that does not happen keeps none of it.
    QTest::addColumn<QString>("fs");    // "tmpfs" (4 MB), "ext4" (30 MB, half kept for root), "btrfs" (64 MB)
    QTest::addColumn<int>("oldKb");
    QTest::addColumn<int>("newKb");
    // Written by the unprivileged user from a scratch file elsewhere (a file
    // everyone may write, in a folder the user may not), else by root
    // through a second name, from a new file beside it.
    QTest::addColumn<bool>("asOther");
    QTest::addColumn<bool>("fits");
    QTest::newRow("the new size fits") << "tmpfs" << 1000 << 1400 << false << true;
    QTest::newRow("the new size does not fit") << "tmpfs" << 1000 << 2600 << false << false;
    QTest::newRow("root: the new size fits in the blocks kept for root") << "ext4" << 1024 << 10240 << false << true;
    // Every block written anew: the whole new size must be free, not only
    // what the file grows by; the room taken for the growth is given back.
    QTest::newRow("copy on write: the growth fits, the whole new size does not")
        << "btrfs" << 30720 << 40960 << true << false;
}

namespace {
// Mounts a new file system of `type` made in the image `image` at `folder`
// (in the caller's own mount namespace).
bool mountImage(const QString &type, const QString &image, const QString &folder)
{
    const QString mkfs = findTool("mkfs." + type);
    QStringList args{"-q"};
    if (type == "ext4")
        args << "-F" << "-O" << "^has_journal" << "-m" << "50";
    else
        args << "--mixed";
    QFile file(image);
    constexpr qint64 Mb = 1 << 20;
    return !mkfs.isEmpty() && file.open(QIODevice::WriteOnly) && file.resize((type == "ext4" ? 32 : 64) * Mb)
           && runTool(mkfs, args << image).ok() && runTool(findTool("mount"), {"-o", "loop", image, folder}).ok();
}

// Whether the file holds blocks beyond its end.
bool holdsRoomBeyondItsEnd(const QString &path)
{
    const struct stat st = statOf(path);
    constexpr qint64 Block = 4096;
    return qint64(st.st_blocks) * 512 > (qint64(st.st_size) + Block - 1) / Block * Block;
}
} // namespace

void TestReplacingFile::inPlaceWhenTheDiskIsFull()
{
    if (!runningAsRoot())
        QSKIP("needs root to mount a small file system");
    QFETCH(QString, fs);
    QFETCH(int, oldKb);
    QFETCH(int, newKb);
    QFETCH(bool, asOther);
    QFETCH(bool, fits);
    if (fs != "tmpfs") {
        PLIX_REQUIRE_TOOL(mkfs, "mkfs.ext4");
        PLIX_REQUIRE_TOOL(mkfsBtrfs, "mkfs.btrfs");
        PLIX_REQUIRE_TOOL(mount, "mount");
    }
    QVERIFY(setMode(dir->path(), 0755));
    const QString small = dir->filePath("small");
    const QString scratch = dir->filePath("scratch");
    QVERIFY(QDir().mkpath(small) && QDir().mkpath(scratch));
    const QString path = small + "/log.csv";
    const int code = inPrivateMounts([&] {
        if (!(fs == "tmpfs" ? mountTmpfs(QFile::encodeName(small), "size=4m")
                            : mountImage(fs, dir->filePath("image"), small))
            || !setMode(small, 0755))
            return 10;
        if (!mountTmpfs(QFile::encodeName(scratch), "size=64m") || !setMode(scratch, 01777))
            return 10;
        const QByteArray old(oldKb * 1024, 'o');
        if (!writeFile(path, old) || (asOther ? !setMode(path, 0666) : !hardLink(path, small + "/second.csv")))
            return 11;
        // On the disk: blocks of its own that a copy on write cannot write over.
        ::sync();
        const QByteArray bytes(newKb * 1024, 'n');
        const auto rewrite = [&] {
            qputenv("TMPDIR", QFile::encodeName(scratch));
            ReplacingFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.commitWay() != ReplacingFile::Commit::WriteInPlace
                || file.device().write(bytes) != bytes.size() || !file.device().flush())
                return 12;
            return file.commit() == fits ? 0 : 13;
        };
        if (const int rewritten = asOther ? asOtherUser(rewrite) : rewrite())
            return rewritten;
        if (readFile(path) != (fits ? bytes : old))
            return 14;
        if (!asOther && readFile(small + "/second.csv") != readFile(path))
            return 15;
        if (holdsRoomBeyondItsEnd(path))
            return 16;
        const QStringList names = folderEntries(small).filter(QRegularExpression("^(?!lost\\+found$)"));
        return names == (asOther ? QStringList{"log.csv"} : QStringList{"log.csv", "second.csv"}) ? 0 : 17;
    });
    QCOMPARE(code, 0);
}

void TestReplacingFile::unnamedOnlyWhereItCanBeNamed_data()
{
    // Without /proc an unnamed file can be named only by a privileged
    // process: an unprivileged one writes under a hidden name from the
    // start, so that its commit never fails after a whole conversion.
    QTest::addColumn<bool>("withProc");
    QTest::addColumn<bool>("privileged");
    QTest::addColumn<int>("commitWay");
    using C = ReplacingFile::Commit;
    QTest::newRow("/proc") << true << false << int(C::NameUnnamed);
    QTest::newRow("no /proc, privileged") << false << true << int(C::NameUnnamed);
    QTest::newRow("no /proc, unprivileged") << false << false << int(C::RenameHidden);
}

void TestReplacingFile::unnamedOnlyWhereItCanBeNamed()
{
    QFETCH_GLOBAL(bool, unnamed);
    if (!runningAsRoot())
        QSKIP("needs root to hide /proc");
    QFETCH(bool, withProc);
    QFETCH(bool, privileged);
    QFETCH(int, commitWay);
    // Files without a name switched off: hidden names whatever the system.
    if (!unnamed)
        commitWay = int(ReplacingFile::Commit::RenameHidden);
    const QString path = prepare("file", "a.out");
    const QString newPath = dir->filePath("out/new.out");
    const int code = inPrivateMounts([&] {
        if (!withProc && !hideProc())
            return 10;
        if (!privileged && !dropCapability(CAP_DAC_READ_SEARCH))
            return 11;
        ReplacingFile file(path);
        ReplacingFile fresh(newPath, ReplacingFile::AtPath::MustBeFree);
        for (ReplacingFile *f : {&file, &fresh}) {
            if (!f->open(QIODevice::WriteOnly) || int(f->commitWay()) != commitWay)
                return 12;
            if (f->device().write("after") != 5 || !f->commit())
                return 13;
        }
        return 0;
    });
    QCOMPARE(code, 0);
    QCOMPARE(readFile(path), QByteArray("after"));
    QCOMPARE(readFile(newPath), QByteArray("after"));
    QCOMPARE(folderEntries(dir->filePath("out")), (QStringList{"a.out", "new.out"}));
}

namespace {
// The page cache's view of a file (cachestat, Linux 6.5).
struct CacheState {
    quint64 cached, dirty, writeback, evicted, recentlyEvicted;
};

std::optional<CacheState> cacheStateOf(int fd)
{
#ifndef __NR_cachestat
    constexpr long CacheStatCall = 451;  // the same on every architecture
#else
    constexpr long CacheStatCall = __NR_cachestat;
#endif
    struct {
        quint64 offset, length;
    } range{0, 0};
    CacheState state{};
    if (::syscall(CacheStatCall, fd, &range, &state, 0) != 0)
        return std::nullopt;
    return state;
}
} // namespace

void TestReplacingFile::onTheDiskWhileWritten()
{
    // While a large output is written the disk already takes it: what waits
    // in memory to be written stays within a step, so that the sync before
    // the commit waits only for the tail.
    const QString path = prepare("file", "big.out");
    ReplacingFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    if (!cacheStateOf(file.device().handle()))
        PLIX_CHECKER_MISSING(QStringLiteral("this kernel cannot tell a file's dirty pages (cachestat)"));
    const QByteArray chunk(1 << 20, 'w');
    constexpr int Chunks = 320;
    for (int i = 0; i < Chunks; ++i)
        QCOMPARE(file.device().write(chunk), qint64(chunk.size()));
    const std::optional<CacheState> state = cacheStateOf(file.device().handle());
    QVERIFY(state);
    const qint64 pageSize = ::sysconf(_SC_PAGESIZE);
    const qint64 waiting = qint64(state->dirty) * pageSize;
    QVERIFY2(waiting <= 2 * WriteBackFile::StepBytes,
             qPrintable(QStringLiteral("%1 MB of %2 MB not yet given to the disk").arg(waiting >> 20).arg(Chunks)));
    // And the disk keeps up: what it was given and has not written yet
    // stays within the lag the writer waits for.
    const qint64 inFlight = qint64(state->dirty + state->writeback) * pageSize;
    QVERIFY2(inFlight <= WriteBackFile::LagBytes + 2 * WriteBackFile::StepBytes,
             qPrintable(QStringLiteral("%1 MB of %2 MB not yet on the disk").arg(inFlight >> 20).arg(Chunks)));
    QVERIFY(file.commit());
    QCOMPARE(QFileInfo(path).size(), qint64(Chunks) * chunk.size());
}

void TestReplacingFile::folderSyncedAfterTheName_data()
{
    QTest::addColumn<bool>("fresh");  // a new file, else one that is replaced
    QTest::newRow("replacing") << false;
    QTest::newRow("new") << true;
}

void TestReplacingFile::folderSyncedAfterTheName()
{
    // The new name reaches the disk too: after the rename (or the link of a
    // new file) the folder is synced, or a power cut may lose an output
    // that was reported saved.
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(bool, fresh);
    PLIX_REQUIRE_TOOL(strace, "strace");
    const QString path = fresh ? dir->filePath("out/new.out") : prepare("file", "a.out");
    const QString log = dir->filePath("strace.log");
    // The leak check of a sanitized build cannot run under a tracer.
    QStringList args{"-f", "-y", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                     "trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat", "-o", log, COMMIT_CHILD};
    if (!unnamed)
        args << "--hidden";
    if (fresh)
        args << "--new";
    const ToolRun run = runTool(strace, args << path);
    QVERIFY2(run.ok(), run.err.constData());
    QCOMPARE(readFile(path), QByteArray("after"));
    const QList<QByteArray> calls = readFile(log).split('\n');
    const QByteArray name = '"' + QFile::encodeName(QFileInfo(path).fileName()) + '"';
    const QByteArray folder = '<' + QFile::encodeName(QFileInfo(path).canonicalPath()) + '>';
    int named = -1;
    for (int i = 0; i < calls.size(); ++i) {
        const QByteArray &c = calls.at(i);
        if ((c.contains("rename") || c.contains("link")) && c.contains(name) && c.contains("= 0"))
            named = i;
    }
    QVERIFY2(named >= 0, readFile(log).constData());
    // The file itself on the disk before it takes the name: a power cut
    // after the rename must not find a name with no bytes behind it.
    const QByteArray inFolder = folder.chopped(1) + '/';
    bool fileSynced = false;
    for (int i = 0; i < named; ++i)
        fileSynced = fileSynced || (calls.at(i).contains("fsync(") && calls.at(i).contains(inFolder) && calls.at(i).contains("= 0"));
    QVERIFY2(fileSynced, readFile(log).constData());
    bool synced = false;
    for (int i = named + 1; i < calls.size(); ++i)
        synced = synced || (calls.at(i).contains("fsync(") && calls.at(i).contains(folder) && calls.at(i).contains("= 0"));
    QVERIFY2(synced, readFile(log).constData());
}

void TestReplacingFile::inPlaceWrittenThenSynced()
{
    // Written into the existing file (it has a second name): its new bytes
    // and size are on the disk before the commit reports success.
    PLIX_REQUIRE_TOOL(strace, "strace");
    const QString path = prepare("file", "a.out");
    QVERIFY(hardLink(path, dir->filePath("elsewhere/second.out")));
    const QString log = dir->filePath("strace.log");
    const QStringList args{"-f", "-y", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                           "trace=copy_file_range,pwrite64,ftruncate,fsync,fdatasync", "-o", log, COMMIT_CHILD, path};
    const ToolRun run = runTool(strace, args);
    QVERIFY2(run.ok(), run.err.constData());
    QCOMPARE(readFile(dir->filePath("elsewhere/second.out")), QByteArray("after"));
    const QList<QByteArray> calls = readFile(log).split('\n');
    const QByteArray target = '<' + QFile::encodeName(QFileInfo(path).canonicalFilePath()) + '>';
    int cut = -1;
    for (int i = 0; i < calls.size(); ++i) {
        if (calls.at(i).contains("ftruncate(") && calls.at(i).contains(target) && calls.at(i).contains("= 0"))
            cut = i;
    }
    QVERIFY2(cut >= 0, readFile(log).constData());
    bool synced = false;
    for (int i = cut + 1; i < calls.size(); ++i)
        synced = synced || (calls.at(i).contains("sync(") && calls.at(i).contains(target) && calls.at(i).contains("= 0"));
    QVERIFY2(synced, readFile(log).constData());
}

namespace {
// Renames another file over `path` when the commit flushes the new file:
// the file found at the start is no longer the one at the name.
class ReplaceAtFlush : public CommitObserver
{
public:
    ReplaceAtFlush(const QString &other, const QString &path) : other(other), path(path)
    {
        installCommitObserver(this);
    }
    ~ReplaceAtFlush() override { installCommitObserver(nullptr); }
    void reached(CommitStep step) override
    {
        if (step == CommitStep::Flushing && !replaced)
            replaced = ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0;
    }
    bool replaced = false;

private:
    const QString other;
    const QString path;
};
} // namespace

void TestReplacingFile::inPlaceOnlyIntoTheFileFound()
{
    // Written in place (a second name), and meanwhile another program put
    // a file of its own at the name: neither file is written into, and the
    // commit fails.
    const QString path = prepare("file", "a.out");
    const QString second = dir->filePath("elsewhere/second.out");
    QVERIFY(hardLink(path, second));
    const QString theirs = dir->filePath("out/theirs");
    QVERIFY(writeFile(theirs, "theirs"));
    {
        ReplacingFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.commitWay(), ReplacingFile::Commit::WriteInPlace);
        QCOMPARE(file.device().write("after"), qint64(5));
        ReplaceAtFlush replace(theirs, path);
        QVERIFY(!file.commit());
        QVERIFY(replace.replaced);
    }
    QCOMPARE(readFile(path), QByteArray("theirs"));
    QCOMPARE(readFile(second), QByteArray("before"));
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"a.out"});
}

namespace {
// Holds the commit where its bytes are about to be written into the
// existing file, until the test lets it go: says so through `reached`,
// then waits for a byte on `go`.
class HoldBeforeInPlaceWrite : public CommitObserver
{
public:
    HoldBeforeInPlaceWrite(int reached, int go) : reachedFd(reached), goFd(go) { installCommitObserver(this); }
    ~HoldBeforeInPlaceWrite() override { installCommitObserver(nullptr); }
    void reached(CommitStep step) override
    {
        if (step != CommitStep::WritingInPlace)
            return;
        char byte = 1;
        if (::write(reachedFd, &byte, 1) == 1)
            [[maybe_unused]] const ssize_t n = ::read(goFd, &byte, 1);
    }

private:
    int reachedFd;
    int goFd;
};

} // namespace

void TestReplacingFile::inPlaceOneAtATime()
{
    // Two runs write into one file in place (it has a second name): the
    // second waits while the first writes, and the file ends as the second
    // one's output, whole, under both names.
    const QString path = prepare("file", "log.csv");
    const QString second = dir->filePath("elsewhere/second.csv");
    QVERIFY(hardLink(path, second));
    const QByteArray first(3 << 20, 'a');
    const QByteArray last(1 << 20, 'b');
    const auto commitOf = [&path](const QByteArray &bytes) {
        ReplacingFile file(path);
        return file.open(QIODevice::WriteOnly) && file.commitWay() == ReplacingFile::Commit::WriteInPlace
                       && file.device().write(bytes) == bytes.size() && file.commit()
                   ? 0
                   : 1;
    };
    int reached[2];
    int go[2];
    QVERIFY(::pipe(reached) == 0 && ::pipe(go) == 0);
    const pid_t holder = ::fork();
    QVERIFY(holder >= 0);
    if (holder == 0) {
        HoldBeforeInPlaceWrite hold(reached[1], go[0]);
        ::_exit(commitOf(first));
    }
    char byte = 0;
    QCOMPARE(::read(reached[0], &byte, 1), ssize_t(1));
    const pid_t later = ::fork();
    QVERIFY(later >= 0);
    if (later == 0)
        ::_exit(commitOf(last));
    // The later run either waits for the file or, wrongly, writes into it
    // while the first one is at it.
    int status = 0;
    bool waited = false;
    QElapsedTimer clock;
    clock.start();
    while (!waited && ::waitpid(later, &status, WNOHANG) == 0 && clock.elapsed() < 60000)
        waited = waitsForLock(later) || ::usleep(1000) != 0;
    // Let go whatever happened, so that no child is left waiting.
    QCOMPARE(::write(go[1], &byte, 1), ssize_t(1));
    QVERIFY2(waited, "the later run did not wait for the file");
    QCOMPARE(::waitpid(holder, &status, 0), holder);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(::waitpid(later, &status, 0), later);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {reached[0], reached[1], go[0], go[1]})
        ::close(fd);
    QVERIFY(readFile(path) == last);
    QVERIFY(readFile(second) == last);
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"log.csv"});
}

void TestReplacingFile::newNameWithoutANoReplaceRename_data()
{
    // A file system whose rename cannot refuse to replace (EINVAL: FUSE,
    // network shares), and one that has no links either (EPERM: a FAT
    // card): a new file still takes its name once, and the hidden name it
    // was written under goes.
    QTest::addColumn<QStringList>("injected");
    QTest::newRow("no rename that refuses to replace") << QStringList{"renameat2:error=EINVAL"};
    QTest::newRow("nor links") << QStringList{"renameat2:error=EINVAL", "linkat:error=EPERM", "link:error=EPERM"};
}

void TestReplacingFile::newNameWithoutANoReplaceRename()
{
    QFETCH_GLOBAL(bool, unnamed);
    if (unnamed)
        QSKIP("a new file without a name is linked, not renamed");
    PLIX_REQUIRE_TOOL(strace, "strace");
    QFETCH(QStringList, injected);
    const QString path = dir->filePath("out/new.out");
    QStringList args{"-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", "/dev/null"};
    for (const QString &fault : injected)
        args << "-e" << "inject=" + fault;
    const ToolRun run = runTool(strace, args << COMMIT_CHILD << "--hidden" << "--new" << path);
    QVERIFY2(run.ok(), run.err.constData());
    QCOMPARE(readFile(path), QByteArray("after"));
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"new.out"});
}

QTEST_GUILESS_MAIN(TestReplacingFile)
#include "tst_replacingfile.moc"
