#pragma once
// Output gathered in a large buffer and written in chunks, each write
// checked, so that millions of short lines cost a few system calls and a
// full disk is noticed at the chunk it hits.

#include <QByteArray>

#include <cstddef>

class QFileDevice;

class ChunkedOutput
{
public:
    // Writes into `device`, which is open for writing and outlives this.
    explicit ChunkedOutput(QFileDevice &device);

    // Room for `bytes` more at the end of the buffer; false when writing out
    // what the buffer held failed. Follow with append or commit.
    bool reserve(int bytes);
    // The end of the buffer, valid after reserve() for that many bytes.
    char *end() { return buffer.data() + used; }
    // `bytes` written at end() belong to the output now.
    void commit(int bytes) { used += bytes; }
    bool append(const char *bytes, int size);
    bool append(const QByteArray &bytes) { return append(bytes.constData(), bytes.size()); }
    // Writes out what is buffered and flushes the device.
    bool flush();

    // A chunk is written out once the buffer holds this much.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing: short outputs are written out in several chunks.
    static constexpr int ChunkSize = 4 * 1024;
#else
    static constexpr int ChunkSize = 1 << 20;
#endif

private:
    bool writeOut();

    QFileDevice &device;
    QByteArray buffer;
    int used = 0;
};
