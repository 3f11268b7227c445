/*
 * Keeps one process-wide atomic observer pointer that each commit step reads and tells when set.
 */
#include "commitobserver.h"

#include <atomic>

namespace {
std::atomic<CommitObserver *> installed{nullptr};
} // namespace

void installCommitObserver(CommitObserver *observer)
{
    installed = observer;
}

void commitReached(CommitStep step)
{
    if (CommitObserver *observer = installed.load())
        observer->reached(step);
}
