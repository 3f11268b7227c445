/*
 * Gathers output in one buffer of ChunkSize plus Slack bytes and writes it out once ChunkSize is
 * reached. Callers append, or they reserve, fill end() and commit.
 */
#include "chunkedoutput.h"

#include <QFileDevice>

#include <cstring>

namespace {
// The largest piece one reserve() is asked for: a whole line or message.
constexpr int Slack = 64 * 1024;
} // namespace

ChunkedOutput::ChunkedOutput(QFileDevice &device) : device(device), buffer(ChunkSize + Slack, Qt::Uninitialized) {}

bool ChunkedOutput::reserve(int bytes)
{
    // Room may run past ChunkSize into the slack. With used at 1,000,000 and bytes at 60,000, both
    // tests hold and nothing is written.
    if (used + bytes <= buffer.size() && used < ChunkSize)
        return true;
    if (!writeOut())
        return false;
    // Grows the buffer for a request larger than it, once the buffer has been emptied.
    if (bytes > buffer.size())
        buffer.resize(bytes);
    return true;
}

bool ChunkedOutput::append(const char *bytes, int size)
{
    while (size > 0) {
        if (!reserve(1))
            return false;
        const int piece = qMin(size, buffer.size() - used);
        std::memcpy(end(), bytes, size_t(piece));
        commit(piece);
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool ChunkedOutput::writeOut()
{
    int done = 0;
    while (done < used) {
        const qint64 n = device.write(buffer.constData() + done, used - done);
        if (n <= 0)
            return false;
        done += int(n);
    }
    used = 0;
    return true;
}

bool ChunkedOutput::flush()
{
    return writeOut() && device.flush();
}
