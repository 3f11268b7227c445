#pragma once
// Makes writes past a file size fail (EFBIG) for the scope's lifetime: the
// way to test a full disk when tests run as root.

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ok = getrlimit(RLIMIT_FSIZE, &previous) == 0;
        if (ok) {
            rlimit limit = previous;
            limit.rlim_cur = bytes;
            ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (ok)
            setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return ok; }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
    bool ok = false;
};
