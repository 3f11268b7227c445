#include "runmark.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int IdLength = RunIdLength;

// The first bytes of a file that the system keeps, or none.
QByteArray readSmallFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

// The first hex digits of an identity such as a machine or boot id.
QByteArray shortId(QByteArray id)
{
    id = id.trimmed().toLower();
    id.replace('-', "");
    id.truncate(IdLength);
    return id.size() == IdLength && runmark_detail::isLowerHex(id) ? id : QByteArray();
}

// Field 22 of /proc/<pid>/stat: the start time in ticks since the boot. The
// command's name before it is in parentheses and may hold anything.
std::optional<quint64> startOf(const QByteArray &stat)
{
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // Fields from 3 on follow the name; the start time is the 22nd.
    constexpr int StartField = 22 - 3;
    if (fields.size() <= StartField)
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields.at(StartField).toULongLong(&ok);
    return ok ? std::optional<quint64>(start) : std::nullopt;
}
} // namespace

namespace runmark_detail {
RunMark readCurrentRun()
{
    RunMark run;
    run.pid = ::getpid();
    const QByteArray machine = shortId(readSmallFile("/etc/machine-id"));
    const QByteArray boot = shortId(readSmallFile("/proc/sys/kernel/random/boot_id"));
    struct stat ns {};
    const std::optional<quint64> start = startOf(readSmallFile("/proc/self/stat"));
    if (machine.isEmpty() || boot.isEmpty() || ::stat("/proc/self/ns/pid", &ns) != 0 || !start)
        return run;  // unknown: nothing of ours is ever taken for a dead run's
    run.machine = machine;
    run.boot = boot;
    run.pidNamespace = quint64(ns.st_ino);
    run.startTicks = *start;
    return run;
}

ProcessLook lookAtProcess(qint64 pid)
{
    ProcessLook look;
    // Only "no such process" is certain; permission refused means it is there.
    look.gone = pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    if (!look.gone)
        look.startTicks = processStart(pid);
    return look;
}

std::optional<quint64> processStart(qint64 pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    return startOf(readSmallFile(path.constData()));
}
} // namespace runmark_detail
