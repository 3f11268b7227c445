// In folders that everyone may write (/tmp), the system refuses to follow
// another user's link and to open another user's file as it is set to
// (protected_symlinks, protected_regular). An output is refused exactly
// where a plain open of its path is: the system itself is the judge, under
// every setting. The settings are the machine's own, so this test runs alone
// and puts them back.
#include "childmounts.h"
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
    // Without /proc the settings cannot be read: the protection then counts
    // as on at its strictest, so that nothing the system refuses is ever
    // taken (what it lets through may then be refused too).
    QTest::addColumn<bool>("procHidden");
    for (bool procHidden : {false, true})
        for (int links : {0, 1})
            for (int files : {0, 1, 2})
                for (bool asRoot : {false, true})
                    QTest::addRow("protected_symlinks=%d, protected_regular=%d, %s%s", links, files,
                                  asRoot ? "root" : "another user", procHidden ? ", /proc hidden" : "")
                        << links << files << asRoot << procHidden;
}

void TestProtection::likeAPlainOpen()
{
    QFETCH(int, links);
    QFETCH(int, files);
    QFETCH(bool, asRoot);
    QFETCH(bool, procHidden);
    const SystemSetting linkSetting("protected_symlinks", links);
    const SystemSetting fileSetting("protected_regular", files);
    if (!linkSetting.active() || !fileSetting.active())
        QSKIP("the system's protection cannot be set here");
    // The first entry where the output and the system disagree, with how.
    const auto disagreement = [this, asRoot, procHidden]() -> int {
        if (procHidden && !hideProc())
            return 1000;
        for (const Entry &e : Entries) {
            const QString path = dir.filePath(QString::fromLatin1(e.folder) + '/' + QString::fromLatin1(e.name));
            const int result = asRoot ? agreement(path) : asOtherUser([&path] { return agreement(path); });
            if (result < 0 || result == 1 || (result == 2 && !procHidden))
                return int(&e - Entries) * 10 + (result < 0 ? 3 : result);
        }
        return 0;
    };
    const int code = procHidden ? inPrivateMounts(disagreement) : disagreement();
    QVERIFY2(code == 0, qPrintable(code >= 1000 || code < 0
                                       ? QStringLiteral("/proc could not be hidden")
                                       : QStringLiteral("%1: %2").arg(Entries[code / 10].name,
                                                                      code % 10 == 1 ? "the system refuses, the output was taken"
                                                                      : code % 10 == 2 ? "the system opens, the output was refused"
                                                                                       : "the child did not end")));
}

QTEST_GUILESS_MAIN(TestProtection)
#include "tst_protection.moc"
