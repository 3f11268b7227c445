// A program that lists what it writes for removal and waits to be ended
// from outside, for the leftovers test.
//
//   leftovers_child FOLDER         lists a file, a named unnamed file and a
//                                  folder with a file in it, makes
//                                  FOLDER/unlisted and FOLDER/finished (listed,
//                                  then renamed to it), prints "ready" and waits
//   leftovers_child --fault FOLDER lists the same, prints "ready" and then
//                                  writes through a null pointer
//   leftovers_child --trap FOLDER  the same, then a breakpoint instruction
//   leftovers_child --overflow FOLDER  the same, then a stack overflow
//   leftovers_child --thread-overflow FOLDER  the same, then a stack overflow
//                                  in a thread with a signal stack of its own
//   leftovers_child --uninterrupted FOLDER  the same, then prints "in step"
//                                  within a step that must be done whole (2.5 s)
//                                  and makes the folder "step done" at its end
//   leftovers_child --fault-in-step FOLDER  the same, then another thread
//                                  takes 0.6 s for a step that must be done
//                                  whole, and this one prints "faulting" and
//                                  writes to a read-only page
//   leftovers_child --churn FOLDER two threads make and remove listed files
//                                  without end; prints "ready" once they run
//   leftovers_child --fsize FILE   writes FILE beyond a 1000-byte size limit
//                                  and prints whether the write failed
//   leftovers_child --start-program FILE  prints the signals it ignored when
//                                  it started ("SigIgn:" of /proc), then
//                                  runs a program that writes its own into FILE
#include "deadruns.h"
#include "endingsignals.h"
#include "unfinishedname.h"
#include "testfiles.h"
#include "unnamedfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <thread>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
bool listEverything(const std::shared_ptr<const Folder> &folder, UnfinishedName &file, UnfinishedName &named, UnfinishedName &tree)
{
    const int fd = file.createFile(folder, "listed");
    const int unnamed = createUnnamedFile(*folder);
    if (fd < 0 || ::write(fd, "x", 1) != 1 || unnamed < 0 || !named.nameFile(folder, "named", unnamed)
        || !tree.createFolder(folder, "tree"))
        return false;
    const int inside = ::openat(folder->fd(), (tree.name() + "/inside").constData(), O_CREAT | O_WRONLY, 0600);
    UnfinishedName finished;
    const int done = finished.createFile(folder, "finished");
    return inside >= 0 && done >= 0 && finished.moveTo("finished", UnfinishedName::Replacing::Yes)
           && writeFile(folder->textPath() + "/unlisted", "x");
}

// Recurs until the stack is gone, each frame kept by its own bytes.
int overflow(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    // Far deeper than any stack goes: the stack ends first.
    constexpr int Deeper = 1 << 30;
    return depth < Deeper ? overflow(depth + 1) + frame[0] : frame[0];
}

// Sleeps `ms` whatever signals come meanwhile.
void sleepMs(long ms)
{
    timespec left{ms / 1000, (ms % 1000) * 1000 * 1000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// A fault of the processor, which no sanitizer takes for its own: a write
// to a page that may not be written.
void writeToReadOnlyPage()
{
    void *page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED)
        *static_cast<volatile int *>(page) = 1;
}

// The signals this process ignores, as /proc tells them.
QByteArray ignoredSignals()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return line;
    }
    return QByteArray();
}

[[noreturn]] void churn(std::shared_ptr<const Folder> folder, std::atomic<bool> &running)
{
    running = true;
    for (;;) {
        UnfinishedName file;
        const int fd = file.createFile(folder, "churn");
        if (fd >= 0)
            ::close(fd);
        file.remove();
    }
}
} // namespace

int main(int argc, char **argv)
{
    const QByteArray ignoredAtStart = ignoredSignals();
    QCoreApplication app(argc, argv);
    removeUnfinishedOnSignals();
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--start-program")) {
        std::printf("%s\n", ignoredAtStart.constData());
        std::fflush(stdout);
        return QProcess::execute(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QStringLiteral("grep ^SigIgn: /proc/self/status >\"$0\""), args[1]});
    }
    if (args.size() == 2 && args[0] == QLatin1String("--fsize")) {
        const rlimit limit{1000, 1000};
        QFile f(args[1]);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || !f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return 2;
        const QByteArray bytes(4000, 'x');
        std::printf(f.write(bytes) == bytes.size() ? "written\n" : "write failed\n");
        return 0;
    }
    if (args.isEmpty() || args.size() > 2)
        return 2;
    const QString mode = args.size() == 2 ? args[0] : QString();
    const std::shared_ptr<const Folder> folder = Folder::open(QFile::encodeName(args.last()));
    if (!folder)
        return 2;
    if (mode == QLatin1String("--churn")) {
        std::atomic<bool> running[2] = {false, false};
        std::thread(churn, folder, std::ref(running[0])).detach();
        std::thread(churn, folder, std::ref(running[1])).detach();
        while (!running[0] || !running[1])
            std::this_thread::yield();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    UnfinishedName file;
    UnfinishedName named;
    UnfinishedName tree;
    if (!listEverything(folder, file, named, tree))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    if (mode == QLatin1String("--fault")) {
        writeToReadOnlyPage();
    } else if (mode == QLatin1String("--fault-in-step")) {
        // The removal after the fault waits for the step; a signal that
        // comes meanwhile does not cut the faulting thread's wait short.
        std::atomic<bool> inStep{false};
        std::thread([&inStep] {
            withoutInterruption([&inStep] {
                inStep = true;
                sleepMs(600);
                return true;
            });
        }).detach();
        while (!inStep)
            std::this_thread::yield();
        std::printf("faulting\n");
        std::fflush(stdout);
        writeToReadOnlyPage();
    } else if (mode == QLatin1String("--thread-overflow")) {
        std::thread([] {
            const SignalStack stack;
            overflow(0);
        }).join();
    } else if (mode == QLatin1String("--trap")) {
        // A breakpoint with no debugger: after its handler the program
        // would go on, its names gone.
        asm volatile("int3");
    } else if (mode == QLatin1String("--overflow")) {
        overflow(0);
    } else if (mode == QLatin1String("--uninterrupted")) {
        // A step that must be done whole: the signal that comes during it
        // waits for it.
        withoutInterruption([&folder] {
            std::printf("in step\n");
            std::fflush(stdout);
            // As long as a write of many megabytes, and longer than a fault
            // waits: a signal does not cut it short.
            sleepMs(2500);
            return ::mkdirat(folder->fd(), "step done", 0700) == 0;
        });
    }
    for (;;)
        ::pause();
}
