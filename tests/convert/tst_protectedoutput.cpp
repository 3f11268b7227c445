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

using namespace outputruns;

class TestProtectedOutput : public QObject
{
    Q_OBJECT
private slots:
    void thirdUsersFile_data();
    void thirdUsersFile();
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

QTEST_GUILESS_MAIN(TestProtectedOutput)
#include "tst_protectedoutput.moc"
