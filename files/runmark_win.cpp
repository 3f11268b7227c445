// Windows: the run's mark knows only the process; its files are never taken
// for a dead run's.
#include "runmark.h"

#include <windows.h>

namespace runmark_detail {
RunMark readCurrentRun()
{
    RunMark run;
    run.pid = qint64(GetCurrentProcessId());
    return run;
}

ProcessLook lookAtProcess(qint64)
{
    return ProcessLook();
}

std::optional<quint64> processStart(qint64)
{
    return std::nullopt;
}
} // namespace runmark_detail
