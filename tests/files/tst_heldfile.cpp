// A file written in place that another program holds (flock(1) on it): the
// commit waits for that program, says so while it waits, and a stop ends
// the wait at once, without that program letting go and without touching
// the file.
#include "foldertree.h"
#include "hardlink.h"
#include "lockholder.h"
#include "lockwaiters.h"
#include "replacingfile.h"
#include "stopbell.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const QByteArray Earlier("the earlier output");
const QByteArray Newer("the new output, longer than the earlier one");
// Far beyond what any step here takes: a guard against a hang only.
constexpr int GuardMs = 60000;

// What happens once the commit waits for the program that holds the file.
enum class Then {
    HolderEnds,          // the program ends, and the system lets its lock go
    Stop,                // the user stops the run
    RingWithoutStop,     // the bell rings, but no stop was asked for; then the program ends
    WaiterKilled,        // the process that waits for the lock is killed from outside
    WaiterSignalled,     // that process is sent a signal that ends a program; then the program ends
    StoppedBefore,       // the stop came before the wait began
    NobodyHolds,         // no program holds the file: no wait at all
};

// Whether `signal` waits, held back, at the process `pid`, or the process
// is gone (as the signal's default action ends it).
bool signalPendingOrGone(pid_t pid, int signal)
{
    const QByteArray status = readFile("/proc/" + QByteArray::number(pid) + "/status");
    if (status.isEmpty() || status.contains("\nState:\tZ"))
        return true;
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (signal - 1)))
                return true;
        }
    }
    return false;
}
} // namespace
Q_DECLARE_METATYPE(Then)

class TestHeldFile : public QObject
{
    Q_OBJECT
private slots:
    void waitForTheHolder_data();
    void waitForTheHolder();
};

void TestHeldFile::waitForTheHolder_data()
{
    QTest::addColumn<Then>("then");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<std::vector<bool>>("told");
    const std::vector<bool> waited{true, false};
    QTest::newRow("the holder ends") << Then::HolderEnds << true << waited;
    QTest::newRow("a stop while waiting") << Then::Stop << false << waited;
    QTest::newRow("the bell without a stop") << Then::RingWithoutStop << true << waited;
    QTest::newRow("the waiting process killed") << Then::WaiterKilled << false << waited;
    QTest::newRow("the waiting process sent SIGTERM") << Then::WaiterSignalled << true << waited;
    QTest::newRow("a stop before the wait") << Then::StoppedBefore << false << waited;
    QTest::newRow("nobody holds the file") << Then::NobodyHolds << true << std::vector<bool>();
}

void TestHeldFile::waitForTheHolder()
{
    QFETCH(Then, then);
    QFETCH(bool, committed);
    QFETCH(std::vector<bool>, told);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("out.log");
    const QString second = dir.filePath("second.log");
    // A second name: the output is written into the file itself.
    QVERIFY(writeFile(path, Earlier) && hardLink(path, second));
    std::unique_ptr<FlockHolder> holder;
    if (then != Then::NobodyHolds) {
        holder = std::make_unique<FlockHolder>(path);
        QVERIFY2(holder->holds(), "flock(1) did not take the file");
    }

    ReplacingFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.commitWay(), ReplacingFile::Commit::WriteInPlace);
    QCOMPARE(file.device().write(Newer), qint64(Newer.size()));
    StopBell bell;
    std::atomic<bool> stop{false};
    std::mutex toldMutex;
    std::vector<bool> toldSeen;
    file.setHeldFileWait({&bell, [&stop] { return stop.load(); },
                          [&](bool waiting) {
                              const std::lock_guard<std::mutex> lock(toldMutex);
                              toldSeen.push_back(waiting);
                          }});
    const auto toldNow = [&] {
        const std::lock_guard<std::mutex> lock(toldMutex);
        return toldSeen;
    };
    if (then == Then::StoppedBefore) {
        stop = true;
        bell.ring();
    }

    // As a run commits: the wait first, then the commit itself.
    std::atomic<bool> done{false};
    bool commitDone = false;
    std::thread committer([&] {
        file.holdInPlaceFile();
        commitDone = file.commit();
        done = true;
    });
    // Told, and the wait is in the kernel's list of lock waiters.
    const bool waiting = then == Then::StoppedBefore || then == Then::NobodyHolds
                         || QTest::qWaitFor([&] { return !toldNow().empty() && !waitersOn(path).isEmpty(); }, GuardMs);
    bool signalSeen = true;
    if (waiting) {
        switch (then) {
        case Then::HolderEnds:
            holder->letGo();
            break;
        case Then::Stop:
            stop = true;
            bell.ring();
            break;
        case Then::RingWithoutStop:
            bell.ring();
            holder->letGo();
            break;
        case Then::WaiterKilled:
            for (pid_t waiter : waitersOn(path))
                ::kill(waiter, SIGKILL);
            break;
        case Then::WaiterSignalled:
            // Held back, not taken: the run's wait goes on.
            for (pid_t waiter : waitersOn(path)) {
                ::kill(waiter, SIGTERM);
                signalSeen = signalSeen
                             && QTest::qWaitFor([waiter] { return signalPendingOrGone(waiter, SIGTERM); }, GuardMs);
            }
            holder->letGo();
            break;
        case Then::StoppedBefore:
        case Then::NobodyHolds:
            break;
        }
        // A stop does not wait for the program that holds the file: it
        // still runs when the wait has ended, and no process of the run
        // waits on.
        static_cast<void>(QTest::qWaitFor([&done] { return done.load(); }, GuardMs));
    }
    const bool ended = done;
    const bool endedWhileHeld = ended && holder && holder->running();
    const bool nobodyWaits = waitersOn(path).isEmpty();
    // Whatever happened, no thread is left waiting.
    if (holder)
        holder->letGo();
    committer.join();
    QVERIFY2(waiting, "the commit did not wait for the program that holds the file");
    QVERIFY2(signalSeen, "the signal neither reached the waiting process nor ended it");
    QVERIFY2(ended, "the wait did not end");
    QCOMPARE(commitDone, committed);
    if (!committed && then != Then::WaiterKilled)
        QVERIFY2(endedWhileHeld, "the stop waited for the program that holds the file");
    QVERIFY2(nobodyWaits, "a process of the run still waits for the file");
    QCOMPARE(toldNow(), told);
    const QByteArray expected = committed ? Newer : Earlier;
    QCOMPARE(readFile(path), expected);
    QCOMPARE(readFile(second), expected);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"out.log", "second.log"}));
}

QTEST_GUILESS_MAIN(TestHeldFile)
#include "tst_heldfile.moc"
