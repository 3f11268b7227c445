#include "commitprobe.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex probeMutex;
std::function<void(CommitStep)> probe;
// Looked at without the lock: a run that has no probe pays nothing more.
std::atomic<bool> probeSet{false};
} // namespace

void setCommitProbe(std::function<void(CommitStep)> p)
{
    const std::lock_guard<std::mutex> lock(probeMutex);
    probe = std::move(p);
    probeSet = bool(probe);
}

void commitStep(CommitStep step)
{
    if (!probeSet)
        return;
    std::function<void(CommitStep)> p;
    {
        const std::lock_guard<std::mutex> lock(probeMutex);
        p = probe;
    }
    if (p)
        p(step);
}
