#include "runmark.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
const char MarkPrefix[] = ".plix-";
constexpr int RandomLength = 8;
constexpr int IdLength = RunIdLength;
// Enough of the final name to tell what a left-over file was, short enough
// for any name length limit with the mark behind it.
constexpr int NamePartLength = 64;

bool isAlnum(const QByteArray &s)
{
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

QByteArray randomPart()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray part;
    for (int i = 0; i < RandomLength; ++i)
        part += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return part;
}

// The start of `base`, cut where no UTF-8 sequence is split.
QByteArray namePart(const QByteArray &base)
{
    if (base.size() <= NamePartLength)
        return base;
    int cut = NamePartLength;
    while (cut > 0 && (uchar(base.at(cut)) & 0xC0) == 0x80)
        --cut;
    return base.left(cut);
}
} // namespace

bool runmark_detail::isLowerHex(const QByteArray &s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

const RunMark &currentRun()
{
    static RunMark run = runmark_detail::readCurrentRun();
    // Read again in a process forked from the one that read it: a child's
    // files are its own run's. With its parent's mark they would be taken
    // for a dead run's once the parent ended, while the child still writes
    // them, and a child killed outright would leave them to a live run.
    static std::atomic<qint64> readIn{QCoreApplication::applicationPid()};
    static std::mutex rereading;
    const qint64 self = QCoreApplication::applicationPid();
    if (readIn.load(std::memory_order_acquire) != self) {
        const std::lock_guard<std::mutex> lock(rereading);
        if (readIn.load(std::memory_order_relaxed) != self) {
            run = runmark_detail::readCurrentRun();
            readIn.store(self, std::memory_order_release);
        }
    }
    return run;
}

QByteArray markedName(const QByteArray &base, const RunMark &mark)
{
    const QByteArray machine = mark.known() ? mark.machine : QByteArray(IdLength, '0');
    const QByteArray boot = mark.known() ? mark.boot : QByteArray(IdLength, '0');
    return '.' + namePart(base) + MarkPrefix + machine + boot + '-' + QByteArray::number(mark.pidNamespace, 16) + '-'
           + QByteArray::number(mark.pid) + '-' + QByteArray::number(mark.startTicks) + '-' + randomPart();
}

QByteArray markedName(const QByteArray &base)
{
    return markedName(base, currentRun());
}

std::optional<RunMark> markOf(const QByteArray &name)
{
    if (!name.startsWith('.'))
        return std::nullopt;
    const int at = name.lastIndexOf(MarkPrefix);
    if (at < 0)
        return std::nullopt;
    const QList<QByteArray> fields = name.mid(at + int(sizeof MarkPrefix) - 1).split('-');
    if (fields.size() != 5 || fields[0].size() != 2 * IdLength || !runmark_detail::isLowerHex(fields[0])
        || fields[4].size() != RandomLength || !isAlnum(fields[4]))
        return std::nullopt;
    RunMark mark;
    bool ok[3] = {};
    mark.pidNamespace = fields[1].toULongLong(&ok[0], 16);
    mark.pid = fields[2].toLongLong(&ok[1]);
    mark.startTicks = fields[3].toULongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || mark.pid <= 0)
        return std::nullopt;
    const QByteArray machine = fields[0].left(IdLength);
    const QByteArray boot = fields[0].mid(IdLength);
    // All zeros: a run that did not know where it ran.
    if (machine != QByteArray(IdLength, '0') || boot != QByteArray(IdLength, '0')) {
        mark.machine = machine;
        mark.boot = boot;
    }
    return mark;
}

bool isDeadRun(const RunMark &mark)
{
    const RunMark &self = currentRun();
    if (!mark.known() || !self.known() || mark.machine != self.machine)
        return false;
    if (mark.boot != self.boot)
        return true;  // every process of an earlier boot is gone
    if (mark.pidNamespace != self.pidNamespace)
        return false;  // its process numbers are not ours to look up
    if (mark.pid == self.pid)
        return mark.startTicks != self.startTicks;
    // Gone only for certain: a process whose start cannot be read (hidden
    // from this user, no descriptor left to read it) may still be writing.
    const runmark_detail::ProcessLook look = runmark_detail::lookAtProcess(mark.pid);
    return look.gone || (look.startTicks && *look.startTicks != mark.startTicks);
}
