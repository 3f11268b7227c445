// In folders that everyone may write (/tmp), the system refuses to follow
// another user's link and to open another user's file as it is set to
// (protected_symlinks, protected_regular). An output is refused exactly
// where a plain open of its path is: the system itself is the judge, under
// every setting. The settings are the machine's own, so this test runs alone
// and puts them back.
#include "otheruser.h"
#include "outputtarget.h"
#include "systemsetting.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Each entry: where it lies, what it is, who owns it.
struct Entry {
    const char *name;
    const char *folder;  // "shared" (01777), "crew" (01770, the group may write), "own" (the user's)
    bool link;           // a link to a file of the user's, else a file everyone may write
    uid_t owner;
};

const Entry Entries[] = {
    {"third user's link", "shared", true, ThirdUid},
    {"own link", "shared", true, OtherUid},
    {"folder owner's link", "shared", true, 0},
    {"third user's file", "shared", false, ThirdUid},
    {"folder owner's file", "shared", false, 0},
    {"own file", "shared", false, OtherUid},
    {"third user's file, crew folder", "crew", false, ThirdUid},
    {"third user's link, crew folder", "crew", true, ThirdUid},
};

// 0 when a plain open for writing of `path` succeeds, 1 when it is refused;
// then 0 when the output is found usable, 2 when not: 0, 1 or 2 alone means
// both agree.
int agreement(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Created where nothing is, as a plain open would; every entry exists.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool opens = fd >= 0;
    if (fd >= 0)
        ::close(fd);
    const bool usable = findOutputTarget(bytes, Links::Follow).usable();
    return opens == usable ? 0 : (opens ? 2 : 1);
}
} // namespace

class TestProtection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void likeAPlainOpen_data();
    void likeAPlainOpen();

private:
    QTemporaryDir dir;
};

void TestProtection::initTestCase()
{
    if (!runningAsRoot())
        QSKIP("needs root to set the system's protection and to give files to other users");
    QVERIFY(dir.isValid());
    QVERIFY(setMode(dir.path(), 0755));
    QVERIFY(QDir(dir.path()).mkdir("shared") && QDir(dir.path()).mkdir("crew") && QDir(dir.path()).mkdir("own"));
    QVERIFY(setMode(dir.filePath("shared"), 01777));
    QVERIFY(giveTo(dir.filePath("crew"), 0, OtherGid));
    QVERIFY(setMode(dir.filePath("crew"), 01770));
    QVERIFY(giveTo(dir.filePath("own"), OtherUid, OtherGid));
    for (const Entry &e : Entries) {
        const QString path = dir.filePath(QString::fromLatin1(e.folder) + '/' + QString::fromLatin1(e.name));
        if (e.link) {
            const QString target = dir.filePath(QStringLiteral("own/") + e.name);
            QVERIFY(writeFile(target, "target"));
            QVERIFY(giveTo(target, OtherUid, OtherGid));
            QVERIFY(QFile::link(target, path));
        } else {
            QVERIFY(writeFile(path, "file"));
            QVERIFY(setMode(path, 0666));
        }
        QVERIFY(giveTo(path, e.owner, OtherGid));
    }
}

void TestProtection::likeAPlainOpen_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("asRoot");
    for (int links : {0, 1})
        for (int files : {0, 1, 2})
            for (bool asRoot : {false, true})
                QTest::addRow("protected_symlinks=%d, protected_regular=%d, %s", links, files,
                              asRoot ? "root" : "another user")
                    << links << files << asRoot;
}

void TestProtection::likeAPlainOpen()
{
    QFETCH(int, links);
    QFETCH(int, files);
    QFETCH(bool, asRoot);
    const SystemSetting linkSetting("protected_symlinks", links);
    const SystemSetting fileSetting("protected_regular", files);
    if (!linkSetting.active() || !fileSetting.active())
        QSKIP("the system's protection cannot be set here");
    for (const Entry &e : Entries) {
        const QString path = dir.filePath(QString::fromLatin1(e.folder) + '/' + QString::fromLatin1(e.name));
        const int result = asRoot ? agreement(path) : asOtherUser([&path] { return agreement(path); });
        QVERIFY2(result == 0, qPrintable(QStringLiteral("%1: %2").arg(
                                              e.name, result == 1 ? "the system refuses, the output was taken"
                                                                  : "the system opens, the output was refused")));
    }
}

QTEST_GUILESS_MAIN(TestProtection)
#include "tst_protection.moc"
