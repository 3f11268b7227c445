#pragma once
// Whole percent for the progress bar of a conversion: 1 at the start, then
// an equal share of 99 for each input file (of 90 when AIS tracks are wanted:
// the last 9 are shared by the AIS vessels), filled in proportion to the part
// of the file read. A value is handed out only when it differs from the one
// handed out last, so the bar's queue never fills with repeats.

#include <optional>

constexpr int ProgressFirst = 1;
constexpr float ProgressFilesShare = 99.0f;
constexpr float ProgressFilesShareWithAis = 90.0f;
constexpr float ProgressAisShare = 9.0f;

class ProgressTracker
{
public:
    // A run over `fileCount` files: the first value, none without files.
    std::optional<int> start(int fileCount, bool aisTracks);
    // `fraction` (0..1) of the current file is read.
    std::optional<int> inFile(double fraction);
    // The current file is done, read or skipped.
    std::optional<int> fileDone();
    // The tracks of one of `vesselCount` AIS vessels are written.
    std::optional<int> vesselDone(int vesselCount);

private:
    std::optional<int> advance(float share);
    std::optional<int> send(int value);

    // Both in single precision, as the shares add up in it.
    float accumulator = ProgressFirst;
    float fileShare = 0;
    int lastSent = 0;
};
