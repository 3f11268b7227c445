#include "blockbuffer.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

BlockBuffer::BlockBuffer(int blockSize) : m_block(size_t(std::max(blockSize, 1)))
{
}

void BlockBuffer::attach(QIODevice *device)
{
    m_device = device;
    m_blockStart = 0;
    m_blockLength = 0;
    m_devicePos = device ? device->pos() : 0;
    m_deviceEnd = device == nullptr;
    m_deviceSize = device && !device->isSequential() ? device->size() : -1;
    m_failedAt = NoFailure;
    m_pos = 0;
}

void BlockBuffer::fail(qint64 at)
{
    m_failedAt = std::min(m_failedAt, at);
    m_deviceEnd = true;
}

void BlockBuffer::refill()
{
    const qint64 blockEnd = m_blockStart + m_blockLength;
    if (m_pos < m_blockStart || m_pos > blockEnd) {
        // A jump away from the block: start a new one at the position.
        m_blockStart = m_pos;
        m_blockLength = 0;
        m_deviceEnd = m_device == nullptr || m_blockStart >= m_failedAt;
    } else {
        // Keep the unread tail and append behind it.
        const int keep = int(blockEnd - m_pos);
        std::memmove(m_block.data(), m_block.data() + (m_pos - m_blockStart), size_t(keep));
        m_blockStart = m_pos;
        m_blockLength = keep;
    }
    if (m_deviceEnd)
        return;
    const qint64 wanted = m_blockStart + m_blockLength;
    // Short of its size the device still holds bytes: not getting them there
    // is a failure (a bad sector, a card reader pulled out, a file cut short
    // meanwhile), never the end. Qt retries a read interrupted by a signal.
    const bool withinSize = m_deviceSize < 0 || wanted < m_deviceSize;
    if (m_devicePos != wanted) {
        if (!m_device->seek(wanted)) {
            if (withinSize)
                fail(wanted);
            else
                m_deviceEnd = true;
            return;
        }
        m_devicePos = wanted;
    }
    // After a failure, no further than where it was met.
    const int capacity = int(std::min<qint64>(qint64(m_block.size()), m_failedAt - m_blockStart));
    // A read that fails does not tell where in its bytes the device failed:
    // they are asked for again a sector at a time, so that the sectors
    // before a bad one are kept, and the bytes end at the first that fails.
    bool bySector = false;
    while (m_blockLength < capacity) {
        const int toSectorEnd = int(SectorSize - m_devicePos % SectorSize);
        const int want = bySector ? std::min(capacity - m_blockLength, toSectorEnd) : capacity - m_blockLength;
        const qint64 n = m_device->read(reinterpret_cast<char *>(m_block.data()) + m_blockLength, want);
        if (n < 0 && !bySector && want > toSectorEnd) {
            bySector = true;
            if (m_device->seek(m_devicePos))
                continue;
        }
        if (n < 0 || (n == 0 && m_deviceSize >= 0 && m_devicePos < m_deviceSize)) {
            fail(m_devicePos);
            break;
        }
        if (n == 0) {
            m_deviceEnd = true;
            break;
        }
        m_blockLength += int(n);
        m_devicePos += n;
    }
    if (m_blockStart + m_blockLength >= m_failedAt)
        m_deviceEnd = true;
}

const unsigned char *BlockBuffer::peekSlow(int max, int &available)
{
    max = std::clamp(max, 0, int(m_block.size()));
    if (m_pos < m_blockStart || m_pos + max > m_blockStart + m_blockLength)
        refill();
    available = int(std::clamp<qint64>(m_blockStart + m_blockLength - m_pos, 0, max));
    return m_block.data() + (available > 0 ? m_pos - m_blockStart : 0);
}

int BlockBuffer::read(unsigned char *dest, int max)
{
    int n;
    const unsigned char *bytes = peek(max, n);
    if (n > 0)
        std::memcpy(dest, bytes, size_t(n));
    m_pos += n;
    return n;
}
