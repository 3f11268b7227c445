/*
 * Owns one file descriptor and closes it on destruction or when reset to another. Ownership can
 * move but never be copied, release hands the descriptor back without closing it, and -1 stands
 * for none.
 */
#pragma once
// A file descriptor owned by one object and closed with it.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include <utility>

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // After release this object holds -1, so its destructor closes nothing.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
#ifdef Q_OS_WIN
            ::_close(m_fd);
#else
            ::close(m_fd);
#endif
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
