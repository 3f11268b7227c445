#include "blockbuffer.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

class TestBlockBuffer : public QObject
{
    Q_OBJECT
private slots:
    void readsLikeTheDevice_data();
    void readsLikeTheDevice();
    void endOfDevice();
    void noDevice();
    void failingDevice_data();
    void failingDevice();
    void badSector_data();
    void badSector();
    void worseAfterAJumpBack();
};

namespace {
// A device over bytes whose reads fail from a position on (a card reader
// pulled out), or end there short of its size (a file cut short
// meanwhile), or fail once there; or whose reads fail wherever they reach
// into one region (a bad sector asked for in large requests); it counts
// its reads.
class FailingDevice : public QIODevice
{
public:
    enum class Fault { Error, ShortEnd, ErrorOnce, SeekError, Region };
    FailingDevice(const QByteArray &data, qint64 at, Fault fault, qint64 regionLength = 0)
        : data(data), at(at), regionEnd(at + regionLength), fault(fault)
    {
    }
    // The device grows worse: from now on its reads fail from `newAt` on.
    void failFrom(qint64 newAt) { at = newAt; }
    qint64 size() const override { return data.size(); }
    bool seek(qint64 pos) override
    {
        if (fault == Fault::SeekError && pos >= at)
            return false;
        return QIODevice::seek(pos);
    }
    int reads = 0;
    int readsFromFault = 0;  // reads asked at the fault or beyond

protected:
    qint64 readData(char *out, qint64 max) override
    {
        ++reads;
        const qint64 p = pos();
        if (fault == Fault::Region) {
            if (p < regionEnd && p + max > at)
                return -1;
            const qint64 n = std::max<qint64>(0, std::min<qint64>(max, data.size() - p));
            std::memcpy(out, data.constData() + p, size_t(n));
            return n;
        }
        if (p >= at)
            ++readsFromFault;
        if (p >= at && fault != Fault::SeekError) {
            if (fault == Fault::ShortEnd)
                return 0;
            if (fault == Fault::Error || !failedOnce) {
                failedOnce = true;
                return -1;
            }
        }
        // Up to the fault in one read, as a device reads up to a bad sector.
        const qint64 end = p < at ? std::min<qint64>(at, data.size()) : data.size();
        const qint64 n = std::max<qint64>(0, std::min(max, end - p));
        std::memcpy(out, data.constData() + p, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data;
    qint64 at;
    qint64 regionEnd;
    Fault fault;
    bool failedOnce = false;
};

QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

// Everything `block` gives from `from` on, taken `chunk` bytes a read.
QByteArray readAllFrom(BlockBuffer &block, qint64 from, int chunk)
{
    block.seek(from);
    std::vector<unsigned char> out(static_cast<size_t>(chunk));
    QByteArray got;
    for (int n; (n = block.read(out.data(), chunk)) > 0;)
        got.append(reinterpret_cast<const char *>(out.data()), n);
    return got;
}
} // namespace

void TestBlockBuffer::readsLikeTheDevice_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("dataSize");
    QTest::newRow("tiny blocks") << 16 << 5000;
    QTest::newRow("one record per block") << 270 << 20000;
    QTest::newRow("odd block") << 1021 << 100000;
    QTest::newRow("block larger than data") << 4096 << 3000;
    QTest::newRow("default block") << BlockBuffer::DefaultBlockSize << 700000;
}

void TestBlockBuffer::readsLikeTheDevice()
{
    // Random reads, looks and steps back and forth give the same bytes and
    // positions as the device itself would.
    QFETCH(int, blockSize);
    QFETCH(int, dataSize);
    QByteArray data = pattern(dataSize);
    QBuffer device(&data);
    QVERIFY(device.open(QIODevice::ReadOnly));
    BlockBuffer block(blockSize);
    block.attach(&device);

    QRandomGenerator rng(42);
    std::vector<unsigned char> out(size_t(blockSize) + 1);
    qint64 pos = 0;
    for (int i = 0; i < 20000; ++i) {
        const int choice = int(rng.bounded(10));
        if (choice == 0) {
            pos = rng.bounded(dataSize + 300);   // anywhere, also past the end
            block.seek(pos);
        } else if (choice == 1) {
            pos = qMax<qint64>(0, pos - rng.bounded(300)); // a step back
            block.seek(pos);
        }
        const int want = int(rng.bounded(qMin(blockSize, 300) + 1));
        const int expected = int(qBound<qint64>(0, dataSize - pos, want));
        if (choice == 2) {
            // Looking does not move the position.
            int available = -1;
            const unsigned char *bytes = block.peek(want, available);
            QCOMPARE(available, expected);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes), available), data.mid(int(pos), expected));
            QCOMPARE(block.pos(), pos);
        }
        const int got = block.read(out.data(), want);
        QCOMPARE(got, expected);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), got), data.mid(int(pos), expected));
        pos += got;
        QCOMPARE(block.pos(), pos);
    }
}

void TestBlockBuffer::endOfDevice()
{
    QByteArray data = pattern(1000);
    QBuffer device(&data);
    QVERIFY(device.open(QIODevice::ReadOnly));
    BlockBuffer block(64);
    block.attach(&device);
    unsigned char out[270];
    block.seek(990);
    QCOMPARE(block.read(out, 270), 10);
    QCOMPARE(block.pos(), qint64(1000));
    QCOMPARE(block.read(out, 270), 0);
    block.seek(5000);
    QCOMPARE(block.read(out, 270), 0);
    QCOMPARE(block.pos(), qint64(5000));
    // The end of the device and beyond it are no failure.
    QVERIFY(!block.failed());
    // More than a block at once is cut to the block size.
    block.seek(0);
    QCOMPARE(block.read(out, 100), 64);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 64), data.left(64));
}

void TestBlockBuffer::noDevice()
{
    BlockBuffer block(64);
    block.attach(nullptr);
    unsigned char out[16];
    QCOMPARE(block.read(out, 16), 0);
    QCOMPARE(block.pos(), qint64(0));
}

void TestBlockBuffer::failingDevice_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("read error") << int(FailingDevice::Fault::Error);
    QTest::newRow("ends short of its size") << int(FailingDevice::Fault::ShortEnd);
    // Once failed, the device is not read there again: the bytes end there.
    QTest::newRow("a read error that would pass") << int(FailingDevice::Fault::ErrorOnce);
    QTest::newRow("seek error") << int(FailingDevice::Fault::SeekError);
}

void TestBlockBuffer::failingDevice()
{
    // A failure is never the end of the data: the bytes before it are read,
    // the buffer tells of it, and nothing at or after it is read again; what
    // lies before it is read again after a jump back.
    QFETCH(int, fault);
    const bool seekError = FailingDevice::Fault(fault) == FailingDevice::Fault::SeekError;
    const QByteArray data = pattern(1000);
    const qint64 at = 300;
    FailingDevice device(data, at, FailingDevice::Fault(fault));
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    BlockBuffer block(64);
    block.attach(&device);
    unsigned char out[64];
    // Where the bytes end: at the failed read, or at the jump that failed.
    const qint64 end = seekError ? 500 : at;
    if (seekError) {
        block.seek(end);
        QCOMPARE(block.read(out, 64), 0);
        QVERIFY(block.failed());
        block.seek(0);
    }
    const auto readToTheEnd = [&] {
        QByteArray got;
        for (int n; (n = block.read(out, 50)) > 0;)
            got.append(reinterpret_cast<const char *>(out), n);
        return got;
    };
    QByteArray got = readToTheEnd();
    QVERIFY(block.failed());
    if (!seekError)
        QCOMPARE(got, data.left(int(at)));
    const int faultReads = device.readsFromFault;
    block.seek(end + 100);
    QCOMPARE(block.read(out, 50), 0);
    block.seek(0);
    QCOMPARE(readToTheEnd(), data.left(int(end)));
    if (!seekError) {
        // A jump near the end reads up to it; the device is never asked
        // for the bytes at the failure again.
        block.seek(end - 10);
        QCOMPARE(readToTheEnd(), data.mid(int(end) - 10, 10));
        QCOMPARE(device.readsFromFault, faultReads);
    }
    QVERIFY(block.failed());

    // A new start forgets it.
    QByteArray whole = data;
    QBuffer fine(&whole);
    QVERIFY(fine.open(QIODevice::ReadOnly));
    block.attach(&fine);
    QVERIFY(!block.failed());
    QCOMPARE(block.read(out, 50), 50);
}

void TestBlockBuffer::badSector_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("at");
    // A read of a whole block that reaches into the bad sector fails: the
    // bytes end no more than a sector before it.
    QTest::newRow("inside the first block") << 256 * 1024 << 100000;
    QTest::newRow("on a sector's start") << 256 * 1024 << 102400;
    QTest::newRow("in a later block") << 64 * 1024 << 300000;
    QTest::newRow("in the first sector") << 256 * 1024 << 100;
    QTest::newRow("small blocks") << 1000 << 5120;
    QTest::newRow("blocks of a sector") << 512 << 20000;
}

void TestBlockBuffer::badSector()
{
    // A bad sector of a memory card fails by its place, however it is asked
    // for: the sectors before it are all kept.
    QFETCH(int, blockSize);
    QFETCH(int, at);
    const QByteArray data = pattern(700000);
    FailingDevice device(data, at, FailingDevice::Fault::Region, 4096);
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    BlockBuffer block(blockSize);
    block.attach(&device);
    const auto readFrom = [&block](qint64 from) { return readAllFrom(block, from, 270); };
    const QByteArray got = readFrom(0);
    QVERIFY(block.failed());
    QVERIFY2(got.size() <= at && got.size() >= at - at % BlockBuffer::SectorSize, qPrintable(QString::number(got.size())));
    QCOMPARE(got, data.left(got.size()));
    // Beyond the bad sector nothing is read, also where the device could.
    QCOMPARE(readFrom(at + 10000), QByteArray());
    // Before it, everything is read again after a jump back.
    QCOMPARE(readFrom(0), got);
}

void TestBlockBuffer::worseAfterAJumpBack()
{
    // The first pass fails at F; after a jump back, the device fails at an
    // earlier p: the bytes end at p, and stay ended there.
    const QByteArray data = pattern(1000);
    FailingDevice device(data, 600, FailingDevice::Fault::Error);
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    BlockBuffer block(64);
    block.attach(&device);
    const auto readFrom = [&block](qint64 from) { return readAllFrom(block, from, 50); };
    QCOMPARE(readFrom(0), data.left(600));
    device.failFrom(300);
    QCOMPARE(readFrom(0), data.left(300));
    device.failFrom(1000);
    QCOMPARE(readFrom(0), data.left(300));
    QCOMPARE(readFrom(280), data.mid(280, 20));
}

QTEST_GUILESS_MAIN(TestBlockBuffer)
#include "tst_blockbuffer.moc"
