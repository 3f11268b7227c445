// Windows: a run's mark here never names a dead run.
#include "deadruns.h"

void removeDeadRunsLeftovers(const Folder &) {}
