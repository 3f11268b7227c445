#pragma once
// The positions kept for an AIS target's track. A long recording in busy
// waters gives millions of them, so the fleet keeps a bounded number in
// memory: once the targets hold more than that together, each one's
// positions go to the end of one temporary file, and a track hands them
// back from there, in the order they were kept, when it is read.

#include <QFile>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

constexpr uint8_t AisNavStatusClassB = 255;

struct AISPosition
{
    AISPosition(unsigned char messageId, qint64 time, unsigned short ms);

    uint8_t messageId;
    double lon = 0;                              // degrees
    double lat = 0;                              // degrees
    float cog = 0;                               // radians
    float sog = 0;                               // m/s
    uint8_t navStatus = AisNavStatusClassB;
    qint64 time;                                 // UTC seconds since 1970
    uint16_t ms;
};

class AISTrack;

// The temporary file of a fleet's tracks and the count of positions they
// hold in memory. Not copied; outlives no track that uses it.
class AISPositionSpill
{
public:
    // About 4 MB of positions.
    static constexpr size_t DefaultBound = 1 << 16;

    explicit AISPositionSpill(size_t bound = DefaultBound) : bound(bound) {}
    AISPositionSpill(const AISPositionSpill &) = delete;
    AISPositionSpill &operator=(const AISPositionSpill &) = delete;

    // Positions held in memory by all the tracks together before they go to the file.
    void setBound(size_t positions) { bound = positions; }
    // Positions written to the file so far.
    qint64 spilled() const { return spilledCount; }

private:
    friend class AISTrack;

    // A track took a position; `first` when it held none in memory before.
    void taken(AISTrack *track, bool first);
    bool write(const std::vector<AISPosition> &positions, qint64 &offset);
    bool read(qint64 offset, size_t count, std::vector<AISPosition> &out);

    size_t bound;
    size_t held = 0;
    qint64 spilledCount = 0;
    std::vector<AISTrack *> holding;  // the tracks with positions in memory
    QFile file;                       // a scratch file without a name
    bool broken = false;              // the file failed once: everything stays in memory
    std::vector<unsigned char> bytes;
};

class AISTrack
{
public:
    AISTrack() = default;
    AISTrack(const AISTrack &) = delete;
    AISTrack &operator=(const AISTrack &) = delete;

    // Positions kept from now on count against the spill's bound and may go to its file.
    void setSpill(AISPositionSpill *spill) { store = spill; }

    size_t size() const { return spilledCount + held.size(); }
    bool empty() const { return size() == 0; }
    // A position read back from the file when it went there.
    AISPosition operator[](size_t i) const;
    AISPosition front() const { return (*this)[0]; }
    const AISPosition &back() const { return last; }
    void push_back(const AISPosition &p);
    // True once a position that went to the file could not be read back: a
    // walk over the track then ended early.
    bool failed() const { return readFailed; }

    // Every position in order; those in the file are read in blocks.
    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = AISPosition;
        using difference_type = std::ptrdiff_t;
        using pointer = const AISPosition *;
        using reference = const AISPosition &;

        const_iterator(const AISTrack *track, size_t index);
        reference operator*() const;
        pointer operator->() const { return &**this; }
        const_iterator &operator++();
        bool operator==(const const_iterator &other) const { return index == other.index; }
        bool operator!=(const const_iterator &other) const { return index != other.index; }

    private:
        void load();

        const AISTrack *track;
        size_t index;
        size_t chunk = 0;          // the chunk the buffer was read from
        size_t chunkFirst = 0;     // index of that chunk's first position
        size_t bufferFirst = 0;    // index of the buffer's first position
        std::vector<AISPosition> buffer;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    friend class AISPositionSpill;
    struct Chunk {
        qint64 offset;
        size_t count;
    };

    // Moves the positions held in memory to the spill's file; false, keeping
    // them, when the write failed.
    bool spill();
    bool readBack(size_t chunk, size_t from, size_t count, std::vector<AISPosition> &out) const;

    std::vector<Chunk> chunks;
    size_t spilledCount = 0;
    std::vector<AISPosition> held;     // the positions after those in the file
    AISPosition last{0, 0, 0};
    AISPositionSpill *store = nullptr;
    mutable bool readFailed = false;
};
