#pragma once
// The mark of a run in the names it gives unfinished files. A run that is
// killed outright (SIGKILL, a power cut) or that ends where nothing can be
// removed for it leaves its hidden files behind; the mark says which run
// made them, so that a later run can tell a dead run's leftovers from a
// live one's and from a user's own files.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Hex digits kept of the machine's and of the boot's identity.
constexpr int RunIdLength = 8;

struct RunMark {
    QByteArray machine;  // RunIdLength hex digits of the machine's identity
    QByteArray boot;     // RunIdLength hex digits of the boot's identity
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
// What the system tells of process `pid` in this namespace: gone for
// certain, or there, with its start ticks where they can be read (another
// user's process may be hidden from /proc).
struct ProcessLook {
    bool gone = false;
    std::optional<quint64> startTicks;
};
ProcessLook lookAtProcess(qint64 pid);
// Whether `s` is made of lower-case hex digits only.
bool isLowerHex(const QByteArray &s);
// The start ticks of process `pid`, none where they cannot be read.
std::optional<quint64> processStart(qint64 pid);
} // namespace runmark_detail
