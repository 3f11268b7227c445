// What a program ended by a signal leaves behind: nothing it listed as
// unfinished, everything else; what a killed run left is recognised by its
// mark and removed by a later run; scratch files never had a name.
#include "childmounts.h"
#include "foldertree.h"
#include "deadruns.h"
#include "endingsignals.h"
#include "nameregistry.h"
#include "unfinishedname.h"
#include "otheruser.h"
#include "runmark.h"
#include "uniquefd.h"
#include "testfiles.h"
#include "unnamedfile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int WaitMs = 30000;
// A lock id of the tests' own, for names written out whole.
const QByteArray FixedLockId("0123456789abcdef");

// What the child lists: the finished and unlisted files are its only ones
// that must stay.
const QStringList Kept{"finished", "unlisted"};

bool isMarked(const QString &name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return lockIdOf(bytes).has_value() || lockIdOfLockFile(bytes).has_value();
}

// A process that holds the lock `lockId` (its lock file in `folder`, made
// by `uid` as the program makes it) until it is killed; its number, or -1.
pid_t holdLock(const QString &folder, const QByteArray &lockId, uid_t uid = 0)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const QByteArray path = QFile::encodeName(folder) + '/' + lockFileName(lockId);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
        const bool user = uid == 0 || becomeUser(uid);
        const int fd = user ? ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600) : -1;
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    const bool held = pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    if (pid > 0 && !held) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void endProcess(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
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
    void signalWaitsForAWholeStep_data();
    void signalWaitsForAWholeStep();
    void faultWaitsThroughOtherSignals();
    void programsStartWithDefaultDispositions();
    void liveRunWithoutProc();
    void ignoredSignalStaysIgnored();
    void nothingMadeAfterTheRemoval();
    void killedRunsLeftoversRemovedLater();
    void onlyDeadRunsMarksRemoved_data();
    void onlyDeadRunsMarksRemoved();
    void ownNamesAreAlive();
    void keptForTheUser_data();
    void keptForTheUser();
    void onlyTheUsersOwnRemoved_data();
    void onlyTheUsersOwnRemoved();
    void onlyWellFormedNames();
    void removalStaysOnItsMount_data();
    void removalStaysOnItsMount();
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
    QCOMPARE(before.size(), 6);
    QCOMPARE(before.filter(QRegularExpression("^\\.(listed|named|tree)\\.plix-")).size(), 3);
    // The lock that keeps them alive for other runs.
    QCOMPARE(before.filter(QRegularExpression("^\\.plix-[0-9a-f]+\\.lock$")).size(), 1);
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
    QTest::newRow("a stack overflow in another thread") << "--thread-overflow";
}

void TestLeftovers::removedOnFault()
{
    // A fault of the program itself: the listed names go before it ends,
    // and it does end. A sanitizer gives no thread a signal stack of its
    // own here: each thread that may fault has the program's.
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":use_sigaltstack=0");
    child.setProcessEnvironment(env);
    QVERIFY(startChild(child, {fault, dir.path()}));
    QVERIFY(child.waitForFinished(WaitMs));
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QCOMPARE(folderEntries(dir.path()), Kept);
}

void TestLeftovers::signalWaitsForAWholeStep_data()
{
    // A request to end, and the signals of a fault sent from outside,
    // which are requests too: none waits less than the step.
    QTest::addColumn<int>("signal");
    const struct {
        const char *name;
        int signal;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGABRT", SIGABRT}, {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS},
                    {"SIGTRAP", SIGTRAP}, {"SIGSYS", SIGSYS},   {"SIGFPE", SIGFPE},   {"SIGILL", SIGILL}};
    for (const auto &s : signals_)
        QTest::newRow(s.name) << s.signal;
}

void TestLeftovers::signalWaitsForAWholeStep()
{
    // A signal during a step that must not stop half way (an output written
    // into in place) ends the program only once the step is done.
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {"--uninterrupted", dir.path()}));
    QVERIFY(child.canReadLine() || child.waitForReadyRead(WaitMs));
    QCOMPARE(child.readLine(), QByteArray("in step\n"));
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"finished", "step done", "unlisted"}));
}

void TestLeftovers::faultWaitsThroughOtherSignals()
{
    // A fault while another thread is in a step that must be done whole:
    // the removal waits for the step, and the faulting thread waits for the
    // removal, also when a signal comes meanwhile (a logout right after).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {"--fault-in-step", dir.path()}));
    QVERIFY(child.canReadLine() || child.waitForReadyRead(WaitMs));
    QCOMPARE(child.readLine(), QByteArray("faulting\n"));
    QThread::msleep(50);
    ::kill(pid_t(child.processId()), SIGTERM);
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(dir.path()), Kept);
}

void TestLeftovers::programsStartWithDefaultDispositions()
{
    // The signals a program started from here (the manual's viewer) ignores
    // are those this one ignored when it started: none of its own.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString written = dir.filePath("started");
    QProcess child;
    child.start(LEFTOVERS_CHILD, {"--start-program", written});
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitCode(), 0);
    const QByteArray atStart = child.readAllStandardOutput().trimmed();
    QVERIFY(atStart.startsWith("SigIgn:"));
    QCOMPARE(readFile(written).trimmed(), atStart);
}

void TestLeftovers::liveRunWithoutProc()
{
    // Whether a run is alive is the kernel's lock, not what /proc shows: a
    // run that looks without /proc leaves a live run's names alone.
    if (!runningAsRoot())
        QSKIP("needs root to hide /proc");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startChild(child, {dir.path()}));
    const QStringList before = folderEntries(dir.path());
    const int code = inPrivateMounts([&dir] {
        if (!hideProc())
            return 10;
        const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
        if (!folder)
            return 11;
        removeDeadRunsLeftovers(*folder);
        return 0;
    });
    QCOMPARE(code, 0);
    QCOMPARE(folderEntries(dir.path()), before);
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY(child.waitForFinished(WaitMs));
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
    // What the folder holds of one lock (its lock file held, free, gone, or
    // something else at its name) and a name marked with that lock's id;
    // and what a look through it leaves.
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QByteArray>("name");  // empty: none
    QTest::addColumn<bool>("removed");
    const QByteArray marked = ".out.log.plix-" + FixedLockId + "-k3Xa9QzB";
    QTest::newRow("a name whose run holds its lock") << "held" << marked << false;
    QTest::newRow("a name whose lock is free (its run was killed)") << "free" << marked << true;
    // Its run kept a file of the user's under that name, and could not
    // remove the lock file: it gave it no rights instead.
    QTest::newRow("a name whose lock is free and given up") << "given up" << marked << false;
    QTest::newRow("a name whose lock file is gone") << "none" << marked << false;
    QTest::newRow("a user's own file that only looks like a run's")
        << "none" << QByteArray(".notes.plix-" + FixedLockId + "-abcdefgh") << false;
    QTest::newRow("a link to a free lock file at the lock's name") << "link" << marked << false;
    QTest::newRow("a folder at the lock's name") << "folder" << marked << false;
    QTest::newRow("a lock file held, alone") << "held" << QByteArray() << false;
    QTest::newRow("a lock file free, alone") << "free" << QByteArray() << true;
    QTest::newRow("a name no lock keeps") << "no lock" << QByteArray(".out.log.plix-0000000000000000-k3Xa9QzB")
                                          << false;
}

void TestLeftovers::onlyDeadRunsMarksRemoved()
{
    QFETCH(QString, lock);
    QFETCH(QByteArray, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const QString lockFile = dir.filePath(QFile::decodeName(lockFileName(FixedLockId)));
    pid_t holder = -1;
    if (lock == "held") {
        holder = holdLock(dir.path(), FixedLockId);
        QVERIFY(holder > 0);
    } else if (lock == "free" || lock == "given up") {
        QVERIFY(writeFile(lockFile, QByteArray()));
        QVERIFY(setMode(lockFile, lock == "free" ? 0600 : 0));
    } else if (lock == "link") {
        const QString target = elsewhere.filePath("free.lock");
        QVERIFY(writeFile(target, QByteArray()));
        QVERIFY(QFile::link(target, lockFile));
    } else if (lock == "folder") {
        QVERIFY(QDir().mkdir(lockFile));
    }
    if (!name.isEmpty()) {
        QVERIFY(lockIdOf(name).has_value());
        QVERIFY(writeFile(dir.filePath(QFile::decodeName(name)), "left"));
    }
    const QStringList before = folderEntries(dir.path());
    const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
    QVERIFY(folder);
    removeDeadRunsLeftovers(*folder);
    if (holder > 0)
        endProcess(holder);
    QCOMPARE(folderEntries(dir.path()), removed ? QStringList() : before);
}

void TestLeftovers::keptForTheUser_data()
{
    // A listed name that holds a file of the user's (an earlier file a
    // failed commit could not put back) takes a plain name beside the one it
    // stood for, replacing nothing, as short as the longest name allows.
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QStringList>("there");  // the user's files beside it before
    QTest::addColumn<QString>("keptAs");
    const QByteArray longName = QByteArray(244, 'n') + ".R.DAT";
    QTest::newRow("a free name") << QByteArray("trip.R.DAT") << QStringList() << "trip.R.DAT.earlier";
    QTest::newRow("that name taken, and the next")
        << QByteArray("trip.R.DAT") << QStringList{"trip.R.DAT.earlier", "trip.R.DAT.earlier-2"}
        << "trip.R.DAT.earlier-3";
    QTest::newRow("a name as long as names go") << longName << QStringList()
                                                << QString::fromLatin1(longName.left(247)) + ".earlier";
}

void TestLeftovers::keptForTheUser()
{
    QFETCH(QByteArray, base);
    QFETCH(QStringList, there);
    QFETCH(QString, keptAs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : there)
        QVERIFY(writeFile(dir.filePath(name), name.toUtf8()));
    const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
    QVERIFY(folder);
    {
        UnfinishedName name;
        const int fd = name.createFile(folder, base);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "earlier", 7) == 7 && ::close(fd) == 0);
        QCOMPARE(QFile::decodeName(name.keepForUser(base)), keptAs);
        QVERIFY(!name.listed());
    }
    // Nothing of the run's is left to take it for a dead run's, and a sweep
    // leaves it.
    QStringList expected = there + QStringList{keptAs};
    expected.sort();
    QCOMPARE(folderEntries(dir.path()), expected);
    removeDeadRunsLeftovers(*Folder::open(QFile::encodeName(dir.path())));
    QCOMPARE(folderEntries(dir.path()), expected);
    QCOMPARE(readFile(dir.filePath(keptAs)), QByteArray("earlier"));
    for (const QString &name : there)
        QCOMPARE(readFile(dir.filePath(name)), name.toUtf8());
}

void TestLeftovers::ownNamesAreAlive()
{
    // A run's own names, and those of a child forked from it after it made
    // them, are alive while their makers live, however they are looked at;
    // a child's names do not go with its parent's lock.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path());
    std::shared_ptr<const Folder> folder = Folder::open(path);
    QVERIFY(folder);
    auto own = std::make_unique<UnfinishedName>();
    const int fd = own->createFile(folder, "own.log");
    QVERIFY(fd >= 0);
    ::close(fd);
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
        // In the folder its parent held open, and made its lock in, before the fork.
        UnfinishedName childs;
        const char ok = childs.createFile(folder, "child.log") >= 0 ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    QVERIFY(::read(ready[0], &ok, 1) == 1 && ok == 1);
    ::close(ready[0]);
    const QStringList both = folderEntries(dir.path());
    QCOMPARE(both.filter(QRegularExpression("^\\.plix-.*\\.lock$")).size(), 2);
    QCOMPARE(both.size(), 4);
    // Looked at by this run through another hold of the folder.
    removeDeadRunsLeftovers(*Folder::open(path));
    QCOMPARE(folderEntries(dir.path()), both);
    // The parent's name gone, and its folder with its lock: the child's
    // name stays while the child lives.
    QVERIFY(own->remove());
    own.reset();
    folder.reset();
    const QStringList childs = folderEntries(dir.path());
    QVERIFY2(childs.size() == 2, qPrintable(childs.join(' ')));
    removeDeadRunsLeftovers(*Folder::open(path));
    QCOMPARE(folderEntries(dir.path()), childs);
    endProcess(child);
    removeDeadRunsLeftovers(*Folder::open(path));
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

void TestLeftovers::onlyTheUsersOwnRemoved_data()
{
    // One run's lock file and name, each given to root or to another user,
    // looked through by root or by that user, in a folder everyone may write
    // and in a shared one (sticky, as /tmp).
    QTest::addColumn<bool>("asUser");     // the look by the other user, else by root
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("lockHeld");   // by a live run, else free
    QTest::addColumn<bool>("usersLock");  // the user's lock file, else root's
    QTest::addColumn<bool>("usersName");  // the user's name, else root's
    QTest::addColumn<bool>("removed");    // the name and its lock file, else both stay
    constexpr int Open = 0777;
    constexpr int Sticky = 01777;
    QTest::newRow("a user, root's dead run") << true << Open << false << false << false << false;
    QTest::newRow("a user, root's dead run, shared folder") << true << Sticky << false << false << false << false;
    QTest::newRow("a user, a live root run's name given to the user")
        << true << Open << true << false << true << false;
    QTest::newRow("a user, a live root run's name given to the user, shared folder")
        << true << Sticky << true << false << true << false;
    // A lock the user cannot open is taken for a live one.
    QTest::newRow("a user, a dead root run's name given to the user")
        << true << Open << false << false << true << false;
    QTest::newRow("a user, the user's dead run, shared folder") << true << Sticky << false << true << true << true;
    QTest::newRow("root, a user's live run") << false << Open << true << true << true << false;
    QTest::newRow("root, a user's dead run") << false << Open << false << true << true << true;
    QTest::newRow("root, a user's dead run, shared folder") << false << Sticky << false << true << true << false;
    // The user's lock file, free, is not even tried: root's own name stays.
    QTest::newRow("root, a user's dead run whose name is root's, shared folder")
        << false << Sticky << false << true << false << false;
    QTest::newRow("root, root's dead run, shared folder") << false << Sticky << false << false << false << true;
    QTest::newRow("root, root's dead run whose name it gave to a user, shared folder")
        << false << Sticky << false << false << true << false;
}

void TestLeftovers::onlyTheUsersOwnRemoved()
{
    if (!runningAsRoot())
        QSKIP("needs root to try it as another user");
    QFETCH(bool, asUser);
    QFETCH(int, folderMode);
    QFETCH(bool, lockHeld);
    QFETCH(bool, usersLock);
    QFETCH(bool, usersName);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(setMode(dir.path(), mode_t(folderMode)));
    const uid_t lockOwner = usersLock ? OtherUid : 0;
    pid_t holder = -1;
    if (lockHeld) {
        holder = holdLock(dir.path(), FixedLockId, lockOwner);
        QVERIFY(holder > 0);
    } else {
        const QString lockFile = dir.filePath(QFile::decodeName(lockFileName(FixedLockId)));
        QVERIFY(writeFile(lockFile, QByteArray()));
        QVERIFY(setMode(lockFile, 0600) && giveTo(lockFile, lockOwner, usersLock ? OtherGid : 0));
    }
    const QString name = dir.filePath(QFile::decodeName(markedName("out.log", FixedLockId)));
    QVERIFY(writeFile(name, "left"));
    if (usersName)
        QVERIFY(giveTo(name, OtherUid, OtherGid));
    const QStringList before = folderEntries(dir.path());
    QCOMPARE(before.size(), 2);
    const auto look = [&dir] {
        const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(dir.path()));
        if (!folder)
            return 2;
        removeDeadRunsLeftovers(*folder);
        return 0;
    };
    QCOMPARE(asUser ? asOtherUser(look) : look(), 0);
    if (holder > 0)
        endProcess(holder);
    QCOMPARE(folderEntries(dir.path()), removed ? QStringList() : before);
}

void TestLeftovers::onlyWellFormedNames()
{
    // Names of the user's that only look like a run's: never removed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray dead = markedName("out.log", newLockId());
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

void TestLeftovers::removalStaysOnItsMount_data()
{
    QTest::addColumn<bool>("bound");   // a folder of the same file system bound there, else a file system
    QTest::addColumn<QString>("by");   // who removes the folder
    for (const char *by : {"swept", "removed by its run", "removed when its run is ended"}) {
        QTest::addRow("a file system mounted inside, %s", by) << false << QString(by);
        QTest::addRow("a folder bound inside, %s", by) << true << QString(by);
    }
}

void TestLeftovers::removalStaysOnItsMount()
{
    // Something mounted inside a folder of the program's (a user's
    // network share, a bind mount): removing that folder never reaches
    // into it.
    if (!runningAsRoot())
        QSKIP("needs root to mount");
    QFETCH(bool, bound);
    QFETCH(QString, by);
    const bool swept = by == "swept";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path());
    const QByteArray elsewhere = path + "/elsewhere";
    QVERIFY(::mkdir(elsewhere.constData(), 0700) == 0);
    const int code = inPrivateMounts([&] {
        const std::shared_ptr<const Folder> folder = Folder::open(path);
        UnfinishedName own;
        // A dead run's: its lock file free beside it.
        const QByteArray id = newLockId();
        QByteArray name = markedName("tree", id);
        if (swept ? ::mkdirat(folder->fd(), name.constData(), 0700) != 0
                        || !writeFile(QFile::decodeName(path + '/' + lockFileName(id)), QByteArray())
                  : !own.createFolder(folder, "tree"))
            return 10;
        if (!swept)
            name = own.name();
        const QByteArray inner = path + '/' + name + "/inner";
        if (::mkdir(inner.constData(), 0700) != 0)
            return 11;
        const bool mounted = bound ? ::mount(elsewhere.constData(), inner.constData(), nullptr, MS_BIND, nullptr) == 0
                                   : mountTmpfs(inner, "size=64k");
        if (!mounted || !writeFile(QFile::decodeName(inner + "/canary"), "canary"))
            return 12;
        if (swept) {
            removeDeadRunsLeftovers(*Folder::open(path));
        } else if (by == "removed by its run") {
            own.remove();
        } else {
            // As a signal that ends the program removes what it listed.
            NameRegistry &r = nameRegistry();
            const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
            removeEveryListedName(r);
        }
        return readFile(QFile::decodeName(inner + "/canary")) == "canary" ? 0 : 13;
    });
    QCOMPARE(code, 0);
    if (bound)
        QCOMPARE(readFile(QFile::decodeName(elsewhere + "/canary")), QByteArray("canary"));
    // The folder that could not be removed keeps its lock file, so that a
    // later look, with nothing mounted there any more, removes both.
    const QStringList left = folderEntries(dir.path());
    QCOMPARE(left.size(), 3);
    QCOMPARE(left.filter(QRegularExpression("^\\.plix-[0-9a-f]+\\.lock$")).size(), 1);
    removeDeadRunsLeftovers(*Folder::open(path));
    QCOMPARE(folderEntries(dir.path()), QStringList{"elsewhere"});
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
