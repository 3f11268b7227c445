#include "runmark.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>

namespace {
// Hex digits of a lock's id.
constexpr int LockIdLength = 16;
const char MarkPrefix[] = ".plix-";
const char LockSuffix[] = ".lock";
constexpr int RandomLength = 8;
// The id of a name that no lock keeps.
const QByteArray NoLock(LockIdLength, '0');
// Enough of the final name to tell what a left-over file was, short enough
// for any name length limit with the mark behind it.
constexpr int NamePartLength = 64;
// The longest name most file systems take, in bytes.
constexpr int LongestName = 255;

bool isAlnum(const QByteArray &s)
{
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool isLowerHex(const QByteArray &s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isLockId(const QByteArray &s)
{
    return s.size() == LockIdLength && isLowerHex(s);
}

QByteArray randomPart()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray part;
    for (int i = 0; i < RandomLength; ++i)
        part += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return part;
}

// The start of `base`, at most `length` bytes, cut where no UTF-8 sequence
// is split.
QByteArray namePart(const QByteArray &base, int length = NamePartLength)
{
    if (base.size() <= length)
        return base;
    int cut = length;
    while (cut > 0 && (uchar(base.at(cut)) & 0xC0) == 0x80)
        --cut;
    return base.left(cut);
}
} // namespace

QByteArray markedName(const QByteArray &base, const QByteArray &lockId)
{
    return '.' + namePart(base) + MarkPrefix + (isLockId(lockId) ? lockId : NoLock) + '-' + randomPart();
}

std::optional<QByteArray> lockIdOf(const QByteArray &name)
{
    const int at = name.lastIndexOf(MarkPrefix);
    // A name part before the mark: the lock files have none.
    if (!name.startsWith('.') || at < 1)
        return std::nullopt;
    const QList<QByteArray> fields = name.mid(at + int(sizeof MarkPrefix) - 1).split('-');
    if (fields.size() != 2 || !isLockId(fields[0]) || fields[1].size() != RandomLength || !isAlnum(fields[1]))
        return std::nullopt;
    return fields[0] == NoLock ? QByteArray() : fields[0];
}

QByteArray lockFileName(const QByteArray &lockId)
{
    return MarkPrefix + lockId + LockSuffix;
}

std::optional<QByteArray> lockIdOfLockFile(const QByteArray &name)
{
    const int idEnd = int(sizeof MarkPrefix) - 1 + LockIdLength;
    if (!name.startsWith(MarkPrefix) || name.size() != idEnd + int(sizeof LockSuffix) - 1 || !name.endsWith(LockSuffix))
        return std::nullopt;
    const QByteArray id = name.mid(int(sizeof MarkPrefix) - 1, LockIdLength);
    return isLockId(id) && id != NoLock ? std::optional<QByteArray>(id) : std::nullopt;
}

QByteArray newLockId()
{
    QByteArray id;
    do {
        id = QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(LockIdLength, '0');
    } while (id == NoLock);
    return id;
}

QByteArray keptName(const QByteArray &base, int attempt)
{
    // Ends with a dot's word: the mark's last field is letters and digits
    // alone.
    const QByteArray suffix = attempt > 0 ? ".earlier-" + QByteArray::number(attempt + 1) : QByteArray(".earlier");
    return namePart(base, LongestName - suffix.size()) + suffix;
}
