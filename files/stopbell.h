#pragma once
// How a thread that waits for another program (a lock that program holds on
// a file) learns that the user gave up the wait. Whether to give up stays
// the asker's own record (a flag under its own lock); the bell only wakes
// the waiter, which then reads that record. A bell once rung stays rung: a
// ring that comes before the wait begins ends it as soon as it begins, so no
// ring is lost, and the waiter sleeps in the kernel meanwhile, on no timer.

#include <QtGlobal>

#include <functional>

class StopBell
{
public:
    StopBell();
    ~StopBell();
    StopBell(const StopBell &) = delete;
    StopBell &operator=(const StopBell &) = delete;

    // By the thread that asks for the stop, once it recorded it.
    void ring() const;

#ifdef Q_OS_WIN
    // An event that is set once the bell rang; null where none could be made.
    void *event() const { return m_event; }
#else
    // Readable once the bell rang; -1 where none could be made.
    int descriptor() const { return m_fd; }
#endif

private:
#ifdef Q_OS_WIN
    void *m_event = nullptr;
#else
    int m_fd = -1;
#endif
};

// A wait for a file that another program holds, as whoever runs it wants it:
// told when it begins and when it ends, and given up once the bell rang and
// `givenUp` says so.
struct HeldFileWait {
    const StopBell *bell = nullptr;
    std::function<bool()> givenUp;
    // In the waiting thread: true when the wait begins, false when it ends.
    std::function<void(bool waiting)> told;
};
