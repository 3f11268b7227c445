#pragma once
// What dead runs of this program left: the marked names (runmark.h) of runs
// that were killed outright or lost their power before they could remove
// them.

#include "folder.h"

// Removes from `folder` what dead runs of this program left there: the
// names marked with a lock whose lock file is still there and free (and
// was not given up by its run: runlock.h), the
// user's own (in a shared folder with the sticky bit, also for root), and
// then that lock file. Once for a folder held open: the copies and outputs
// of one run that go there look once.
void removeDeadRunsLeftovers(const Folder &folder);
