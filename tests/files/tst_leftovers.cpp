// What a program ended by a signal leaves behind: nothing it listed as
// unfinished, everything else; what a killed run left is recognised by its
// mark and removed by a later run; scratch files never had a name.
#include "childmounts.h"
#include "foldertree.h"
#include "deadruns.h"
#include "endingsignals.h"
#include "unfinishedname.h"
#include "otheruser.h"
#include "runmark.h"
#include "testfiles.h"
#include "unnamedfile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int WaitMs = 30000;

// What the child lists: the finished and unlisted files are its only ones
// that must stay.
const QStringList Kept{"finished", "unlisted"};

bool isMarked(const QString &name)
{
    return markOf(QFile::encodeName(name)).has_value();
}

// A run that is surely over: this machine, an earlier boot.
RunMark deadRun()
{
    RunMark mark = currentRun();
    mark.boot = mark.boot == "00000001" ? QByteArray("00000002") : QByteArray("00000001");
    return mark;
}

bool startChild(QProcess &child, const QStringList &arguments, bool hangupIgnored = false)
{
    if (hangupIgnored) {
        // As nohup starts a program: the signal ignored across the exec.
        child.start("/bin/sh", QStringList{"-c", "trap '' HUP; exec \"$0\" \"$@\"", LEFTOVERS_CHILD} + arguments);
    } else {
        child.start(LEFTOVERS_CHILD, arguments);
    }
    return child.waitForStarted() && child.waitForReadyRead(WaitMs) && child.readLine() == "ready\n";
}
} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT
private slots:
    void removedOnSignal_data();
    void removedOnSignal();
    void removedOnFault_data();
    void removedOnFault();
    void signalWaitsForAWholeStep();
    void liveRunHiddenFromTheUser();
    void ignoredSignalStaysIgnored();
    void nothingMadeAfterTheRemoval();
    void killedRunsLeftoversRemovedLater();
    void onlyDeadRunsMarksRemoved_data();
    void onlyDeadRunsMarksRemoved();
    void forkedChildHasItsOwnMark();
    void othersFilesNotRemoved();
    void onlyWellFormedNames();
    void fileSizeLimitIsAFailedWrite();
    void scratchFilesHaveNoName();
};

void TestLeftovers::removedOnSignal_data()
{
    // Every signal that ends a program by default and can be caught.
    QTest::addColumn<int>("signal");
    const struct {
        const char *name;
        int signal;
    } signals_[] = {{"SIGTERM", SIGTERM},     {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},     {"SIGQUIT", SIGQUIT},
                    {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2}, {"SIGPIPE", SIGPIPE},   {"SIGALRM", SIGALRM},
                    {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGXCPU", SIGXCPU},   {"SIGIO", SIGIO},
                    {"SIGPWR", SIGPWR},       {"SIGSTKFLT", SIGSTKFLT}, {"SIGABRT", SIGABRT}, {"SIGSEGV", SIGSEGV},
                    {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},   {"SIGILL", SIGILL},     {"SIGTRAP", SIGTRAP},
                    {"SIGSYS", SIGSYS}};
    for (const auto &s : signals_)
        QTest::newRow(s.name) << s.signal;
    QTest::newRow("SIGRTMIN") << int(SIGRTMIN);
    QTest::newRow("SIGRTMAX") << int(SIGRTMAX);
}

void TestLeftovers::removedOnSignal()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {dir.path()}));
    const QStringList before = folderEntries(dir.path());
    QCOMPARE(before.size(), 5);
    QCOMPARE(before.filter(QRegularExpression("^\\.(listed|named|tree)\\.plix-")).size(), 3);
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(WaitMs));
    // Ended by the signal (or, where a sanitizer handles the signal after
    // the removal, by its report), never as if nothing happened.
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QCOMPARE(folderEntries(dir.path()), Kept);
}

void TestLeftovers::removedOnFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a write to a read-only page") << "--fault";
    QTest::newRow("a breakpoint without a debugger") << "--trap";
    QTest::newRow("a stack overflow") << "--overflow";
}

void TestLeftovers::removedOnFault()
{
    // A fault of the program itself: the listed names go before it ends,
    // and it does end.
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {fault, dir.path()}));
    QVERIFY(child.waitForFinished(WaitMs));
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QCOMPARE(folderEntries(dir.path()), Kept);
}

void TestLeftovers::signalWaitsForAWholeStep()
{
    // A signal during a step that must not stop half way (an output written
    // into in place) ends the program only once the step is done.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {"--uninterrupted", dir.path()}));
    QVERIFY(child.canReadLine() || child.waitForReadyRead(WaitMs));
    QCOMPARE(child.readLine(), QByteArray("in step\n"));
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"finished", "step done", "unlisted"}));
}

void TestLeftovers::liveRunHiddenFromTheUser()
{
    // A live run's process that /proc hides from this user (hidepid) is
    // still alive: its files are not a dead run's.
    if (!runningAsRoot())
        QSKIP("needs root to mount /proc hiding other users' processes");
    QVERIFY(currentRun().known());
    RunMark mark = currentRun();  // this process: alive, and root's
    const int code = inPrivateMounts([&mark] {
        if (::mount("proc", "/proc", "proc", 0, "hidepid=2") != 0)
            return 10;
        return asOtherUser([&mark] {
            if (runmark_detail::processStart(mark.pid))
                return 11;  // not hidden after all
            return isDeadRun(mark) ? 12 : 0;
        });
    });
    QCOMPARE(code, 0);
}

void TestLeftovers::ignoredSignalStaysIgnored()
{
    // Started under nohup: a hangup neither ends the program nor removes
    // what it is still writing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {dir.path()}, true));
    const QStringList before = folderEntries(dir.path());
    QCOMPARE(::kill(pid_t(child.processId()), SIGHUP), 0);
    QVERIFY(!child.waitForFinished(500));
    QCOMPARE(folderEntries(dir.path()), before);
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(folderEntries(dir.path()), Kept);
}

void TestLeftovers::nothingMadeAfterTheRemoval()
{
    // Names made and removed without pause by two threads while the signal
    // comes: making and listing are one step, so none survives the removal.
    for (int round = 0; round < 20; ++round) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess child;
        QVERIFY(startChild(child, {"--churn", dir.path()}));
        QThread::msleep(unsigned(round % 7));
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(WaitMs));
        QCOMPARE(folderEntries(dir.path()), QStringList());
    }
}

void TestLeftovers::killedRunsLeftoversRemovedLater()
{
    // SIGKILL leaves the marked names; the next run into that folder finds
    // their run dead and removes them, and nothing else.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {dir.path()}));
    const QStringList before = folderEntries(dir.path());
    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(folderEntries(dir.path()), before);
    const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
    QVERIFY(folder);
    removeDeadRunsLeftovers(*folder);
    QCOMPARE(folderEntries(dir.path()), Kept);
}

void TestLeftovers::onlyDeadRunsMarksRemoved_data()
{
    QTest::addColumn<QString>("whose");
    QTest::addColumn<bool>("removed");
    QTest::newRow("this run") << "self" << false;
    QTest::newRow("an earlier boot") << "earlier boot" << true;
    QTest::newRow("a process that is gone") << "gone" << true;
    QTest::newRow("a process number reused since") << "reused" << true;
    QTest::newRow("a live process") << "parent" << false;
    QTest::newRow("another machine (a shared folder)") << "other machine" << false;
    QTest::newRow("another process namespace") << "other namespace" << false;
    QTest::newRow("a run that did not know where it ran") << "unknown" << false;
}

void TestLeftovers::onlyDeadRunsMarksRemoved()
{
    QFETCH(QString, whose);
    QFETCH(bool, removed);
    QVERIFY(currentRun().known());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RunMark mark = currentRun();
    if (whose == "earlier boot") {
        mark = deadRun();
    } else if (whose == "gone" || whose == "reused") {
        // A child that has ended, and been reaped: its number is free.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        QVERIFY(pid > 0);
        ::waitpid(pid, nullptr, 0);
        mark.pid = pid;
        if (whose == "reused") {
            mark.pid = ::getppid();  // alive, but started at another time than marked
            mark.startTicks = runmark_detail::processStart(mark.pid).value_or(0) + 1;
        }
    } else if (whose == "parent") {
        mark.pid = ::getppid();
        mark.startTicks = runmark_detail::processStart(mark.pid).value_or(0);
    } else if (whose == "other machine") {
        mark = deadRun();
        mark.machine = mark.machine == "00000001" ? QByteArray("00000002") : QByteArray("00000001");
    } else if (whose == "other namespace") {
        mark.pid = 1;
        mark.startTicks = 12345;
        mark.pidNamespace += 1;
    } else if (whose == "unknown") {
        mark = RunMark();
        mark.pid = 1;
    }
    const QByteArray name = markedName("out.log", mark);
    QVERIFY(markOf(name).has_value());
    QVERIFY(writeFile(dir.filePath(QFile::decodeName(name)), "left"));
    const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
    QVERIFY(folder);
    removeDeadRunsLeftovers(*folder);
    QCOMPARE(folderEntries(dir.path()).isEmpty(), removed);
}

void TestLeftovers::forkedChildHasItsOwnMark()
{
    // A child forked after its parent's mark was read marks its files as
    // its own: with the parent's mark they would be taken for a dead run's
    // once the parent ended, while the child still wrote them.
    QVERIFY(currentRun().known());
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const std::optional<RunMark> mark = markOf(markedName("out.log"));
        ::_exit(mark && mark->pid == ::getpid() && *mark == currentRun() && !isDeadRun(*mark) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestLeftovers::othersFilesNotRemoved()
{
    // A dead run's name on a file of another user stays for that user's
    // runs; a user's own files whose names only look alike stay always.
    if (!runningAsRoot())
        QSKIP("needs root to try it as another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(setMode(dir.path(), 01777));
    const QString rootsLeftover = dir.filePath(QFile::decodeName(markedName("out.log", deadRun())));
    QVERIFY(writeFile(rootsLeftover, "root's"));
    const int code = asOtherUser([&dir] {
        const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
        if (!folder)
            return 2;
        removeDeadRunsLeftovers(*folder);
        return 0;
    });
    QCOMPARE(code, 0);
    QVERIFY(QFile::exists(rootsLeftover));
}

void TestLeftovers::onlyWellFormedNames()
{
    // Names of the user's that only look like a run's: never removed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray dead = markedName("out.log", deadRun());
    const QByteArray tail = dead.mid(dead.indexOf(".plix-"));
    const QStringList names{".out.log.a1b2c3d4", "out.log" + QString::fromLatin1(tail),
                            QString::fromLatin1(dead.left(dead.size() - 1)),
                            QString::fromLatin1(dead) + "x", QString::fromLatin1(dead).replace("-", "_"),
                            ".plix-", "..plix-"};
    for (const QString &name : names) {
        QVERIFY2(!isMarked(name), qPrintable(name));
        QVERIFY(writeFile(dir.filePath(name), "mine"));
    }
    const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
    QVERIFY(folder);
    removeDeadRunsLeftovers(*folder);
    QCOMPARE(folderEntries(dir.path()).size(), names.size());
    // And a leftover cannot be listed under any name but one it made.
    UnfinishedName unfinished;
    for (const QByteArray &bad : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("a/b")}) {
        QCOMPARE(unfinished.createFile(folder, bad), -1);
        QVERIFY(!unfinished.createFolder(folder, bad));
        QVERIFY(!unfinished.listed());
    }
    QVERIFY(!unfinished.createFolder(nullptr, "x"));
    QCOMPARE(folderEntries(dir.path()).size(), names.size());
}

void TestLeftovers::fileSizeLimitIsAFailedWrite()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    child.start(LEFTOVERS_CHILD, {"--fsize", dir.filePath("big")});
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("write failed\n"));
}

void TestLeftovers::scratchFilesHaveNoName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    {
        QFile scratch;
        QVERIFY(openScratchFile(scratch));
        QCOMPARE(scratch.write("scratch"), qint64(7));
        QVERIFY(scratch.seek(0));
        QCOMPARE(scratch.readAll(), QByteArray("scratch"));
        // Nothing to see while it is open, nothing to remove after.
        QCOMPARE(folderEntries(dir.path()), QStringList());
    }
    qputenv("TMPDIR", oldTmp);
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
