#include "stopbell.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

StopBell::StopBell() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopBell::~StopBell()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopBell::ring() const
{
    // Never read: the counter stays above zero, so the bell stays rung.
    const uint64_t one = 1;
    if (m_fd >= 0)
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
}
