#pragma once
// What another program, or the system, does to the files while a run
// commits them: a change made at one step of the commit.

#include "commitobserver.h"

#include <functional>
#include <utility>

// Does `change` to the files once, when the run decides to commit (or
// reaches another step of it): what another program, or the system, does to
// them while the run goes on.
class AtCommit : public CommitObserver
{
public:
    explicit AtCommit(std::function<bool()> change, CommitStep at = CommitStep::Deciding)
        : change(std::move(change)), at(at)
    {
        installCommitObserver(this);
    }
    ~AtCommit() override { installCommitObserver(nullptr); }
    void reached(CommitStep step) override
    {
        if (step == at && !done)
            done = change();
    }
    bool done = false;

private:
    const std::function<bool()> change;
    const CommitStep at;
};
