/* Preloaded into a program under test (LD_PRELOAD): one region of one file
 * cannot be read, as a bad sector of a memory card cannot: every read that
 * reaches into it fails with EIO, however often and from wherever it is
 * asked, while every other byte of the file still reads.
 *
 *   PLIX_BAD_FILE    the file (any path to it: it is told by its identity)
 *   PLIX_BAD_AT      the region's first byte
 *   PLIX_BAD_LENGTH  its length in bytes (default 4096)
 *   PLIX_BAD_WHOLE   "1": a read that reaches into the region fails whole,
 *                    as a device read in large requests does; otherwise it
 *                    returns the bytes before the region, as the system's
 *                    page cache does, and only a read that starts in the
 *                    region fails
 *   PLIX_BAD_GOOD_READS  the reads that reach into the region and still pass
 *                    before it fails (default 0): a weak sector that gives
 *                    out as it is read again
 *
 * Built without the sanitizers: it is loaded into their runtime's programs
 * and into plain ones alike. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*ReadFn)(int, void *, size_t);
typedef ssize_t (*PreadFn)(int, void *, size_t, off_t);

static const char *setting(const char *name)
{
    const char *value = getenv(name);
    return value && *value ? value : NULL;
}

/* The region that fails in the file that `fd` reads, in `from`, `to`; 0 when
 * `fd` reads another file or nothing is set. */
static int badRegion(int fd, long long *from, long long *to)
{
    const char *file = setting("PLIX_BAD_FILE");
    const char *at = setting("PLIX_BAD_AT");
    if (!file || !at)
        return 0;
    struct stat opened;
    struct stat named;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || stat(file, &named) != 0
        || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return 0;
    const char *length = setting("PLIX_BAD_LENGTH");
    *from = atoll(at);
    *to = *from + (length ? atoll(length) : 4096);
    return 1;
}

/* How many of `count` bytes from `offset` a read gives before the region, or
 * -1 when it fails; `count` itself when it does not reach the region. */
static long long readable(int fd, long long offset, size_t count)
{
    long long from;
    long long to;
    if (count == 0 || !badRegion(fd, &from, &to))
        return (long long)count;
    const long long end = offset + (long long)count;
    if (end <= from || offset >= to)
        return (long long)count;
    static long reads;
    const char *good = setting("PLIX_BAD_GOOD_READS");
    if (good && __atomic_add_fetch(&reads, 1, __ATOMIC_SEQ_CST) <= atol(good))
        return (long long)count;
    const char *whole = setting("PLIX_BAD_WHOLE");
    if (offset >= from || (whole && strcmp(whole, "1") == 0))
        return -1;
    return from - offset;
}

static ReadFn realRead(void)
{
    static ReadFn fn;
    if (!fn)
        fn = (ReadFn)dlsym(RTLD_NEXT, "read");
    return fn;
}

static PreadFn realPread(const char *name)
{
    return (PreadFn)dlsym(RTLD_NEXT, name);
}

ssize_t read(int fd, void *buffer, size_t count)
{
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    if (offset >= 0) {
        const long long n = readable(fd, offset, count);
        if (n < 0) {
            errno = EIO;
            return -1;
        }
        count = (size_t)n;
    }
    return realRead()(fd, buffer, count);
}

ssize_t __read_chk(int fd, void *buffer, size_t count, size_t size)
{
    (void)size;
    return read(fd, buffer, count);
}

static ssize_t preadVia(const char *name, int fd, void *buffer, size_t count, off_t offset)
{
    const long long n = readable(fd, offset, count);
    if (n < 0) {
        errno = EIO;
        return -1;
    }
    return realPread(name)(fd, buffer, (size_t)n, offset);
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    return preadVia("pread", fd, buffer, count, offset);
}

ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    return preadVia("pread64", fd, buffer, count, offset);
}
