#include "blockbuffer.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

#include <vector>

class TestBlockBuffer : public QObject
{
    Q_OBJECT
private slots:
    void readsLikeTheDevice_data();
    void readsLikeTheDevice();
    void endOfDevice();
    void noDevice();
};

namespace {
QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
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

QTEST_GUILESS_MAIN(TestBlockBuffer)
#include "tst_blockbuffer.moc"
