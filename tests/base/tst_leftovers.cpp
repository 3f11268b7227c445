// What a program ended by a signal leaves behind: nothing it listed as
// unfinished, everything else; and scratch files that never had a name.
#include "foldertree.h"
#include "tools.h"
#include "unnamedfile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// Upper bound of 30 s for each wait on the child, both for its first line of output and for its
// end.
constexpr int WaitMs = 30000;
} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT
private slots:
    void removedOnSignal_data();
    void removedOnSignal();
    void fileSizeLimitIsAFailedWrite();
    void scratchFilesHaveNoName();
};

// One row per signal, so removedOnSignal runs once for each of the three.
void TestLeftovers::removedOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestLeftovers::removedOnSignal()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    // LEFTOVERS_CHILD is the helper program's path; it is given the temporary folder as its
    // argument.
    child.start(LEFTOVERS_CHILD, {dir.path()});
    QVERIFY(child.waitForStarted());
    // The listing below waits for the child's "ready" line, the point at which all four entries
    // are expected to exist.
    QVERIFY(child.waitForReadyRead(WaitMs));
    QCOMPARE(child.readLine(), QByteArray("ready\n"));
    // Expected in alphabetical order; "listed" and "tree" are the two that must be gone after the
    // signal.
    QCOMPARE(folderEntries(dir.path()), (QStringList{"finished", "listed", "tree", "unlisted"}));
    // kill returns 0 once the signal is sent; the qint64 process id is cast to pid_t.
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(WaitMs));
    // Ended by the signal itself, after the listed paths went.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"finished", "unlisted"}));
}

void TestLeftovers::fileSizeLimitIsAFailedWrite()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    // With "--fsize" the child is given a file path instead of a folder; a normal exit that prints
    // "write failed" means the limit was met as a write error, not as a crash.
    child.start(LEFTOVERS_CHILD, {"--fsize", dir.filePath("big")});
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("write failed\n"));
}

void TestLeftovers::scratchFilesHaveNoName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // TMPDIR is pointed at the empty folder so that any named scratch file would show up in the
    // listing.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    {
        QFile scratch;
        // Both files are opened, written and, for the scratch one, read back, to show they work as
        // files while having no folder entry.
        QVERIFY(openScratchFile(scratch));
        QFile unnamed;
        QVERIFY(openUnnamedFile(unnamed, dir.path(), QIODevice::WriteOnly));
        QCOMPARE(scratch.write("scratch"), qint64(7));
        QCOMPARE(unnamed.write("unnamed"), qint64(7));
        QVERIFY(scratch.seek(0));
        QCOMPARE(scratch.readAll(), QByteArray("scratch"));
        // Nothing to see while they are open, nothing to remove after.
        QCOMPARE(folderEntries(dir.path()), QStringList());
    }
    // The old value is restored only after the block has closed both files; the listing that
    // follows shows that closing leaves nothing behind.
    qputenv("TMPDIR", oldTmp);
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
