#pragma once
// Collector of the samples of one quantity in one point window; yields their
// median and average. For a wind angle the window's samples form an arc of
// the compass from `min` clockwise to `max`; when min > max the arc crosses
// north and the samples are ordered clockwise from the arc's start.

#include <cmath>
#include <vector>

// End of the wrapped arc whose collector is being sorted. Shared by the whole
// process: only the conversion thread computes medians, and each sort sets it
// just before it starts.
extern double lessThanMax;

// Clockwise order on the arc that ends at lessThanMax: a sample at most the
// end counts one turn more.
bool lessThan(const double &a, const double &b);

class Mediane
{
public:
    Mediane() = default;

    // Keeps v unless it is not finite: a sample that is not finite would
    // leave the order undefined and swallow the average. Called for most
    // decoded samples, so inline.
    void Append(double v)
    {
        if (!std::isfinite(v))
            return;
        samples.push_back(v);
        sorted = false;
    }

    // Orders the samples once: clockwise from `min` when min > max,
    // ascending otherwise. A later Append makes the next call sort again.
    void sort(double min, double max);

    // Not a number when there are no samples.
    double GetAverage(double min, double max);

    // 0 when there are no samples.
    double GetMediane(double min, double max);

    // Forgets the samples for the next window; keeps the storage.
    void clear();

private:
    std::vector<double> samples;
    bool sorted = false;
};
