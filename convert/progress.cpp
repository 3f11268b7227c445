/*
 * The accumulator holds the percent reached by finished files and vessels as a fraction; inFile
 * only tries a share without storing it, and every value passes through send, which drops repeats.
 */
#include "progress.h"

#include <cmath>

std::optional<int> ProgressTracker::start(int fileCount, bool aisTracks)
{
    accumulator = ProgressFirst;
    lastSent = 0;
    if (fileCount <= 0) {
        fileShare = 0;
        return std::nullopt;
    }
    // Three files get 33 each; nine with AIS tracks get 10 each.
    fileShare = (aisTracks ? ProgressFilesShareWithAis : ProgressFilesShare) / float(fileCount);
    return send(ProgressFirst);
}

std::optional<int> ProgressTracker::inFile(double fraction)
{
    const int atFileStart = int(std::trunc(accumulator));
    // At accumulator 1, share 33 and fraction 0.5 this gives 17; fileDone later adds the whole
    // share.
    const int value = int(std::trunc(double(accumulator) + fraction * double(fileShare)));
    if (value == atFileStart)
        return std::nullopt;
    return send(value);
}

std::optional<int> ProgressTracker::fileDone()
{
    return advance(fileShare);
}

std::optional<int> ProgressTracker::vesselDone(int vesselCount)
{
    if (vesselCount <= 0)
        return std::nullopt;
    return advance(ProgressAisShare / float(vesselCount));
}

std::optional<int> ProgressTracker::advance(float share)
{
    const int before = int(std::trunc(accumulator));
    accumulator += share;
    const int after = int(std::trunc(accumulator));
    if (after == before)
        return std::nullopt;
    return send(after);
}

std::optional<int> ProgressTracker::send(int value)
{
    if (value == lastSent)
        return std::nullopt;
    lastSent = value;
    return value;
}
