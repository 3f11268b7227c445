#include "leftovers.h"

#include <QDir>
#include <QFile>

#include <mutex>
#include <vector>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#endif

namespace {
struct Entry {
    QString path;
    Leftover::Kind kind = Leftover::Kind::File;
    bool listed = false;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;  // a slot is used again once it was cleared
};

Registry &registry()
{
    static Registry r;
    return r;
}

#ifndef Q_OS_WIN
// The handler only says which signal came: removing files is no work for a
// signal handler, which may have interrupted anything. A thread of its own
// reads it and does the work.
int signalPipe[2] = {-1, -1};
constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onEndingSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void removeListed(Registry &r)
{
    for (const Entry &e : r.entries) {
        if (!e.listed)
            continue;
        if (e.kind == Leftover::Kind::Folder)
            QDir(e.path).removeRecursively();
        else
            ::unlink(QFile::encodeName(e.path).constData());
    }
}

void waitForEndingSignal()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = ::read(signalPipe[0], &byte, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;  // the pipe is gone: nothing left to wait for
    }
    Registry &r = registry();
    // Held to the end: nothing is listed, nor finished, from here on.
    r.mutex.lock();
    removeListed(r);
    // Ended by the signal itself, so that whoever started the program sees why.
    const int signal = byte;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
}
#endif
} // namespace

void removeLeftoversOnSignals()
{
#ifndef Q_OS_WIN
    static std::once_flag once;
    std::call_once(once, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        if (::pipe2(signalPipe, O_CLOEXEC) != 0)
            return;
        std::thread(waitForEndingSignal).detach();
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : EndingSignals) {
            struct sigaction previous {};
            // A signal ignored from the start (nohup) stays ignored.
            if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
    });
#endif
}

void Leftover::set(const QString &path, Kind kind)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (slot < 0) {
        slot = 0;
        while (slot < int(r.entries.size()) && r.entries[size_t(slot)].listed)
            ++slot;
        if (slot == int(r.entries.size()))
            r.entries.emplace_back();
    }
    Entry &e = r.entries[size_t(slot)];
    e.path = path;
    e.kind = kind;
    e.listed = true;
}

void Leftover::clear()
{
    if (slot < 0)
        return;
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    Entry &e = r.entries[size_t(slot)];
    e.listed = false;
    e.path.clear();
    slot = -1;
}
