/*
 * Yields the median and average of one window's samples, sorting them only when first asked after
 * an Append. When min > max the arc crosses north: every sample at or below max counts a full turn
 * more, so sorting, summing and taking the middle all work clockwise along the arc. Results beyond
 * a full turn are brought back onto the compass.
 */
#include "mediane.h"

#include "geo.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Read only by lessThan, which std::sort calls with no room to pass the arc's end.
double lessThanMax = 0;

namespace {

bool isWrapped(double min, double max)
{
    return min > max;
}

// Position of a sample on the arc that ends at `arcEnd`.
double unwrapped(double v, double arcEnd)
{
    return v <= arcEnd ? v + FullCircle : v;
}

// A mean of unwrapped samples may lie past north: bring it back on the compass.
double onCompass(double unwrappedMean)
{
    return unwrappedMean > FullCircle ? unwrappedMean - FullCircle : unwrappedMean;
}

} // namespace

bool lessThan(const double &a, const double &b)
{
    return unwrapped(a, lessThanMax) < unwrapped(b, lessThanMax);
}

void Mediane::sort(double min, double max)
{
    if (sorted)
        return;
    sorted = true;
    if (isWrapped(min, max)) {
        // Set before the sort starts, so that every comparison sees the same arc.
        lessThanMax = max;
        std::sort(samples.begin(), samples.end(), lessThan);
    } else {
        std::sort(samples.begin(), samples.end());
    }
}

double Mediane::GetAverage(double min, double max)
{
    sort(min, max);
    if (samples.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const bool wrapped = isWrapped(min, max);
    double sum = 0;
    for (double v : samples)
        sum += wrapped ? unwrapped(v, max) : v;
    const double average = sum / double(samples.size());
    return wrapped ? onCompass(average) : average;
}

double Mediane::GetMediane(double min, double max)
{
    sort(min, max);
    const size_t n = samples.size();
    if (n == 0)
        return 0;
    if (n % 2 == 1)
        return samples[(n - 1) / 2];
    const double low = samples[n / 2 - 1];
    const double high = samples[n / 2];
    if (!isWrapped(min, max))
        return (low + high) / 2;
    // With min 350 and max 20, samples 355 and 15 become 355 and 375; their mean, 365, comes back
    // as 5 and not 185.
    return onCompass((unwrapped(low, max) + unwrapped(high, max)) / 2);
}

void Mediane::clear()
{
    samples.clear();
    sorted = false;
}
