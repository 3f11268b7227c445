#include "leftovers.h"

#include "runmark.h"
#include "unnamedfile.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// New names tried before the folder is taken to take no new name.
constexpr int NameAttempts = 16;
// Folders inside an unpacked template; deeper ones are not removed.
constexpr int MaxTreeDepth = 64;

struct Entry {
    std::shared_ptr<const Folder> folder;
    QByteArray name;
    bool isFolder = false;
    bool listed = false;
};

struct Registry {
    // Timed: the removal after a crash does not wait forever for a thread
    // that crashed holding it.
    std::timed_mutex mutex;
    std::vector<Entry> entries;  // a slot is used again once it was cleared
};

Registry &registry()
{
    // Never destroyed: the listener may still need it while the program
    // ends, after the static objects have gone.
    static Registry &r = *new Registry;
    return r;
}

// Removes `name` in the folder `dirfd`, and when it is a folder all it
// holds. A link is removed itself, never followed.
bool removeTree(int dirfd, const char *name, int depth)
{
    if (::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (depth > MaxTreeDepth)
        return false;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    bool removed = true;
    for (const QByteArray &n : names)
        removed = removeTree(::dirfd(dir), n.constData(), depth + 1) && removed;
    ::closedir(dir);
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool removeEntry(const Entry &e)
{
    if (e.isFolder)
        return removeTree(e.folder->fd(), e.name.constData(), 0);
    return ::unlinkat(e.folder->fd(), e.name.constData(), 0) == 0 || errno == ENOENT;
}

// ---- signals ----------------------------------------------------------------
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
// waits for the removal, then the signal takes its course.
constexpr int SelfSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// How long a faulting thread waits for the removal; the removal waits less
// for the list, which the faulting thread itself may hold.
constexpr int SelfWaitMs = 2000;
constexpr auto ListWait = std::chrono::milliseconds(1000);

// Faults whose instruction runs again when the handler returns.
bool repeatsItself(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

bool isSelfSignal(int signal)
{
    return std::find(std::begin(SelfSignals), std::end(SelfSignals), signal) != std::end(SelfSignals);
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
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    if (isSelfSignal(signal)) {
        pollfd done{donePipe[0], POLLIN, 0};
        ::poll(&done, 1, SelfWaitMs);
        ::sigaction(signal, &previousActions[signal], nullptr);
        // A fault of the processor comes again when its instruction runs
        // again; a signal that was sent (abort(), kill) and a trap, after
        // which the program would go on, are raised once more.
        if (info == nullptr || info->si_code <= 0 || !repeatsItself(signal))
            ::raise(signal);
    }
    errno = saved;
}

void removeListed(Registry &r)
{
    for (const Entry &e : r.entries) {
        if (e.listed)
            removeEntry(e);
    }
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
        const int signal = byte;
        Registry &r = registry();
        if (isSelfSignal(signal)) {
            if (r.mutex.try_lock_for(ListWait)) {
                removeListed(r);
                for (Entry &e : r.entries)
                    e.listed = false;
                r.mutex.unlock();
            }
            const char done = 1;
            [[maybe_unused]] const ssize_t w = ::write(donePipe[1], &done, 1);
            continue;
        }
        // Held to the end: nothing is made, listed nor finished from here on.
        r.mutex.lock();
        removeListed(r);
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

void removeLeftoversOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(donePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        // The watcher reads blocking; the handler never blocks on a full pipe.
        ::fcntl(signalPipe[0], F_SETFL, 0);
        listeningProcess = ::getpid();
        std::thread(watchSignals).detach();
        // A stack of its own for the handler where this thread overflows its
        // own (other threads use theirs, where they have one).
        static std::vector<char> handlerStack(std::max<size_t>(SIGSTKSZ, 64 * 1024));
        stack_t stack{};
        stack.ss_sp = handlerStack.data();
        stack.ss_size = handlerStack.size();
        ::sigaltstack(&stack, nullptr);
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
    Registry &r = registry();
    const std::lock_guard<std::timed_mutex> lock(r.mutex);
    return step();
}

void removeDeadRunsLeftovers(const Folder &folder)
{
    if (!currentRun().known() || !folder.firstLookForLeftovers())
        return;
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;  // a folder the user may not list keeps what it holds
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<QByteArray> dead;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        const std::optional<RunMark> mark = markOf(name);
        if (mark && isDeadRun(*mark))
            dead.push_back(name);
    }
    const uid_t self = ::geteuid();
    for (const QByteArray &name : dead) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // What a privileged run made may have been given to the file's
        // owner; a folder is always the run's own.
        if (S_ISDIR(st.st_mode)) {
            if (st.st_uid == self)
                removeTree(::dirfd(dir), name.constData(), 0);
        } else if (S_ISREG(st.st_mode) && (st.st_uid == self || self == 0)) {
            ::unlinkat(::dirfd(dir), name.constData(), 0);
        }
    }
    ::closedir(dir);
}

// ---- Leftover -----------------------------------------------------------------

namespace {
bool validName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}
} // namespace

void Leftover::list(std::shared_ptr<const Folder> folder, const QByteArray &name, Kind kind)
{
    // Called with the list's lock held, right after the name was made.
    Registry &r = registry();
    slot = 0;
    while (slot < int(r.entries.size()) && r.entries[size_t(slot)].listed)
        ++slot;
    if (slot == int(r.entries.size()))
        r.entries.emplace_back();
    Entry &e = r.entries[size_t(slot)];
    e.folder = folder;
    e.name = name;
    e.isFolder = kind == Kind::Folder;
    e.listed = true;
    m_folder = std::move(folder);
    m_name = name;
}

int Leftover::makeListed(std::shared_ptr<const Folder> folder, const QByteArray &base, Kind kind,
                         const std::function<int(const QByteArray &name)> &make)
{
    if (listed() || !folder || !validName(base))
        return -1;
    Registry &r = registry();
    const std::lock_guard<std::timed_mutex> lock(r.mutex);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = markedName(base);
        const int made = make(name);
        if (made >= 0) {
            list(std::move(folder), name, kind);
            return made;
        }
        if (errno != EEXIST)
            return -1;  // anything but a name taken: no other name will do
    }
    return -1;
}

int Leftover::createFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int permissions)
{
    const int dirfd = folder ? folder->fd() : -1;
    return makeListed(std::move(folder), base, Kind::File, [dirfd, permissions](const QByteArray &name) {
        // Made here or not at all: nothing that stands at the name is followed.
        return ::openat(dirfd, name.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                        mode_t(permissions));
    });
}

bool Leftover::nameFile(std::shared_ptr<const Folder> folder, const QByteArray &base, int fd)
{
    const Folder *at = folder.get();
    return makeListed(std::move(folder), base, Kind::File, [at, fd](const QByteArray &name) {
               return linkUnnamedFile(fd, *at, name) ? 0 : -1;
           })
           >= 0;
}

bool Leftover::createFolder(std::shared_ptr<const Folder> folder, const QByteArray &base)
{
    const int dirfd = folder ? folder->fd() : -1;
    return makeListed(std::move(folder), base, Kind::Folder, [dirfd](const QByteArray &name) {
               return ::mkdirat(dirfd, name.constData(), 0700) == 0 ? 0 : -1;
           })
           >= 0;
}

namespace {
// Renames without replacing. Where the file system knows no such rename, a
// hard link; where it knows no links either (FAT on a memory card), a
// rename after a last look.
bool renameFree(int dirfd, const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirfd, from, dirfd, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::linkat(dirfd, from, dirfd, to, 0) == 0) {
        if (::unlinkat(dirfd, from, 0) == 0)
            return true;
        ::unlinkat(dirfd, to, 0);  // one name each, or none
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    struct stat st {};
    return ::fstatat(dirfd, to, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
           && ::renameat(dirfd, from, dirfd, to) == 0;
}
} // namespace

bool Leftover::moveTo(const QByteArray &name, Replacing replacing)
{
    if (!listed() || !validName(name))
        return false;
    Registry &r = registry();
    const std::lock_guard<std::timed_mutex> lock(r.mutex);
    const int dirfd = m_folder->fd();
    const bool moved = replacing == Replacing::Yes ? ::renameat(dirfd, m_name.constData(), dirfd, name.constData()) == 0
                                                   : renameFree(dirfd, m_name.constData(), name.constData());
    if (!moved)
        return false;
    r.entries[size_t(slot)] = Entry();
    slot = -1;
    return true;
}

bool Leftover::remove()
{
    if (!listed())
        return false;
    Registry &r = registry();
    const std::lock_guard<std::timed_mutex> lock(r.mutex);
    Entry &e = r.entries[size_t(slot)];
    const bool removed = removeEntry(e);
    e = Entry();
    slot = -1;
    return removed;
}

void Leftover::unlist()
{
    if (!listed())
        return;
    Registry &r = registry();
    const std::lock_guard<std::timed_mutex> lock(r.mutex);
    r.entries[size_t(slot)] = Entry();
    slot = -1;
}
