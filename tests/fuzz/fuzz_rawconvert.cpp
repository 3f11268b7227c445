// Any bytes as a recorder file, through one raw-data conversion: OpenSkipper,
// LOG, CAN log or device list, with no repaired copy, with one ("/repair"),
// or with one whatever the file's state ("/fixdate"); the input's size picks
// which. The output and the copy go to small files in the scratch folder.
#include "converter.h"
#include "fuzzsupport.h"
#include "repairflags.h"

#include <QDateTime>
#include <QFile>

#include <cstdint>
#include <iterator>

namespace {

constexpr int RawTypes[] = {FileTypeOpenSkipper, FileTypeCanBoat, FileTypeCanLog, FileTypeDevices};
// Repair choices: none, "/repair", "/fixdate".
constexpr int RepairModes = 3;

// Runs a conversion in the calling thread; nobody answers its messages.
class FuzzConverter : public Converter
{
public:
    using Converter::Converter;
    using Converter::run;
};

void rawConversion(const QString &path, size_t choice)
{
    const int type = RawTypes[choice % std::size(RawTypes)];
    const int repair = int(choice / std::size(RawTypes)) % RepairModes;
    doRepair = repair != 0;
    doForce = repair == 2;
    const QString output = scratch()->filePath(QStringLiteral("output.raw"));
    FuzzConverter converter(type, QDateTime(), QDateTime(), output, {path}, 1, 0, 1, QString(), 0);
    converter.run();
    QFile::remove(output);
    QFile::remove(Converter::repairedCopyPath(path));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rawConversion(inputFile("input.DAT", data, size), size % (std::size(RawTypes) * RepairModes));
    return 0;
}
