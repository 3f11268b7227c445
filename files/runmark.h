#pragma once
// The mark of a run in the names it gives unfinished files. A run that is
// killed outright (SIGKILL, a power cut) or that ends where nothing can be
// removed for it leaves its hidden files behind; the mark says which run
// made them, so that a later run can tell a dead run's leftovers from a
// live one's and from a user's own files.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

struct RunMark {
    QByteArray machine;  // 8 hex digits of the machine's identity
    QByteArray boot;     // 8 hex digits of the boot's identity
    quint64 pidNamespace = 0;
    qint64 pid = 0;
    quint64 startTicks = 0;  // when the process started, in clock ticks since the boot

    // Where the system does not tell (no /proc), a mark is unknown: its
    // files are never taken for a dead run's.
    bool known() const { return !machine.isEmpty() && !boot.isEmpty(); }
    bool operator==(const RunMark &o) const
    {
        return machine == o.machine && boot == o.boot && pidNamespace == o.pidNamespace && pid == o.pid
               && startTicks == o.startTicks;
    }
};

// This process's mark, read once.
const RunMark &currentRun();

// A new hidden name for an unfinished file made from `base` (a file name;
// shortened, so that any name length limit takes it), with this run's mark.
QByteArray markedName(const QByteArray &base);
// The mark in a name that markedName made, none in any other name.
std::optional<RunMark> markOf(const QByteArray &name);
// The name with another run's mark: for tests that play a dead run.
QByteArray markedName(const QByteArray &base, const RunMark &mark);

// Whether the run that `mark` names is over for certain: a run of an
// earlier boot of this machine, or one whose process is gone (or whose
// number another process now has). A run of another machine (a shared
// folder), of another process namespace or of unknown origin is never
// taken for dead.
bool isDeadRun(const RunMark &mark);

// Where the system keeps its identities: /proc and /etc normally; a test
// that plays a machine without them points these elsewhere.
namespace runmark_detail {
// The process's identity as the system tells it (not cached).
RunMark readCurrentRun();
// The start ticks of process `pid` in this namespace, none when it is gone.
std::optional<quint64> processStart(qint64 pid);
} // namespace runmark_detail
