#include "endingsignals.h"

#include "nameregistry.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// The handler only says which signal came: removing files is no work for a
// signal handler, which may have interrupted anything. A thread of its own
// reads it and does the work.
int signalPipe[2] = {-1, -1};
int donePipe[2] = {-1, -1};
struct sigaction previousActions[NSIG];
// The process that listens: a child forked from it (before it runs another
// program) has no listener of its own, and must not wake its parent's.
pid_t listeningProcess = 0;

// Signals that end a program by default and arrive from outside.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE,   SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
// Signals that a thread brings on itself (a fault, abort()): the thread
// waits for the removal, then the signal takes its course. Sent from
// another process, they are a request to end, as SIGTERM is.
constexpr int SelfSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// How long a faulting thread waits for the removal; the removal waits less
// for the list, which the faulting thread itself may hold.
constexpr int SelfWaitMs = 2000;
constexpr auto ListWait = std::chrono::milliseconds(1000);
// In the byte the handler sends: the thread that sent it waits for the
// removal (a fault of its own), rather than the program ending after it.
constexpr unsigned char ThreadWaits = 0x80;
// The handler's own stack, per thread (SignalStack).
constexpr size_t HandlerStackBytes = 128 * 1024;

// Faults whose instruction runs again when the handler returns.
bool repeatsItself(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

bool isSelfSignal(int signal)
{
    return std::find(std::begin(SelfSignals), std::end(SelfSignals), signal) != std::end(SelfSignals);
}

// Whether the signal came from another process (kill, sigqueue), rather
// than from the program itself (a fault, abort(), raise()).
bool sentFromOutside(const siginfo_t *info)
{
    return info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
}

// Milliseconds of the monotonic clock, as a signal handler may read it.
long long nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Waits until the removal is done or `ms` have passed, whatever signals
// come meanwhile.
void waitForRemoval(int ms)
{
    const long long until = nowMs() + ms;
    for (long long left = ms; left > 0; left = until - nowMs()) {
        pollfd done{donePipe[0], POLLIN, 0};
        if (::poll(&done, 1, int(left)) >= 0 || errno != EINTR)
            return;
    }
}

extern "C" void onEndingSignal(int signal, siginfo_t *info, void *)
{
    const int saved = errno;
    if (::getpid() != listeningProcess) {
        ::sigaction(signal, &previousActions[signal], nullptr);
        ::raise(signal);
        errno = saved;
        return;
    }
    const bool waits = isSelfSignal(signal) && !sentFromOutside(info);
    const unsigned char byte = static_cast<unsigned char>(signal) | (waits ? ThreadWaits : 0);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    if (waits) {
        waitForRemoval(SelfWaitMs);
        ::sigaction(signal, &previousActions[signal], nullptr);
        // A fault of the processor comes again when its instruction runs
        // again; a signal the program sent itself (abort(), raise()) and a
        // trap, after which the program would go on, are raised once more.
        if (info == nullptr || info->si_code <= 0 || !repeatsItself(signal))
            ::raise(signal);
    }
    errno = saved;
}

void watchSignals()
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(signalPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            return;  // the pipe is gone: nothing left to wait for
        const int signal = byte & ~ThreadWaits;
        NameRegistry &r = nameRegistry();
        if (byte & ThreadWaits) {
            if (r.mutex.try_lock_for(ListWait)) {
                removeEveryListedName(r);
                for (ListedName &e : r.entries)
                    e.listed = false;
                r.mutex.unlock();
            }
            const char done = 1;
            [[maybe_unused]] const ssize_t w = ::write(donePipe[1], &done, 1);
            continue;
        }
        // Held to the end: nothing is made, listed nor finished from here on.
        r.mutex.lock();
        removeEveryListedName(r);
        // Ended by the signal itself, so that whoever started the program sees why.
        ::signal(signal, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
}

extern "C" void onFileSizeLimit(int) {}

void handle(int signal, const struct sigaction &action)
{
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0)
        return;
    const bool byDefault = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
    // Ignored from the start (nohup) stays ignored; a signal that something
    // else handles is its own, but a fault handler (a sanitizer's) still
    // comes after the removal.
    if (!byDefault && !isSelfSignal(signal))
        return;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        return;
    previousActions[signal] = previous;
    ::sigaction(signal, &action, nullptr);
}
} // namespace

void removeUnfinishedOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(donePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        // The watcher reads blocking; the handler never blocks on a full pipe.
        ::fcntl(signalPipe[0], F_SETFL, 0);
        listeningProcess = ::getpid();
        std::thread(watchSignals).detach();
        // For the thread that starts the program; every other thread that
        // may fault makes its own.
        static const SignalStack stack;
        // Caught rather than ignored, so that a program started from here
        // begins with its default: a write beyond the limit fails all the same.
        struct sigaction quiet {};
        quiet.sa_handler = onFileSizeLimit;
        sigemptyset(&quiet.sa_mask);
        struct sigaction sizeLimit {};
        if (::sigaction(SIGXFSZ, nullptr, &sizeLimit) == 0 && !(sizeLimit.sa_flags & SA_SIGINFO)
            && sizeLimit.sa_handler == SIG_DFL)
            ::sigaction(SIGXFSZ, &quiet, nullptr);
        struct sigaction action {};
        action.sa_sigaction = onEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
        for (const int signal : EndingSignals)
            handle(signal, action);
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            handle(signal, action);
        for (const int signal : SelfSignals)
            handle(signal, action);
    });
}

bool withoutInterruption(const std::function<bool()> &step)
{
    // The listener takes this lock before it removes anything and ends the
    // program, so it waits here.
    NameRegistry &r = nameRegistry();
    const std::lock_guard<std::recursive_timed_mutex> lock(r.mutex);
    return step();
}

SignalStack::SignalStack() : stack(HandlerStackBytes)
{
    stack_t own{};
    own.ss_sp = stack.data();
    own.ss_size = stack.size();
    installed = ::sigaltstack(&own, &previous) == 0;
}

SignalStack::~SignalStack()
{
    if (installed)
        ::sigaltstack(&previous, nullptr);
}
