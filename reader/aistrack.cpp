/*
 * Keeps each track's positions in memory until the tracks sharing one AISPositionSpill hold more
 * than its bound together, then appends each holding track's positions to one scratch file as a
 * chunk (offset, count). push_back reports every position to taken(), which decides when to spill;
 * write() and read() serialise the fields in eachField's order. Indexing and iteration map an
 * index onto the chunks in order, then onto the memory tail. A failed write keeps everything in
 * memory from then on; a failed read sets failed() and ends an iteration.
 */
#include "aistrack.h"

#include "unnamedfile.h"

#include <algorithm>
#include <cstring>

namespace {

// A position in the file: its fields one after the other, in this process's
// byte order (the file lives as long as the conversion).
constexpr size_t StoredSize = sizeof(uint8_t) + 2 * sizeof(double) + 2 * sizeof(float) + sizeof(uint8_t)
                              + sizeof(qint64) + sizeof(uint16_t);
// Positions read back at a time.
constexpr size_t ReadBlock = 4096;

template <typename T> unsigned char *put(unsigned char *to, const T &v)
{
    std::memcpy(to, &v, sizeof v);
    return to + sizeof v;
}

template <typename T> const unsigned char *get(const unsigned char *from, T &v)
{
    std::memcpy(&v, from, sizeof v);
    return from + sizeof v;
}

// The stored fields in their order in the file.
template <typename Position, typename Step> void eachField(Position &p, Step step)
{
    step(p.messageId);
    step(p.lon);
    step(p.lat);
    step(p.cog);
    step(p.sog);
    step(p.navStatus);
    step(p.time);
    step(p.ms);
}

} // namespace

AISPosition::AISPosition(unsigned char messageId, qint64 time, unsigned short ms)
    : messageId(messageId), time(time), ms(ms)
{
}

// --- AISPositionSpill -----------------------------------------------------------

void AISPositionSpill::taken(AISTrack *track, bool first)
{
    if (first)
        holding.push_back(track);
    // held counts positions taken since the last spill: with bound 3, the fourth push spills every
    // holding track.
    if (++held <= bound || broken)
        return;
    // A track is in holding once, added when its first position after a spill arrives.
    for (AISTrack *t : holding) {
        if (!t->spill()) {
            // What could not go to the file stays in memory, and so does
            // everything from now on: nothing is lost.
            broken = true;
            return;
        }
    }
    holding.clear();
    held = 0;
}

bool AISPositionSpill::write(const std::vector<AISPosition> &positions, qint64 &offset)
{
    if (!file.isOpen() && !openScratchFile(file))
        return false;
    // With the usual type sizes StoredSize is 1 + 16 + 8 + 1 + 8 + 2 = 36 bytes per position.
    bytes.resize(positions.size() * StoredSize);
    unsigned char *to = bytes.data();
    for (const AISPosition &p : positions)
        eachField(p, [&to](const auto &field) { to = put(to, field); });
    // Chunks go at the end of the file; the track keeps this offset to find them again.
    offset = file.size();
    const qint64 length = qint64(bytes.size());
    if (!file.seek(offset) || file.write(reinterpret_cast<const char *>(bytes.data()), length) != length
        || !file.flush())
        return false;
    // Counted only after the write and flush both succeed.
    spilledCount += qint64(positions.size());
    return true;
}

bool AISPositionSpill::read(qint64 offset, size_t count, std::vector<AISPosition> &out)
{
    out.clear();
    bytes.resize(count * StoredSize);
    const qint64 length = qint64(bytes.size());
    // A short read counts as a failure, so no partly filled position is returned.
    if (!file.isOpen() || !file.seek(offset)
        || file.read(reinterpret_cast<char *>(bytes.data()), length) != length)
        return false;
    const unsigned char *from = bytes.data();
    for (size_t i = 0; i < count; ++i) {
        // Placeholder values; eachField overwrites every stored field.
        AISPosition p(0, 0, 0);
        eachField(p, [&from](auto &field) { from = get(from, field); });
        out.push_back(p);
    }
    return true;
}

// --- AISTrack -------------------------------------------------------------------

void AISTrack::push_back(const AISPosition &p)
{
    // Lets the spill add this track to holding only once per spill.
    const bool first = held.empty();
    held.push_back(p);
    // Kept apart so back() never needs the file.
    last = p;
    if (store)
        store->taken(this, first);
}

bool AISTrack::spill()
{
    if (held.empty())
        return true;
    qint64 offset = 0;
    if (!store->write(held, offset))
        return false;
    // Chunks are appended in order, so counting through them maps an index to its chunk.
    chunks.push_back({offset, held.size()});
    spilledCount += held.size();
    // The memory goes back too, not only the positions.
    std::vector<AISPosition>().swap(held);
    return true;
}

bool AISTrack::readBack(size_t chunk, size_t from, size_t count, std::vector<AISPosition> &out) const
{
    // For example, from 2 starts 72 bytes into the chunk.
    const qint64 offset = chunks[chunk].offset + qint64(from * StoredSize);
    if (store && store->read(offset, count, out))
        return true;
    // Mutable, so a const read can still record the failure.
    readFailed = true;
    return false;
}

AISPosition AISTrack::operator[](size_t i) const
{
    if (i >= spilledCount)
        return held[i - spilledCount];
    size_t first = 0;
    size_t chunk = 0;
    // Chunk counts 5 and 3 with i 6 give chunk 1, position 1 within it.
    while (i >= first + chunks[chunk].count)
        first += chunks[chunk++].count;
    std::vector<AISPosition> one;
    if (!readBack(chunk, i - first, 1, one))
        return AISPosition(0, 0, 0);
    return one.front();
}

AISTrack::const_iterator::const_iterator(const AISTrack *track, size_t index) : track(track), index(index)
{
    // An end iterator, or one in the memory tail, reads nothing.
    if (index < track->spilledCount)
        load();
}

void AISTrack::const_iterator::load()
{
    while (index >= chunkFirst + track->chunks[chunk].count)
        chunkFirst += track->chunks[chunk++].count;
    const size_t from = index - chunkFirst;
    // A block never crosses into the next chunk; chunk and chunkFirst only move forward.
    const size_t count = std::min(ReadBlock, track->chunks[chunk].count - from);
    bufferFirst = index;
    if (!track->readBack(chunk, from, count, buffer))
        index = track->size();  // the walk ends here; failed() tells why
}

AISTrack::const_iterator::reference AISTrack::const_iterator::operator*() const
{
    if (index < track->spilledCount)
        return buffer[index - bufferFirst];
    return track->held[index - track->spilledCount];
}

AISTrack::const_iterator &AISTrack::const_iterator::operator++()
{
    ++index;
    // Reloads on passing the buffer's end: with bufferFirst 0 and 4096 buffered, at index 4096.
    if (index < track->spilledCount && index - bufferFirst >= buffer.size())
        load();
    return *this;
}
