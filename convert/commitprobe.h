#pragma once
// Where a test can hold a run at the steps of its commit, to press Cancel
// exactly there: deciding to commit, flushing the new file to the disk,
// and after it took the output's name. Nothing is called outside tests.

#include <functional>

enum class CommitStep { Deciding, Flushing, Renamed };

// Called at each step, in the thread that commits; empty for none.
void setCommitProbe(std::function<void(CommitStep)> probe);
void commitStep(CommitStep step);
