#pragma once
// Where a test watches an output's commit, to act exactly at one of its
// steps: the run deciding to commit, the new file being flushed to the
// disk, the bytes about to be written into the existing file (its lock
// held), and the file having taken the output's name. The program installs
// no observer; each step then costs one look at a pointer.

enum class CommitStep { Deciding, Flushing, WritingInPlace, Renamed };

class CommitObserver
{
public:
    virtual ~CommitObserver() = default;
    // Called in the thread that commits.
    virtual void reached(CommitStep step) = 0;
};

// Installs `observer` (null: none) for every commit from now on.
void installCommitObserver(CommitObserver *observer);
// Tells the installed observer, if any, that a commit reached `step`.
void commitReached(CommitStep step);
