// Any bytes as a recorder file, through the point windows: every quantity
// decoded and an AIS fleet attached, whose vessels are then sorted and
// described. The input's size picks the interval, whether it grows from
// window to window, and whether windows are cut short by a small record
// limit. At most MaxWindows windows are read: a second's interval over a
// recorded day would otherwise make one input cost tens of thousands of
// windows; a growing interval reaches the end of any span within them.
#include "aisfleet.h"
#include "fuzzsupport.h"
#include "geo.h"
#include "logreader.h"
#include "optionmask.h"

#include <cstdint>
#include <iterator>

namespace {

constexpr int64_t Intervals[] = {1000, 7000, 60000, 600000};
constexpr int MaxWindows = 64;
// A growing interval doubles every this many windows: 2^8 over the bound.
constexpr int WindowsPerDoubling = MaxWindows / 8;
constexpr int64_t SmallRecordLimit = 40;
// The first window of a conversion is often shorter: it aligns the grid.
constexpr int64_t FirstWindowDivisor = 3;

class FuzzReader : public LogReader
{
public:
    using LogReader::LogReader;
    using LogReader::windowRecordLimit;
};

void windows(const QString &path, size_t choice)
{
    const int64_t base = Intervals[choice % std::size(Intervals)];
    const bool growing = choice / std::size(Intervals) % 2 != 0;
    const bool smallLimit = choice / (2 * std::size(Intervals)) % 2 != 0;

    AISFleet fleet;
    fleet.SetPointsInterval(base);
    FuzzReader r(OptDataBits, noSettingsFile());
    r.SetNewFile(path);
    if (r.ValidateHeader() != HeaderUsable)
        return;
    if (smallLimit)
        r.windowRecordLimit = SmallRecordLimit;
    r.aisFleet = &fleet;
    int64_t interval = base;
    bool ok = r.ProcessFirstData(base / FirstWindowDivisor);
    for (int count = 1; ok && count < MaxWindows; ++count) {
        (void)r.HasData();
        r.ResetVars();
        if (growing && count % WindowsPerDoubling == 0)
            interval *= 2;
        ok = r.ProcessNextData(interval);
    }
    if (!ok) {
        // The remainder of the last window, as a conversion writes it.
        r.CalcValues(r.pointAccMs);
        (void)r.HasData();
    }

    fleet.SortVesselsByName();
    for (const auto &vessel : fleet.vessels) {
        (void)vessel->GetPrintableName();
        (void)AISFleet::GetVesselTypeString(vessel->shipType);
        for (size_t i = 1; i < vessel->positions.size(); ++i)
            (void)CalculationByDistance(vessel->positions[i - 1].lat, vessel->positions[i - 1].lon,
                                        vessel->positions[i].lat, vessel->positions[i].lon);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    windows(inputFile("input.DAT", data, size), size % (4 * std::size(Intervals)));
    return 0;
}
