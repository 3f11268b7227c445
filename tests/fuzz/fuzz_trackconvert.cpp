// Any bytes as a recorder file, through one track conversion: GPX in each of
// its four flavours or a CSV table, every quantity and option on, the units
// picked by the input's size. The interval grows with the input: a record
// moves the time on by less than a minute outside minute gaps, whose pause
// the windows skip, so that no input makes more than about MaxWindows empty
// windows beside its records. The output goes to a small file in the scratch
// folder.
#include "converter.h"
#include "fuzzsupport.h"
#include "optionmask.h"
#include "recordformat.h"
#include "xmlwriter.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

constexpr int Formats[] = {FormatGpx11, FormatGpxExtended, FormatGpxGarminV3, FormatGpxRaymarine, FormatCsv};
constexpr int IntervalsSec[] = {1, 10, 60, 600};
constexpr int64_t MaxWindows = 256;
// The shortest record, and the most time it may move on.
constexpr int64_t ShortestRecord = IsoRequestSize;
constexpr int64_t SecondsPerRecord = 60;
// Unit choices: none (metric, Fahrenheit, PSI, gallons) and all; knots or mph.
constexpr uint64_t Units[] = {0, OptUnitMask, OptUnitMask & ~uint64_t(OptKnots)};

class FuzzConverter : public Converter
{
public:
    using Converter::Converter;
    using Converter::run;
};

void trackConversion(const QString &path, size_t size)
{
    const int format = Formats[size % std::size(Formats)];
    const size_t rest = size / std::size(Formats);
    const int64_t longest = int64_t(size) / ShortestRecord * SecondsPerRecord;
    const int intervalSec =
        int(std::max<int64_t>(IntervalsSec[rest % std::size(IntervalsSec)], (longest + MaxWindows - 1) / MaxWindows));
    const uint64_t options = OptDataBits | OptAisTracks | OptWaypoints | Units[rest / std::size(IntervalsSec) % std::size(Units)];
    const bool csv = format == FormatCsv;
    const QString output = scratch()->filePath(QStringLiteral("output.track"));
    FuzzConverter converter(csv ? FileTypeCsv : FileTypeGpx, QDateTime(), QDateTime(), output, {path}, intervalSec,
                            options, csv ? int(rest % 3) : format, QString(), int(rest % 2));
    converter.run();
    QFile::remove(output);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    trackConversion(inputFile("input.DAT", data, size), size);
    return 0;
}
