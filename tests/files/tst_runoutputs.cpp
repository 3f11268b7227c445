// What a run writes and commits together, its output and its repaired
// copies: at the commit they all reach the disk before any takes its name,
// and they all take their names or none does: a commit that cannot go
// through, at whichever name, leaves every earlier file as it was.
#include "commitobserver.h"
#include "deadruns.h"
#include "filesizelimit.h"
#include "foldertree.h"
#include "frozenatinplacewrite.h"
#include "hardlink.h"
#include "immutable.h"
#include "lockwaiters.h"
#include "openfiles.h"
#include "otheruser.h"
#include "runoutputs.h"
#include "stopbell.h"
#include "testfiles.h"
#include "tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray Earlier("earlier");
const QByteArray Newer("newer");
const QByteArray Theirs("someone else's");

// Records the steps of every commit, in order.
class StepLog : public CommitObserver
{
public:
    StepLog() { installCommitObserver(this); }
    ~StepLog() override { installCommitObserver(nullptr); }
    void reached(CommitStep step) override { steps.push_back(step); }
    std::vector<CommitStep> steps;
};

bool goOn()
{
    return true;
}

// A guard against a hang, not a measure of speed.
constexpr int GuardMs = 120000;

// Where names are swapped in one step, and where the file system cannot,
// so that a second name keeps the earlier file.
void addNamingRows()
{
    QTest::addColumn<bool>("swaps");
    QTest::newRow("names swapped") << true;
    QTest::newRow("second names") << false;
}

// The call shim's settings that hold a run at the first rename to `output`
// until `hold`, a FIFO made here, is written, and make `mark` then; without
// swaps, every swap fails as where the file system has none.
QMap<QString, QString> holdAtRename(const QString &output, const QString &hold, const QString &mark, bool swaps)
{
    if (::mkfifo(QFile::encodeName(hold).constData(), 0600) != 0)
        return {};
    QMap<QString, QString> settings{{"PLIX_SHIM_CALL", swaps ? "rename" : "rename,exchange"},
                                    {"PLIX_SHIM_MATCH", '/' + QFileInfo(output).fileName() + '$'},
                                    {"PLIX_SHIM_HOLD", hold},
                                    {"PLIX_SHIM_MARK", mark}};
    if (!swaps)
        settings.insert("PLIX_SHIM_ERRNO", QString::number(EINVAL));
    return settings;
}

// Lets a run held at a call of the shim's (PLIX_SHIM_HOLD) go on.
bool release(const QString &hold)
{
    QFile go(hold);
    return go.open(QIODevice::WriteOnly) && go.putChar('x');
}
} // namespace

class TestRunOutputs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanupTestCase();
    void endings_data();
    void endings();
    void everythingOnTheDiskBeforeAnyName();
    void copiesBeyondThoseKeptOpen();
    void clearedLeavesEarlierFiles();
    void stopWhileAnotherWriterHoldsTheOutput();
    void refusedNamesPutBack_data();
    void refusedNamesPutBack();
    void earlierCopiesKeptWhereTheirFolderRefusesEverything();
    void folderAfterTheLastLook_data();
    void folderAfterTheLastLook();
    void withoutFileLocks_data();
    void withoutFileLocks();
    void twoRunsOfOneRecording_data();
    void twoRunsOfOneRecording();
    void nameTakenMeanwhile_data();
    void nameTakenMeanwhile();
    void stopWhileAnotherRunTakesNames();

private:
    // Takes the output and makes `copies` copies, each over an earlier file,
    // the new bytes written into each but nothing committed. The copies, as
    // the outputs hold them; empty when something failed.
    std::vector<ReplacingFile *> writeAll(RunOutputs &outputs, int copies);
    QString outputPath() const { return dir->filePath("out/track.out"); }
    QString copyPath(int i) const { return dir->filePath(QStringLiteral("in/r%1.R.DAT").arg(i)); }
    QStringList copyNames(int copies) const
    {
        QStringList names;
        for (int i = 0; i < copies; ++i)
            names << QFileInfo(copyPath(i)).fileName();
        names.sort();
        return names;
    }
    // runcommit_child with `args`, the call shim preloaded and set as
    // `settings` say.
    static void startShimmed(QProcess &p, const QStringList &args, const QMap<QString, QString> &settings);
    std::unique_ptr<QTemporaryDir> dir;
};

void TestRunOutputs::initTestCase_data()
{
    // Unnamed until the commit, and under hidden names as on a memory card.
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("unnamed") << true;
    QTest::newRow("hidden names") << false;
}

void TestRunOutputs::init()
{
    QFETCH_GLOBAL(bool, unnamed);
    ReplacingFile::setUnnamedFiles(unnamed);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkpath("out") && QDir(dir->path()).mkpath("in"));
}

void TestRunOutputs::cleanupTestCase()
{
    ReplacingFile::setUnnamedFiles(true);
}

std::vector<ReplacingFile *> TestRunOutputs::writeAll(RunOutputs &outputs, int copies)
{
    if (!QFileInfo::exists(outputPath()) && !writeFile(outputPath(), Earlier))
        return {};
    if (!outputs.findOutput(outputPath(), {}) || !outputs.takeOutput(QIODevice::WriteOnly, ReplacingFile::Use::Output)
        || outputs.output()->device().write(Newer) != Newer.size())
        return {};
    const std::shared_ptr<const Folder> in = Folder::open(QFile::encodeName(dir->filePath("in")));
    std::vector<ReplacingFile *> made;
    for (int i = 0; i < copies; ++i) {
        if (!writeFile(copyPath(i), Earlier))
            return {};
        std::unique_ptr<ReplacingFile> copy =
            outputs.openCopy({in, QFile::encodeName(QFileInfo(copyPath(i)).fileName()), copyPath(i)});
        if (!copy || copy->device().write(Newer) != Newer.size())
            return {};
        made.push_back(copy.get());
        if (!outputs.addCopy(std::move(copy), copyPath(i)))
            return {};
    }
    return made;
}

void TestRunOutputs::endings_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("output");  // what the output path holds after
    QTest::addColumn<QList<int>>("newCopies");
    QTest::addColumn<int>("failedCopy");  // -1: none
    using O = RunOutputs::Outcome;
    QTest::newRow("committed") << "" << int(O::Committed) << Newer << QList<int>{0, 1, 2} << -1;
    QTest::newRow("stopped before the commit") << "stop" << int(O::Stopped) << Earlier << QList<int>() << -1;
    QTest::newRow("a copy does not reach the disk")
        << "copy write" << int(O::CopyFailed) << Earlier << QList<int>() << 1;
    QTest::newRow("the output does not reach the disk")
        << "output write" << int(O::WriteFailed) << Earlier << QList<int>() << -1;
    QTest::newRow("the output cannot take its name")
        << "output name" << int(O::NameFailed) << Theirs << QList<int>() << -1;
    QTest::newRow("a copy cannot take its name") << "copy name" << int(O::CopyFailed) << Earlier << QList<int>() << 1;
    QTest::newRow("the output cannot take its name, the copies could")
        << "output folder" << int(O::NameFailed) << QByteArray() << QList<int>() << -1;
}

void TestRunOutputs::endings()
{
    QFETCH(QString, fault);
    QFETCH(int, outcome);
    QFETCH(QByteArray, output);
    QFETCH(QList<int>, newCopies);
    QFETCH(int, failedCopy);
    constexpr int Copies = 3;
    if (fault == "output name") {
        // Written into in place (it has a second name), and someone else's
        // file put at the name meanwhile: it is not written into.
        QVERIFY(writeFile(outputPath(), Earlier) && hardLink(outputPath(), dir->filePath("second")));
    }
    {
        RunOutputs outputs;
        const std::vector<ReplacingFile *> copies = writeAll(outputs, Copies);
        QCOMPARE(int(copies.size()), Copies);
        if (fault == "copy write" || fault == "output write") {
            // A write that fails, as on a full disk; the file remembers it.
            const FileSizeLimit full(Newer.size());
            QVERIFY(full.active());
            QFileDevice &device = fault == "copy write" ? copies[1]->device() : outputs.output()->device();
            device.write(QByteArray(4096, 'x'));
            device.flush();
        } else if (fault == "output name") {
            QVERIFY(QFile::remove(outputPath()) && writeFile(outputPath(), Theirs));
        } else if (fault == "copy name") {
            // A folder at the copy's name: no file is renamed over it.
            QVERIFY(QFile::remove(copyPath(1)) && QDir().mkdir(copyPath(1)));
        } else if (fault == "output folder") {
            QVERIFY(QFile::remove(outputPath()) && QDir().mkdir(outputPath()));
        }
        ReplacingFile &out = *outputs.output();
        QCOMPARE(int(outputs.commit(out, [&fault] { return fault != "stop"; })), outcome);
        QCOMPARE(outputs.failedCopies(), failedCopy < 0 ? QStringList() : QStringList{copyPath(failedCopy)});
        if (outcome == int(RunOutputs::Outcome::Committed))
            QCOMPARE(outputs.committedBytes(), qint64(Newer.size()));
    }
    if (fault == "output folder")
        QVERIFY(QFileInfo(outputPath()).isDir());
    else
        QCOMPARE(readFile(outputPath()), output);
    for (int i = 0; i < Copies; ++i) {
        if (i == failedCopy && fault == "copy name")
            QVERIFY(QFileInfo(copyPath(i)).isDir());
        else
            QCOMPARE(readFile(copyPath(i)), newCopies.contains(i) ? Newer : Earlier);
    }
    // Nothing else is left beside them.
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"track.out"});
    QCOMPARE(folderEntries(dir->filePath("in")), copyNames(Copies));
}

void TestRunOutputs::everythingOnTheDiskBeforeAnyName()
{
    constexpr int Copies = 3;
    RunOutputs outputs;
    QCOMPARE(int(writeAll(outputs, Copies).size()), Copies);
    StepLog log;
    QCOMPARE(outputs.commit(*outputs.output(), goOn), RunOutputs::Outcome::Committed);
    std::vector<CommitStep> expected(Copies + 1, CommitStep::Flushing);
    expected.insert(expected.end(), Copies + 1, CommitStep::Renamed);
    QVERIFY(log.steps == expected);
}

void TestRunOutputs::copiesBeyondThoseKeptOpen()
{
    // Copies beyond those kept open hold no descriptor while they wait, and
    // are committed all the same.
    const int copies = int(RunOutputs::OpenCopies) + 6;
    RunOutputs outputs;
    QCOMPARE(int(writeAll(outputs, copies).size()), copies);
    const QString in = dir->filePath("in") + '/';
    int held = 0;
    for (const auto &file : openFiles()) {
        // The copies, not the lock that says their run is alive.
        if (file.second.startsWith(in) && !file.second.endsWith(".lock"))
            ++held;
    }
    QVERIFY2(held <= int(RunOutputs::OpenCopies), qPrintable(QString::number(held)));
    QCOMPARE(outputs.commit(*outputs.output(), goOn), RunOutputs::Outcome::Committed);
    for (int i = 0; i < copies; ++i)
        QCOMPARE(readFile(copyPath(i)), Newer);
    outputs.clear();
    QCOMPARE(folderEntries(dir->filePath("in")), copyNames(copies));
}

void TestRunOutputs::clearedLeavesEarlierFiles()
{
    // A run that ends without its commit: nothing replaced, nothing left.
    constexpr int Copies = int(RunOutputs::OpenCopies) + 1;
    RunOutputs outputs;
    QCOMPARE(int(writeAll(outputs, Copies).size()), Copies);
    outputs.clear();
    QCOMPARE(readFile(outputPath()), Earlier);
    for (int i = 0; i < Copies; ++i)
        QCOMPARE(readFile(copyPath(i)), Earlier);
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"track.out"});
    QCOMPARE(folderEntries(dir->filePath("in")), copyNames(Copies));
}

void TestRunOutputs::stopWhileAnotherWriterHoldsTheOutput()
{
    // The output is written in place (it has a second name) and another
    // writer holds it: a stop that comes while the run waits is taken, and
    // the file stays the other writer's.
    QVERIFY(writeFile(outputPath(), Earlier) && hardLink(outputPath(), dir->filePath("second")));
    RunOutputs outputs;
    QVERIFY(writeAll(outputs, 0).empty() && outputs.output());
    QCOMPARE(outputs.output()->commitWay(), ReplacingFile::Commit::WriteInPlace);
    const int other = ::open(QFile::encodeName(outputPath()).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> outcome{-1};
    std::thread run([&] { outcome = int(outputs.commit(*outputs.output(), [&stop] { return !stop.load(); })); });
    bool waiting = false;
    QElapsedTimer clock;
    clock.start();
    while (!waiting && outcome < 0 && clock.elapsed() < 60000)
        waiting = waitsForLock(::getpid()) || ::usleep(1000) != 0;
    stop = true;
    ::close(other);
    run.join();
    QVERIFY2(waiting, "the run did not wait for the other writer");
    QCOMPARE(outcome.load(), int(RunOutputs::Outcome::Stopped));
    QCOMPARE(readFile(outputPath()), Earlier);
    QCOMPARE(readFile(dir->filePath("second")), Earlier);
}

void TestRunOutputs::refusedNamesPutBack_data()
{
    // The file system refuses a name once others were taken (strace makes
    // the k-th call fail, as a name that something took meanwhile, or a
    // mount on it, makes it fail): the names taken go back to the files that
    // had them. Where names can be swapped in one step, where a second name
    // can keep the earlier file instead, and where neither (a memory card's
    // FAT), whose names are looked at before the first is taken and taken
    // for good after every other, the output's last. An output written in
    // place comes last: a copy's name refused leaves it unwritten. Where an
    // earlier copy cannot be put back, it is kept beside its name, where no
    // later run removes it, and the commit says so. What the names hold is
    // looked at as the commit left them: a signal right after it removes
    // what the run still lists.
    QTest::addColumn<QStringList>("injected");
    QTest::addColumn<int>("fresh");     // the copy that has no earlier file, -1 none
    QTest::addColumn<int>("folderAt");  // the copy whose name becomes a folder before the commit, -1 none
    QTest::addColumn<bool>("inPlace");  // the output has a second name: it is written in place, last
    QTest::addColumn<int>("outcome");
    // Where each earlier copy is after a commit that failed (none: all put
    // back): "earlier" put back or never replaced, "gone" replaced for good,
    // "kept" under "<name>.earlier", "kept hidden" under its hidden name.
    QTest::addColumn<QStringList>("earlierCopies");
    using O = RunOutputs::Outcome;
    const QStringList noSwap{"renameat2:error=EINVAL"};
    const QStringList noSecondName = noSwap + QStringList{"linkat:error=EPERM", "link:error=EPERM"};
    // Only the output's folder gives second names: the copies' are taken for good.
    const QStringList copiesForGood = noSwap + QStringList{"linkat:error=EPERM:when=1..3"};
    const QStringList none;
    const QStringList kept{"kept", "kept", "kept"};
    // Three copies, then the output: the second call is the second copy's,
    // the fourth the output's.
    QTest::newRow("swapped: all taken") << QStringList() << -1 << -1 << false << int(O::Committed) << none;
    QTest::newRow("swapped: the second copy refused") << QStringList{"renameat2:error=EBUSY:when=2"} << -1 << -1
                                                      << false << int(O::CopyFailed) << none;
    QTest::newRow("swapped: the output refused after every copy")
        << QStringList{"renameat2:error=EBUSY:when=4"} << -1 << -1 << false << int(O::NameFailed) << none;
    QTest::newRow("swapped: a new first copy, the second refused")
        << QStringList{"renameat2:error=EBUSY:when=2"} << 0 << -1 << false << int(O::CopyFailed) << none;
    QTest::newRow("swapped: the output in place, all taken")
        << QStringList() << -1 << -1 << true << int(O::Committed) << none;
    QTest::newRow("swapped: the output in place, the second copy refused")
        << QStringList{"renameat2:error=EBUSY:when=2"} << -1 << -1 << true << int(O::CopyFailed) << none;
    // The output refused, and then the last copy's swap back (the fifth
    // call), or every call after: a plain name that replaces nothing keeps
    // the earlier copy, or where that is refused too, its hidden name.
    QTest::newRow("swapped: the output refused, the last copy not swapped back")
        << QStringList{"renameat2:error=EBUSY:when=4..5"} << -1 << -1 << false << int(O::NameFailed)
        << QStringList{"earlier", "earlier", "kept"};
    QTest::newRow("swapped: the output refused, no copy swapped back nor renamed")
        << QStringList{"renameat2:error=EBUSY:when=4+"} << -1 << -1 << false << int(O::NameFailed)
        << QStringList{"kept hidden", "kept hidden", "kept hidden"};
    QTest::newRow("second names: all taken") << noSwap << 1 << -1 << false << int(O::Committed) << none;
    QTest::newRow("second names: the second copy refused")
        << noSwap + QStringList{"renameat:error=EBUSY:when=2"} << -1 << -1 << false << int(O::CopyFailed) << none;
    QTest::newRow("second names: the output refused after every copy")
        << noSwap + QStringList{"renameat:error=EBUSY:when=4"} << -1 << -1 << false << int(O::NameFailed) << none;
    QTest::newRow("second names: the output refused, no second name moved back")
        << noSwap + QStringList{"renameat:error=EBUSY:when=4+"} << -1 << -1 << false << int(O::NameFailed) << kept;
    // The output's name, which can be given back, is taken before any copy's
    // that cannot: refused, it leaves every copy as it was; a copy refused
    // after it gives it back, and only the copies taken before stay new.
    QTest::newRow("copies for good: the output refused")
        << copiesForGood + QStringList{"renameat:error=EBUSY:when=1"} << -1 << -1 << false << int(O::NameFailed)
        << none;
    QTest::newRow("copies for good: the second copy refused")
        << copiesForGood + QStringList{"renameat:error=EBUSY:when=3"} << -1 << -1 << false << int(O::CopyFailed)
        << QStringList{"gone", "earlier", "earlier"};
    QTest::newRow("neither: all taken") << noSecondName << 1 << -1 << false << int(O::Committed) << none;
    QTest::newRow("neither: a folder at the last copy's name")
        << noSecondName << -1 << 2 << false << int(O::CopyFailed) << none;
    QTest::newRow("neither: the output refused after every copy")
        << noSecondName + QStringList{"renameat:error=EBUSY:when=4"} << -1 << -1 << false << int(O::NameFailed)
        << QStringList{"gone", "gone", "gone"};
    QTest::newRow("neither: the second copy refused")
        << noSecondName + QStringList{"renameat:error=EBUSY:when=2"} << -1 << -1 << false << int(O::CopyFailed)
        << QStringList{"gone", "earlier", "earlier"};
}

void TestRunOutputs::refusedNamesPutBack()
{
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(QStringList, injected);
    QFETCH(int, fresh);
    QFETCH(int, folderAt);
    QFETCH(bool, inPlace);
    QFETCH(int, outcome);
    QFETCH(QStringList, earlierCopies);
    // A file without a name takes its hidden name by a link.
    if (unnamed && !injected.filter("linkat").isEmpty())
        QSKIP("a file without a name needs a second name");
    PLIX_REQUIRE_TOOL(strace, "strace");
    constexpr int Copies = 3;
    QVERIFY(writeFile(outputPath(), Earlier));
    const QString second = dir->filePath("second");
    if (inPlace)
        QVERIFY(hardLink(outputPath(), second));
    QStringList args{"-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", "/dev/null"};
    for (const QString &fault : injected)
        args << "-e" << "inject=" + fault;
    args << RUNCOMMIT_CHILD << "--signal-after";
    if (!unnamed)
        args << "--hidden";
    if (folderAt >= 0)
        args << "--folder-at" << QString::number(folderAt);
    args << outputPath();
    for (int i = 0; i < Copies; ++i) {
        if (i != fresh)
            QVERIFY(writeFile(copyPath(i), Earlier));
        args << copyPath(i);
    }
    const ToolRun run = runTool(strace, args);
    // What the commit said: its outcome, and each earlier file it did not
    // put back, by path.
    int said = -1;
    QMap<QString, QString> notPutBack;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith("outcome "))
            said = line.mid(8).toInt();
        else if (line.startsWith("not put back "))
            notPutBack.insert(QString::fromUtf8(line.mid(13).split('\t').value(0)),
                              QString::fromUtf8(line.split('\t').value(1)));
    }
    QVERIFY2(said == outcome, qPrintable(QString::number(said) + ' ' + QString::fromLocal8Bit(run.err)));
    const bool committed = outcome == int(RunOutputs::Outcome::Committed);
    QCOMPARE(readFile(outputPath()), committed ? Newer : Earlier);
    if (inPlace)
        QCOMPARE(readFile(second), committed ? Newer : Earlier);
    QStringList names;
    QStringList expectedPaths;
    for (int i = 0; i < Copies; ++i) {
        const QString name = QFileInfo(copyPath(i)).fileName();
        const QString earlier = committed ? QString("earlier") : earlierCopies.value(i, "earlier");
        if (i == folderAt) {
            QVERIFY(QFileInfo(copyPath(i)).isDir());
        } else if (i == fresh && !committed) {
            QVERIFY(!QFileInfo::exists(copyPath(i)));
            continue;
        } else {
            QCOMPARE(readFile(copyPath(i)), committed || earlier != "earlier" ? Newer : Earlier);
        }
        names << name;
        if (earlier == "earlier")
            continue;
        expectedPaths << copyPath(i);
        const QString keptAs = notPutBack.value(copyPath(i));
        if (earlier == "gone") {
            QVERIFY2(keptAs.isEmpty(), qPrintable(keptAs));
            continue;
        }
        if (earlier == "kept")
            QCOMPARE(keptAs, name + ".earlier");
        else
            QVERIFY2(keptAs.startsWith('.' + name + ".plix-"), qPrintable(keptAs));
        QCOMPARE(readFile(dir->filePath("in/" + keptAs)), Earlier);
        names << keptAs;
    }
    expectedPaths.sort();
    QCOMPARE(notPutBack.keys(), expectedPaths);
    // Nothing else is left beside them: no hidden name, no second name, no
    // lock file that would let a later run take an earlier file kept under
    // its hidden name for a dead run's; and a later run's sweep leaves it.
    names.sort();
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"track.out"});
    QCOMPARE(folderEntries(dir->filePath("in")), names);
    removeDeadRunsLeftovers(*Folder::open(QFile::encodeName(dir->filePath("in"))));
    QCOMPARE(folderEntries(dir->filePath("in")), names);
}

void TestRunOutputs::earlierCopiesKeptWhereTheirFolderRefusesEverything()
{
    // The copies have their names; then the output, written in place last,
    // fails (the disk full), and just then the copies' folder refuses every
    // change (made immutable): no copy goes back, no earlier copy takes a
    // plain name, and the lock file that would let a later run take their
    // hidden names for a dead run's cannot be removed. The earlier copies
    // stay under their hidden names, told, and the lock file, left behind,
    // keeps every later sweep off them.
    if (!runningAsRoot())
        QSKIP("needs root to make a folder immutable");
    const QString in = dir->filePath("in");
    if (!Immutable(QFile::encodeName(dir->filePath("out"))).active())
        QSKIP("the file system or the user cannot make a folder immutable here");
    constexpr int Copies = 2;
    QVERIFY(writeFile(outputPath(), Earlier) && hardLink(outputPath(), dir->filePath("second")));
    RunOutputs outputs;
    QCOMPARE(int(writeAll(outputs, Copies).size()), Copies);
    QCOMPARE(outputs.output()->commitWay(), ReplacingFile::Commit::WriteInPlace);
    {
        FrozenAtInPlaceWrite refuse(QFile::encodeName(in));
        QCOMPARE(outputs.commit(*outputs.output(), goOn), RunOutputs::Outcome::WriteFailed);
        QVERIFY(refuse.thaw());
    }
    QCOMPARE(int(outputs.notPutBack().size()), Copies);
    QStringList names = copyNames(Copies);
    for (const RunOutputs::NotPutBack &copy : outputs.notPutBack()) {
        const QString name = QFileInfo(copy.path).fileName();
        QVERIFY2(copy.keptAs.startsWith('.' + name + ".plix-"), qPrintable(copy.keptAs));
        QCOMPARE(readFile(copy.path), Newer);
        QCOMPARE(readFile(dir->filePath("in/" + copy.keptAs)), Earlier);
        names << copy.keptAs;
    }
    outputs.clear();
    const QStringList left = folderEntries(in);
    QCOMPARE(left.size(), names.size() + 1);  // and the lock file
    removeDeadRunsLeftovers(*Folder::open(QFile::encodeName(in)));
    QCOMPARE(folderEntries(in), left);
}

void TestRunOutputs::folderAfterTheLastLook_data()
{
    // Another program puts a folder at a name after the commit looked at it,
    // just before the swap that takes it (the call shim holds the swap until
    // it has): the folder is swapped back, and every name taken goes back to
    // its earlier file.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("outcome");
    QTest::newRow("the second copy's name") << "in/r1.R.DAT" << int(RunOutputs::Outcome::CopyFailed);
    QTest::newRow("the output's name") << "out/track.out" << int(RunOutputs::Outcome::NameFailed);
}

void TestRunOutputs::folderAfterTheLastLook()
{
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(QString, name);
    QFETCH(int, outcome);
    constexpr int Copies = 3;
    QVERIFY(writeFile(outputPath(), Earlier));
    QStringList args;
    if (!unnamed)
        args << "--hidden";
    args << outputPath();
    for (int i = 0; i < Copies; ++i) {
        QVERIFY(writeFile(copyPath(i), Earlier));
        args << copyPath(i);
    }
    const QString hold = dir->filePath("hold");
    const QString held = dir->filePath("held");
    const QMap<QString, QString> settings = holdAtRename(name, hold, held, true);
    QVERIFY(!settings.isEmpty());
    QProcess p;
    startShimmed(p, args, settings);
    QVERIFY(p.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(held) || p.state() == QProcess::NotRunning; }, GuardMs));
    QVERIFY2(QFileInfo::exists(held), p.readAllStandardError().constData());
    const QString taken = dir->filePath(name);
    QVERIFY(QFile::remove(taken) && QDir().mkdir(taken));
    QVERIFY(release(hold));
    QVERIFY(p.waitForFinished(GuardMs));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == outcome,
             qPrintable(QString::number(p.exitCode()) + ' ' + p.readAllStandardError()));
    QVERIFY(QFileInfo(taken).isDir());
    if (taken != outputPath())
        QCOMPARE(readFile(outputPath()), Earlier);
    for (int i = 0; i < Copies; ++i) {
        if (copyPath(i) != taken)
            QCOMPARE(readFile(copyPath(i)), Earlier);
    }
    QCOMPARE(folderEntries(dir->filePath("out")), QStringList{"track.out"});
    QCOMPARE(folderEntries(dir->filePath("in")), copyNames(Copies));
}

void TestRunOutputs::startShimmed(QProcess &p, const QStringList &args, const QMap<QString, QString> &settings)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", PLIX_CALLSHIM);
    // The sanitizer's runtime comes after the shim.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    for (auto setting = settings.begin(); setting != settings.end(); ++setting)
        env.insert(setting.key(), setting.value());
    p.setProcessEnvironment(env);
    p.start(RUNCOMMIT_CHILD, args);
}


void TestRunOutputs::withoutFileLocks_data()
{
    // A file system that keeps no locks (a network share whose lock service
    // does not answer): every flock fails with ENOLCK. The run writes as a
    // plain open would, its output in place where it has a second name.
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("renamed") << false;
    QTest::newRow("written in place") << true;
}

void TestRunOutputs::withoutFileLocks()
{
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(bool, inPlace);
    QVERIFY(writeFile(outputPath(), Earlier) && writeFile(copyPath(0), Earlier));
    if (inPlace)
        QVERIFY(hardLink(outputPath(), dir->filePath("out/second")));
    QStringList args;
    if (!unnamed)
        args << "--hidden";
    QProcess p;
    startShimmed(p, args << outputPath() << copyPath(0), {{"PLIX_SHIM_CALL", "flock"}, {"PLIX_SHIM_ERRNO", QString::number(ENOLCK)}});
    QVERIFY(p.waitForFinished(GuardMs));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == int(RunOutputs::Outcome::Committed),
             qPrintable(QString::number(p.exitCode()) + ' ' + p.readAllStandardError()));
    QCOMPARE(readFile(outputPath()), Newer);
    QCOMPARE(readFile(copyPath(0)), Newer);
    if (inPlace)
        QCOMPARE(readFile(dir->filePath("out/second")), Newer);
    QCOMPARE(folderEntries(dir->filePath("out")), (inPlace ? QStringList{"second", "track.out"} : QStringList{"track.out"}));
    QCOMPARE(folderEntries(dir->filePath("in")), copyNames(1));
}

void TestRunOutputs::twoRunsOfOneRecording_data()
{
    // Two runs repair the same recording at once, each into an output of
    // its own. The first has taken the copy's name and is held at its
    // output's; the second is started then. Both outputs' names are then
    // refused (a folder put at each), so both fail: the copy must be as it
    // was, whether names are swapped or kept by a second name.
    addNamingRows();
}

void TestRunOutputs::twoRunsOfOneRecording()
{
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(bool, swaps);
    const QStringList outputs{dir->filePath("out/a.out"), dir->filePath("out/b.out")};
    for (const QString &output : outputs)
        QVERIFY(writeFile(output, Earlier));
    QVERIFY(writeFile(copyPath(0), Earlier));
    QProcess runs[2];
    QStringList holds;
    QStringList marks;
    for (int i = 0; i < 2; ++i) {
        holds << dir->filePath(QStringLiteral("hold%1").arg(i));
        marks << dir->filePath(QStringLiteral("held%1").arg(i));
        const QMap<QString, QString> settings = holdAtRename(outputs[i], holds[i], marks[i], swaps);
        QVERIFY(!settings.isEmpty());
        QStringList args;
        if (!unnamed)
            args << "--hidden";
        startShimmed(runs[i], args << outputs[i] << copyPath(0), settings);
        QVERIFY(runs[i].waitForStarted());
        // The first held at its output's name; the second there too, or
        // waiting until it may take names in the copy's folder.
        const pid_t pid = pid_t(runs[i].processId());
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return QFileInfo::exists(marks[i]) || (i == 1 && waitsForLock(pid))
                                || runs[i].state() == QProcess::NotRunning;
                     },
                     GuardMs),
                 "neither held nor waiting");
        QVERIFY2(runs[i].state() == QProcess::Running, runs[i].readAllStandardError().constData());
    }
    for (const QString &output : outputs)
        QVERIFY(QFile::remove(output) && QDir().mkdir(output));
    QVERIFY(release(holds[0]));
    QVERIFY(runs[0].waitForFinished(GuardMs));
    bool released = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!released && QFileInfo::exists(marks[1]))
                released = release(holds[1]);
            return runs[1].waitForFinished(1);
        },
        GuardMs));
    for (QProcess &run : runs) {
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == int(RunOutputs::Outcome::NameFailed),
                 qPrintable(QString::number(run.exitCode()) + ' ' + run.readAllStandardError()));
    }
    QCOMPARE(readFile(copyPath(0)), Earlier);
    QCOMPARE(folderEntries(dir->filePath("in")), copyNames(1));
    QCOMPARE(folderEntries(dir->filePath("out")), (QStringList{"a.out", "b.out"}));
}

void TestRunOutputs::nameTakenMeanwhile_data()
{
    // Another program puts a file of its own at a copy's name after the run
    // took it, and the output's name is then refused: the run cannot put
    // the earlier copy back, and never removes it on a guess; it is kept
    // beside its name, and the commit says so.
    addNamingRows();
}

void TestRunOutputs::nameTakenMeanwhile()
{
    QFETCH_GLOBAL(bool, unnamed);
    QFETCH(bool, swaps);
    QVERIFY(writeFile(outputPath(), Earlier) && writeFile(copyPath(0), Earlier));
    const QString hold = dir->filePath("hold");
    const QString held = dir->filePath("held");
    const QMap<QString, QString> settings = holdAtRename(outputPath(), hold, held, swaps);
    QVERIFY(!settings.isEmpty());
    QStringList args{"--signal-after"};
    if (!unnamed)
        args << "--hidden";
    QProcess p;
    startShimmed(p, args << outputPath() << copyPath(0), settings);
    QVERIFY(p.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(held) || p.state() == QProcess::NotRunning; }, GuardMs));
    QVERIFY2(QFileInfo::exists(held), p.readAllStandardError().constData());
    QCOMPARE(readFile(copyPath(0)), Newer);
    // Renamed over it: a file made after the run's was removed could reuse
    // its identity.
    const QString theirs = dir->filePath("theirs");
    QVERIFY(writeFile(theirs, Theirs));
    QCOMPARE(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(copyPath(0)).constData()), 0);
    QVERIFY(QFile::remove(outputPath()) && QDir().mkdir(outputPath()));
    QVERIFY(release(hold));
    QVERIFY(p.waitForFinished(GuardMs));
    const QList<QByteArray> said = p.readAllStandardOutput().split('\n');
    QVERIFY2(said.contains("outcome " + QByteArray::number(int(RunOutputs::Outcome::NameFailed))),
             p.readAllStandardError().constData());
    QCOMPARE(readFile(copyPath(0)), Theirs);
    QStringList left = folderEntries(dir->filePath("in"));
    QVERIFY(left.removeAll(QFileInfo(copyPath(0)).fileName()) == 1);
    // The earlier copy, under the name the commit told.
    QCOMPARE(left.size(), 1);
    QVERIFY2(said.contains("not put back " + QFile::encodeName(copyPath(0)) + '\t' + QFile::encodeName(left.at(0))),
             qPrintable(left.at(0)));
    QCOMPARE(readFile(dir->filePath("in/" + left.at(0))), Earlier);
}

void TestRunOutputs::stopWhileAnotherRunTakesNames()
{
    // Another run takes names in a copy's folder (it holds the folder's
    // lock): the run waits, without saying that another program holds its
    // output, and a stop then ends the wait with nothing replaced.
    RunOutputs outputs;
    QVERIFY(writeAll(outputs, 2).size() == 2);
    const int other = ::open(QFile::encodeName(dir->filePath("in")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX), 0);
    StopBell bell;
    std::atomic<bool> stop{false};
    std::atomic<int> told{0};
    outputs.output()->setHeldFileWait({&bell, [&stop] { return stop.load(); }, [&told](bool) { ++told; }});
    std::atomic<int> outcome{-1};
    std::thread run([&] { outcome = int(outputs.commit(*outputs.output(), [&stop] { return !stop.load(); })); });
    const bool waiting =
        QTest::qWaitFor([&] { return waitsForLock(::getpid()) || outcome >= 0; }, GuardMs) && outcome < 0;
    stop = true;
    bell.ring();
    run.join();
    ::close(other);
    QVERIFY2(waiting, "the run did not wait for the other run");
    QCOMPARE(outcome.load(), int(RunOutputs::Outcome::Stopped));
    QCOMPARE(told.load(), 0);
    QCOMPARE(readFile(outputPath()), Earlier);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(readFile(copyPath(i)), Earlier);
}

QTEST_GUILESS_MAIN(TestRunOutputs)
#include "tst_runoutputs.moc"
