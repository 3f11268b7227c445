// Another user's file in a shared folder (sticky, others may write, like
// /tmp): whether a plain open may write it follows the system's protection
// of such files (/proc/sys/fs/protected_regular), and so does every output
// type, refusing at the start what a plain open would refuse. The test sets
// that protection, so CTest runs it alone.
#include "foldertree.h"
#include "otheruser.h"
#include "outputruns.h"
#include "systemsetting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace outputruns;

class TestProtectedOutput : public QObject
{
    Q_OBJECT
private slots:
    void thirdUsersFile_data();
    void thirdUsersFile();
    void thirdUsersFileAtTheCopysName_data();
    void thirdUsersFileAtTheCopysName();
};

void TestProtectedOutput::thirdUsersFile_data()
{
    QTest::addColumn<int>("protection");  // protected_regular
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("protected, everyone may write the folder") << 1 << 01777 << true;
    QTest::newRow("protected, the group may write the folder") << 1 << 01775 << false;
    QTest::newRow("protected for groups too, the group may write the folder") << 2 << 01775 << true;
    QTest::newRow("not protected, everyone may write the folder") << 0 << 01777 << false;
}

void TestProtectedOutput::thirdUsersFile()
{
    // The file belongs to a third user and everyone may write it; the run is
    // the unprivileged user's, a member of the folder's group.
    if (!runningAsRoot())
        QSKIP("needs root to set the protection and to give files away");
    QFETCH(int, protection);
    QFETCH(int, folderMode);
    QFETCH(bool, refused);
    const SystemSetting setting("protected_regular", protection);
    QVERIFY(setting.active());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(setMode(dir.path(), 0755));
    const QString input = recording(dir.filePath("in.DAT"));
    const QString templatePath = dir.filePath("logbook.odt");
    QVERIFY(QFile::copy(QStringLiteral(PLIX_DEFAULT_TEMPLATE), templatePath));
    const QString shared = dir.filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(giveTo(shared, 0, OtherGid));
    QVERIFY(setMode(shared, mode_t(folderMode)));
    const QString output = QDir(shared).filePath("track.out");
    const QByteArray earlier("the third user's");
    QVERIFY(writeFile(output, earlier));
    QVERIFY(giveTo(output, ThirdUid, OtherGid));
    QVERIFY(setMode(output, 0666));
    for (int type : AllTypes) {
        const int code = asOtherUser([&]() -> int {
            const Outcome o = runHere(type, output, {input}, templatePath);
            // Refused before any input is read.
            if (refused)
                return o.errors == QStringList{cannotOpen(output)} && o.progress.isEmpty() && o.result.isEmpty() ? 0 : 1;
            return o.errors.isEmpty() && reportedSize(o.result) == QFileInfo(output).size() ? 0 : 1;
        });
        QVERIFY2(code == 0, qPrintable(typeName(type)));
        QCOMPARE(folderEntries(shared), QStringList{"track.out"});
        QCOMPARE(statOf(output).st_uid, ThirdUid);
        if (refused)
            QCOMPARE(readFile(output), earlier);
        else
            QVERIFY(readFile(output) != earlier);
    }
}

void TestProtectedOutput::thirdUsersFileAtTheCopysName_data()
{
    // "--repair" in a shared folder (sticky, everyone may write): a third
    // user's file that everyone may write stands at the name of the repaired
    // copy. Where the system does not protect such files a plain open could
    // write into it, but the copy is a new file that takes the name, which
    // the sticky bit lets only the file's owner, the folder's owner or root
    // do: elsewhere the run is refused before anything is read, and the
    // earlier output and the third user's file stay as they were. Where the
    // file comes to the name only while the run goes on, the commit finds it
    // there before it takes any name, and fails as a whole.
    QTest::addColumn<int>("protection");  // protected_regular
    QTest::addColumn<bool>("usersFolder");  // the folder is the user's, else root's
    QTest::addColumn<bool>("asRoot");       // root runs it, else the unprivileged user
    QTest::addColumn<bool>("appears");      // the file comes to the name while the run goes on
    QTest::addColumn<bool>("refused");
    QTest::newRow("not protected, root's folder") << 0 << false << false << false << true;
    QTest::newRow("protected, root's folder") << 1 << false << false << false << true;
    QTest::newRow("not protected, root's folder, while the run goes on") << 0 << false << false << true << true;
    QTest::newRow("not protected, the user's own folder") << 0 << true << false << false << false;
    QTest::newRow("not protected, root's folder, run by root") << 0 << false << true << false << false;
}

void TestProtectedOutput::thirdUsersFileAtTheCopysName()
{
    if (!runningAsRoot())
        QSKIP("needs root to set the protection and to give files away");
    QFETCH(int, protection);
    QFETCH(bool, usersFolder);
    QFETCH(bool, asRoot);
    QFETCH(bool, appears);
    QFETCH(bool, refused);
    const SystemSetting setting("protected_regular", protection);
    QVERIFY(setting.active());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(setMode(dir.path(), 0755));
    const QString shared = dir.filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(giveTo(shared, usersFolder ? OtherUid : 0, OtherGid));
    QVERIFY(setMode(shared, 01777));
    // The user's recording, without its end record, and the user's earlier output.
    QByteArray recorded = recordingBytes();
    recorded.chop(14);
    const QString input = QDir(shared).filePath("trip.DAT");
    const QString output = QDir(shared).filePath("out.log");
    const QByteArray earlier("the user's earlier output");
    QVERIFY(writeFile(input, recorded) && writeFile(output, earlier));
    QVERIFY(giveTo(input, OtherUid, OtherGid) && giveTo(output, OtherUid, OtherGid));
    const QString copy = QDir(shared).filePath("trip.R.DAT");
    // The third user's file: at the copy's name, or under a name of its own
    // that the user links to the copy's name (as the system lets a user link
    // a file they may read and write) while the run goes on.
    const QString theirsPath = appears ? QDir(shared).filePath("theirs.dat") : copy;
    const QByteArray theirs("the third user's");
    QVERIFY(writeFile(theirsPath, theirs));
    QVERIFY(giveTo(theirsPath, ThirdUid, OtherGid));
    QVERIFY(setMode(theirsPath, 0666));
    const RepairSwitch repair;
    const auto run = [&]() -> int {
        if (appears) {
            AtCommit link([&] { return ::link(QFile::encodeName(theirsPath), QFile::encodeName(copy)) == 0; });
            const Outcome o = runHere(FileTypeCanBoat, output, {input}, QString());
            return link.done && o.errors == QStringList{"Unable to write repaired file (2):\r\n" + copy}
                           && o.result.isEmpty()
                       ? 0
                       : 3;
        }
        const Outcome o = runHere(FileTypeCanBoat, output, {input}, QString());
        // Refused before any input is read.
        if (refused)
            return o.errors == QStringList{"Unable to create repaired file:\r\n" + copy} && o.progress.isEmpty()
                           && o.result.isEmpty()
                       ? 0
                       : 1;
        return o.errors.isEmpty() && o.result.endsWith(" 1 file(s) are repaired.") ? 0 : 2;
    };
    QCOMPARE(asRoot ? run() : asOtherUser(run), 0);
    QStringList names{"out.log", "trip.DAT", "trip.R.DAT"};
    if (appears)
        names.insert(1, "theirs.dat");
    QCOMPARE(folderEntries(shared), names);
    QCOMPARE(readFile(input), recorded);
    if (refused) {
        QCOMPARE(readFile(output), earlier);
        QCOMPARE(readFile(copy), theirs);
        QCOMPARE(statOf(copy).st_uid, ThirdUid);
        return;
    }
    QVERIFY(readFile(output) != earlier);
    // The recording's records, then a new end record.
    QVERIFY(readFile(copy).startsWith(recorded));
    QCOMPARE(readFile(copy).size(), recorded.size() + 14);
}

QTEST_GUILESS_MAIN(TestProtectedOutput)
#include "tst_protectedoutput.moc"
