#pragma once
// Reads a device through a block of memory of its own, with a logical
// position that moves exactly as plain reads and seeks would move the
// device's: stepping back over bytes still in the block costs nothing, and
// sequential reading costs one device read per block.
//
// A read that fails is never taken for the end of the data: only a device
// that has nothing more at or beyond the size it had when attached ends
// there. A failure ends the bytes at the point it was met, until the next
// attach: the device is never read there or beyond again, while what lies
// before it can still be read after a jump back. Where a read of several
// sectors fails, the point is the first sector that cannot be read, as a
// bad sector of a memory card fails by its place, however it is asked for.

#include <QtGlobal>

#include <cstdint>
#include <limits>
#include <vector>

class QIODevice;

class BlockBuffer
{
public:
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing: short inputs cross block edges, and a block costs little to
    // allocate under the address sanitizer.
    static constexpr int DefaultBlockSize = 1024;
#else
    static constexpr int DefaultBlockSize = 256 * 1024;
#endif

    // The unit in which a device that failed is asked again.
    static constexpr int SectorSize = 512;

    explicit BlockBuffer(int blockSize = DefaultBlockSize);

    // Starts reading `device` (or nothing, when null) at position 0.
    void attach(QIODevice *device);
    // A read or seek of the device failed, or the device ended before its
    // size: the bytes end where that was met.
    bool failed() const { return m_failedAt != NoFailure; }

    qint64 pos() const { return m_pos; }
    // Any position from 0 on; the device is touched only by the next read.
    void seek(qint64 pos) { m_pos = pos > 0 ? pos : 0; }
    // Copies up to `max` bytes (at most the block size) from the position on
    // and moves the position past them; fewer at the end of the device.
    int read(unsigned char *dest, int max);
    // The up to `max` bytes (at most the block size) from the position on,
    // in place and valid until the next read or peek; `available`
    // tells how many there are, fewer only at the end of the device. The
    // position stays.
    const unsigned char *peek(int max, int &available)
    {
        if (m_pos < m_blockStart || max < 0 || max > m_blockStart + m_blockLength - m_pos)
            return peekSlow(max, available);
        available = max;
        return m_block.data() + (m_pos - m_blockStart);
    }

private:
    void refill();
    // The bytes end at `at` for good.
    void fail(qint64 at);
    const unsigned char *peekSlow(int max, int &available);

    QIODevice *m_device = nullptr;
    std::vector<unsigned char> m_block;
    qint64 m_blockStart = 0;   // device position of m_block[0]
    int m_blockLength = 0;     // bytes of m_block that hold data
    qint64 m_devicePos = 0;    // where the device is positioned
    bool m_deviceEnd = true;   // the device had nothing behind the block (none attached yet)
    qint64 m_deviceSize = -1;  // when attached; -1 for a sequential device
    static constexpr qint64 NoFailure = std::numeric_limits<qint64>::max();
    qint64 m_failedAt = NoFailure;  // where the bytes end after a failure
    qint64 m_pos = 0;
};
