// What a run writes and commits together, its output and its repaired
// copies: at the commit they all reach the disk before any takes its name,
// and they all take their names or none does: a commit that cannot go
// through, at whichever name, leaves every earlier file as it was.
#include "commitobserver.h"
#include "deadruns.h"
#include "filesizelimit.h"
#include "foldertree.h"
#include "hardlink.h"
#include "immutable.h"
#include "lockwaiters.h"
#include "openfiles.h"
#include "runoutputs.h"
#include "testfiles.h"
#include "tools.h"

#include <QDir>
#include <QElapsedTimer>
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

// Does `change` once, when the commit begins to write a file in place.
class AtInPlaceWrite : public CommitObserver
{
public:
    explicit AtInPlaceWrite(std::function<void()> change) : change(std::move(change)) { installCommitObserver(this); }
    ~AtInPlaceWrite() override { installCommitObserver(nullptr); }
    void reached(CommitStep step) override
    {
        if (step == CommitStep::WritingInPlace && change) {
            change();
            change = nullptr;
        }
    }

private:
    std::function<void()> change;
};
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
    if (::geteuid() != 0)
        QSKIP("needs root to make a folder immutable");
    const QString in = dir->filePath("in");
    if (!Immutable(QFile::encodeName(dir->filePath("out"))).active())
        QSKIP("the file system or the user cannot make a folder immutable here");
    constexpr int Copies = 2;
    QVERIFY(writeFile(outputPath(), Earlier) && hardLink(outputPath(), dir->filePath("second")));
    RunOutputs outputs;
    QCOMPARE(int(writeAll(outputs, Copies).size()), Copies);
    QCOMPARE(outputs.output()->commitWay(), ReplacingFile::Commit::WriteInPlace);
    std::unique_ptr<Immutable> frozen;
    std::unique_ptr<FileSizeLimit> full;
    {
        const AtInPlaceWrite refuse([&] {
            frozen = std::make_unique<Immutable>(QFile::encodeName(in));
            full = std::make_unique<FileSizeLimit>(0);
        });
        QCOMPARE(outputs.commit(*outputs.output(), goOn), RunOutputs::Outcome::WriteFailed);
    }
    full.reset();
    QVERIFY(frozen && frozen->active());
    frozen.reset();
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
    QVERIFY(::mkfifo(QFile::encodeName(hold).constData(), 0600) == 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", PLIX_CALLSHIM);
    // The sanitizer's runtime comes after the shim.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    env.insert("PLIX_SHIM_CALL", "rename");
    env.insert("PLIX_SHIM_MATCH", '/' + QFileInfo(name).fileName() + '$');
    env.insert("PLIX_SHIM_HOLD", hold);
    env.insert("PLIX_SHIM_MARK", held);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(RUNCOMMIT_CHILD, args);
    QVERIFY(p.waitForStarted());
    // A guard against a hang, not a measure of speed.
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(held) && clock.elapsed() < 120000 && !p.waitForFinished(10)) {
    }
    QVERIFY2(QFileInfo::exists(held), p.readAllStandardError().constData());
    const QString taken = dir->filePath(name);
    QVERIFY(QFile::remove(taken) && QDir().mkdir(taken));
    QFile go(hold);
    QVERIFY(go.open(QIODevice::WriteOnly) && go.putChar('x'));
    go.close();
    QVERIFY(p.waitForFinished(120000));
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

QTEST_GUILESS_MAIN(TestRunOutputs)
#include "tst_runoutputs.moc"
