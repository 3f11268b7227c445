/* Preloaded into a program under test (LD_PRELOAD): slows or holds one kind
 * of file system call on paths that hold a given text, so that a test can
 * act while the program is at that call, every time at the same point.
 *
 *   PLIX_SHIM_CALL      open (open, openat), unlink (unlink, unlinkat),
 *                       mkdir (mkdir, mkdirat), rename (rename, renameat,
 *                       renameat2), exchange (renameat2 that swaps two
 *                       names), sync (fsync, fdatasync), copy
 *                       (copy_file_range) or flock; several, separated by
 *                       commas
 *   PLIX_SHIM_MATCH     what the call's path must hold: the folder and name
 *                       of a file opened, removed or made, the new name of a
 *                       rename, the file synced, the target of a copy, the
 *                       file or folder locked; a "$" at its end: what the
 *                       path must end with
 *   PLIX_SHIM_ERRNO     an error number: each exchange or flock listed in
 *                       PLIX_SHIM_CALL fails with it instead of being made,
 *                       whatever its path, as on a file system that cannot
 *                       swap names or keeps no locks
 *   PLIX_SHIM_SKIP      matching calls let through first (default 0)
 *   PLIX_SHIM_SLEEP_MS  each further matching call waits so long first
 *   PLIX_SHIM_HOLD      a FIFO: the first further matching call waits until
 *                       it can read a byte from it
 *   PLIX_SHIM_MARK      a file made when the first call is slowed or held
 *   PLIX_SHIM_CHUNK     a copy takes at most so many bytes a call
 *
 * Built without the sanitizers: it is loaded into their runtime's programs
 * and into plain ones (a shell that starts the program) alike. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static long matched;
static int marked;
static int held;

static const char *setting(const char *name)
{
    const char *value = getenv(name);
    return value && *value ? value : NULL;
}

static int callIs(const char *call)
{
    const char *wanted = setting("PLIX_SHIM_CALL");
    const size_t length = strlen(call);
    for (const char *at = wanted; at && *at; at = strchr(at, ',') ? strchr(at, ',') + 1 : NULL) {
        if (strncmp(at, call, length) == 0 && (at[length] == ',' || at[length] == '\0'))
            return 1;
    }
    return 0;
}

/* The path of `name` relative to the folder `dirfd`, as /proc tells it. */
static void pathOf(int dirfd, const char *name, char *out, size_t size)
{
    out[0] = '\0';
    if (name && name[0] == '/') {
        snprintf(out, size, "%s", name);
        return;
    }
    char link[64];
    char folder[4096];
    ssize_t n = -1;
    if (dirfd == AT_FDCWD)
        n = readlink("/proc/self/cwd", folder, sizeof folder - 1);
    else {
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        n = readlink(link, folder, sizeof folder - 1);
    }
    folder[n > 0 ? n : 0] = '\0';
    snprintf(out, size, "%s/%s", folder, name ? name : "");
}

static void makeMark(void)
{
    const char *mark = setting("PLIX_SHIM_MARK");
    if (!mark || __atomic_exchange_n(&marked, 1, __ATOMIC_SEQ_CST))
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, mark, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
}

/* Whether `path` holds what the test chose (PLIX_SHIM_MATCH). */
static int matches(const char *path)
{
    const char *match = setting("PLIX_SHIM_MATCH");
    if (!match)
        return 0;
    const size_t length = strlen(match);
    if (match[length - 1] != '$')
        return strstr(path, match) != NULL;
    const size_t pathLength = strlen(path);
    return pathLength >= length - 1 && strncmp(path + pathLength - (length - 1), match, length - 1) == 0;
}

/* The path of the open file `fd`, as /proc tells it. */
static void pathOfDescriptor(int fd, char *out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

/* Slows or holds the call when it is the one the test waits for. */
static void act(const char *path)
{
    if (!matches(path))
        return;
    const long skip = setting("PLIX_SHIM_SKIP") ? atol(setting("PLIX_SHIM_SKIP")) : 0;
    if (__atomic_add_fetch(&matched, 1, __ATOMIC_SEQ_CST) <= skip)
        return;
    const int saved = errno;
    const char *hold = setting("PLIX_SHIM_HOLD");
    if (hold && !__atomic_exchange_n(&held, 1, __ATOMIC_SEQ_CST)) {
        makeMark();
        const int fd = (int)syscall(SYS_openat, AT_FDCWD, hold, O_RDONLY | O_CLOEXEC);
        char byte;
        while (fd >= 0 && read(fd, &byte, 1) < 0 && errno == EINTR) {
        }
        if (fd >= 0)
            close(fd);
    }
    const char *sleepMs = setting("PLIX_SHIM_SLEEP_MS");
    if (sleepMs) {
        makeMark();
        const long ms = atol(sleepMs);
        struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
    errno = saved;
}

#define NEXT(type, name) ((type)dlsym(RTLD_NEXT, name))

static mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | __O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

/* Acts on the call `call` at `name` in the folder `dirfd`, when it is the
 * one the test chose. */
static void atCall(const char *call, int dirfd, const char *name)
{
    if (!callIs(call))
        return;
    char path[8192];
    pathOf(dirfd, name, path, sizeof path);
    act(path);
}

static int openIn(const char *real, int relative, int dirfd, const char *name, int flags, mode_t mode)
{
    atCall("open", dirfd, name);
    if (!relative)
        return NEXT(int (*)(const char *, int, ...), real)(name, flags, mode);
    return NEXT(int (*)(int, const char *, int, ...), real)(dirfd, name, flags, mode);
}

/* The four ways to open, each with its mode only when it makes a file. */
#define OPEN_WRAPPER(real, relative, ...)                                                                      \
    {                                                                                                          \
        va_list args;                                                                                          \
        va_start(args, flags);                                                                                 \
        const mode_t mode = modeOf(flags, args);                                                               \
        va_end(args);                                                                                          \
        return openIn(real, relative, __VA_ARGS__, flags, mode);                                               \
    }

int open(const char *name, int flags, ...) OPEN_WRAPPER("open", 0, AT_FDCWD, name)
int open64(const char *name, int flags, ...) OPEN_WRAPPER("open64", 0, AT_FDCWD, name)
int openat(int dirfd, const char *name, int flags, ...) OPEN_WRAPPER("openat", 1, dirfd, name)
int openat64(int dirfd, const char *name, int flags, ...) OPEN_WRAPPER("openat64", 1, dirfd, name)

int unlinkat(int dirfd, const char *name, int flags)
{
    atCall("unlink", dirfd, name);
    return NEXT(int (*)(int, const char *, int), "unlinkat")(dirfd, name, flags);
}

int unlink(const char *name)
{
    atCall("unlink", AT_FDCWD, name);
    return NEXT(int (*)(const char *), "unlink")(name);
}

int mkdirat(int dirfd, const char *name, mode_t mode)
{
    atCall("mkdir", dirfd, name);
    return NEXT(int (*)(int, const char *, mode_t), "mkdirat")(dirfd, name, mode);
}

int mkdir(const char *name, mode_t mode)
{
    atCall("mkdir", AT_FDCWD, name);
    return NEXT(int (*)(const char *, mode_t), "mkdir")(name, mode);
}

/* The error number the test has every call `call` fail with, or 0 where it
 * is made. */
static int failure(const char *call)
{
    const char *number = setting("PLIX_SHIM_ERRNO");
    return number && callIs(call) ? atoi(number) : 0;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    atCall("rename", toDir, to);
    const int error = (flags & RENAME_EXCHANGE) ? failure("exchange") : 0;
    if (error) {
        errno = error;
        return -1;
    }
    return NEXT(int (*)(int, const char *, int, const char *, unsigned int), "renameat2")(fromDir, from, toDir, to,
                                                                                        flags);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    atCall("rename", toDir, to);
    return NEXT(int (*)(int, const char *, int, const char *), "renameat")(fromDir, from, toDir, to);
}

int rename(const char *from, const char *to)
{
    atCall("rename", AT_FDCWD, to);
    return NEXT(int (*)(const char *, const char *), "rename")(from, to);
}

static void atSync(int fd)
{
    if (!callIs("sync"))
        return;
    char path[8192];
    pathOfDescriptor(fd, path, sizeof path);
    act(path);
}

int fsync(int fd)
{
    atSync(fd);
    return NEXT(int (*)(int), "fsync")(fd);
}

int fdatasync(int fd)
{
    atSync(fd);
    return NEXT(int (*)(int), "fdatasync")(fd);
}

ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t length, unsigned int flags)
{
    if (callIs("copy")) {
        char path[8192];
        pathOfDescriptor(out, path, sizeof path);
        act(path);
        const char *chunk = setting("PLIX_SHIM_CHUNK");
        const size_t most = chunk ? (size_t)atol(chunk) : 0;
        if (matches(path) && most > 0 && length > most)
            length = most;
    }
    return NEXT(ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned int), "copy_file_range")(
        in, inOffset, out, outOffset, length, flags);
}

int flock(int fd, int operation)
{
    if (callIs("flock")) {
        char path[8192];
        pathOfDescriptor(fd, path, sizeof path);
        act(path);
        const int error = failure("flock");
        if (error) {
            errno = error;
            return -1;
        }
    }
    return NEXT(int (*)(int, int), "flock")(fd, operation);
}
