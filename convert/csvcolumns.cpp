#include "csvcolumns.h"

#include <QIODevice>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char *const CsvColumnNames[CsvColumnCount] = {
    "Time", "Latitude", "Longitude", "Depth",
    "Depth(min)", "Depth(max)", "TWS", "TWS(med)",
    "TWS(avg)", "TWS(min)", "TWS(max)", "TWD",
    "TWD(med)", "TWD(avg)", "TWD(min)", "TWD(max)",
    "TWA", "TWA(med)", "TWA(avg)", "TWA(min)",
    "TWA(max)", "AWS", "AWS(med)", "AWS(avg)",
    "AWS(min)", "AWS(max)", "AWA", "AWA(med)",
    "AWA(avg)", "AWA(min)", "AWA(max)", "STW",
    "STW(min)", "STW(max)", "Heading", "Heading(min)",
    "Heading(max)", "ROT(d/m)", "ROT(med)", "ROT(avg)",
    "ROT(min)", "ROT(max)", "COG", "COG(min)",
    "COG(max)", "SOG", "SOG(min)", "SOG(max)",
    "AtmPressure", "AtmPressure(min)", "AtmPressure(max)", "AirTemp",
    "AirTemp(min)", "AirTemp(max)", "WaterTemp", "WaterTemp(min)",
    "WaterTemp(max)", "InsideAirT", "InsideAirT(min)", "InsideAirT(max)",
    "MainCabinT", "MainCabinT(min)", "MainCabinT(max)", "FridgeT",
    "FridgeT(min)", "FridgeT(max)", "FreezerT", "FreezerT(min)",
    "FreezerT(max)", "LiveWellT", "LiveWellT(min)", "LiveWellT(max)",
    "BiteWellT", "BiteWellT(min)", "BiteWellT(max)", "EngineRoomT",
    "EngineRoomT(min)", "EngineRoomT(max)", "HeatingSystemT", "HeatingSystemT(min)",
    "HeatingSystemT(max)", "HumidityInside", "HumidityInside(min)", "HumidityInside(max)",
    "HumidityOutside", "HumidityOutside(min)", "HumidityOutside(max)", "Battery1",
    "Battery1(min)", "Battery1(max)", "Battery2", "Battery2(min)",
    "Battery2(max)", "Log", "Trip", "Engine1_RPM",
    "Engine1_RPM(min)", "Engine1_RPM(max)", "Engine2_RPM", "Engine2_RPM(min)",
    "Engine2_RPM(max)", "Engine3_RPM", "Engine3_RPM(min)", "Engine3_RPM(max)",
    "Engine4_RPM", "Engine4_RPM(min)", "Engine4_RPM(max)", "MotorHours1(min)",
    "MotorHours1(max)", "MotorHours2(min)", "MotorHours2(max)", "MotorHours3(min)",
    "MotorHours3(max)", "MotorHours4(min)", "MotorHours4(max)", "FuelRate1",
    "FuelRate1(avg)", "FuelRate1(min)", "FuelRate1(max)", "FuelRate2",
    "FuelRate2(avg)", "FuelRate2(min)", "FuelRate2(max)", "FuelRate3",
    "FuelRate3(avg)", "FuelRate3(min)", "FuelRate3(max)", "FuelRate4",
    "FuelRate4(avg)", "FuelRate4(min)", "FuelRate4(max)", "EngineLoad1(%)",
    "EngineLoad1(min)", "EngineLoad1(max)", "EngineLoad2(%)", "EngineLoad2(min)",
    "EngineLoad2(max)", "EngineLoad3(%)", "EngineLoad3(min)", "EngineLoad3(max)",
    "EngineLoad4(%)", "EngineLoad4(min)", "EngineLoad4(max)", "Boost1",
    "Boost1(min)", "Boost1(max)", "Boost2", "Boost2(min)",
    "Boost2(max)", "Boost3", "Boost3(min)", "Boost3(max)",
    "Boost4", "Boost4(min)", "Boost4(max)", "EngineTemp1",
    "EngineTemp1(min)", "EngineTemp1(max)", "EngineTemp2", "EngineTemp2(min)",
    "EngineTemp2(max)", "EngineTemp3", "EngineTemp3(min)", "EngineTemp3(max)",
    "EngineTemp4", "EngineTemp4(min)", "EngineTemp4(max)", "CoolantPressure1",
    "CoolantPressure1(min)", "CoolantPressure1(max)", "CoolantPressure2", "CoolantPressure2(min)",
    "CoolantPressure2(max)", "CoolantPressure3", "CoolantPressure3(min)", "CoolantPressure3(max)",
    "CoolantPressure4", "CoolantPressure4(min)", "CoolantPressure4(max)", "OilTemp1",
    "OilTemp1(min)", "OilTemp1(max)", "OilTemp2", "OilTemp2(min)",
    "OilTemp2(max)", "OilTemp3", "OilTemp3(min)", "OilTemp3(max)",
    "OilTemp4", "OilTemp4(min)", "OilTemp4(max)", "OilPressure1",
    "OilPressure1(min)", "OilPressure1(max)", "OilPressure2", "OilPressure2(min)",
    "OilPressure2(max)", "OilPressure3", "OilPressure3(min)", "OilPressure3(max)",
    "OilPressure4", "OilPressure4(min)", "OilPressure4(max)", "ExhaustTemp1",
    "ExhaustTemp1(min)", "ExhaustTemp1(max)", "ExhaustTemp2", "ExhaustTemp2(min)",
    "ExhaustTemp2(max)", "ExhaustTemp3", "ExhaustTemp3(min)", "ExhaustTemp3(max)",
    "ExhaustTemp4", "ExhaustTemp4(min)", "ExhaustTemp4(max)", "TransmissionOilTemp1",
    "TransmissionOilTemp1(min)", "TransmissionOilTemp1(max)", "TransmissionOilTemp2", "TransmissionOilTemp2(min)",
    "TransmissionOilTemp2(max)", "TransmissionOilTemp3", "TransmissionOilTemp3(min)", "TransmissionOilTemp3(max)",
    "TransmissionOilTemp4", "TransmissionOilTemp4(min)", "TransmissionOilTemp4(max)", "TransmissionOilPressure1",
    "TransmissionOilPressure1(min)", "TransmissionOilPressure1(max)", "TransmissionOilPressure2", "TransmissionOilPressure2(min)",
    "TransmissionOilPressure2(max)", "TransmissionOilPressure3", "TransmissionOilPressure3(min)", "TransmissionOilPressure3(max)",
    "TransmissionOilPressure4", "TransmissionOilPressure4(min)", "TransmissionOilPressure4(max)", "Yaw",
    "Yaw(med)", "Yaw(avg)", "Yaw(min)", "Yaw(max)",
    "Pitch", "Pitch(med)", "Pitch(avg)", "Pitch(min)",
    "Pitch(max)", "Roll", "Roll(med)", "Roll(avg)",
    "Roll(min)", "Roll(max)", "Rudder", "Rudder(med)",
    "Rudder(avg)", "Rudder(min)", "Rudder(max)", "Rudder2",
    "Rudder2(med)", "Rudder2(avg)", "Rudder2(min)", "Rudder2(max)",
    "TrimTabPort", "TrimTabPort(min)", "TrimTabPort(max)", "TrimTabStbd",
    "TrimTabStbd(min)", "TrimTabStbd(max)", "Fuel_1(%)", "Fuel_1(min)",
    "Fuel_1(max)", "Fuel_2(%)", "Fuel_2(min)", "Fuel_2(max)",
    "WaterTank_1(%)", "WaterTank_1(min)", "WaterTank_1(max)", "WaterTank_2(%)",
    "WaterTank_2(min)", "WaterTank_2(max)", "BlackTank_1(%)", "BlackTank_1(min)",
    "BlackTank_1(max)", "BlackTank_2(%)", "BlackTank_2(min)", "BlackTank_2(max)",
    "Forestay", "Forestay(min)", "Forestay(max)", "Backstay",
    "Backstay(min)", "Backstay(max)", "BoomVang", "BoomVang(min)",
    "BoomVang(max)", "InnerForestay", "InnerForestay(min)", "InnerForestay(max)",
    "InnerForestayHalyard", "InnerForestayHalyard(min)", "InnerForestayHalyard(max)", "JibHalyard",
    "JibHalyard(min)", "JibHalyard(max)", "Outhaul", "Outhaul(min)",
    "Outhaul(max)", "CodeZero", "CodeZero(min)", "CodeZero(max)",
    "Bobstay", "Bobstay(min)", "Bobstay(max)", "J1",
    "J1(min)", "J1(max)", "J2", "J2(min)",
    "J2(max)", "J3", "J3(min)", "J3(max)",
    "MastBase", "MastBase(min)", "MastBase(max)", "Mainsheet",
    "Mainsheet(min)", "Mainsheet(max)", "D0Port", "D0Port(min)",
    "D0Port(max)", "D0Starboard", "D0Starboard(min)", "D0Starboard(max)",
    "RunnerPort", "RunnerPort(min)", "RunnerPort(max)", "RunnerStarboard",
    "RunnerStarboard(min)", "RunnerStarboard(max)", "FoilPort", "FoilPort(min)",
    "FoilPort(max)", "FoilStarboard", "FoilStarboard(min)", "FoilStarboard(max)",
    "SailtackPort", "SailtackPort(min)", "SailtackPort(max)", "SailtackStarboard",
    "SailtackStarboard(min)", "SailtackStarboard(max)", "DeflectPort", "DeflectPort(min)",
    "DeflectPort(max)", "DeflectStarboard", "DeflectStarboard(min)", "DeflectStarboard(max)",
    "RudderPort", "RudderPort(min)", "RudderPort(max)", "RudderStarboard",
    "RudderStarboard(min)", "RudderStarboard(max)", "D1Port", "D1Port(min)",
    "D1Port(max)", "D1Starboard", "D1Starboard(min)", "D1Starboard(max)",
    "V0Port", "V0Port(min)", "V0Port(max)", "V0Starboard",
    "V0Starboard(min)", "V0Starboard(max)", "V1Port", "V1Port(min)",
    "V1Port(max)", "V1Starboard", "V1Starboard(min)", "V1Starboard(max)",
    "Reacher", "Reacher(min)", "Reacher(max)", "Blade",
    "Blade(min)", "Blade(max)", "Staysail", "Staysail(min)",
    "Staysail(max)", "Tack", "Tack(min)", "Tack(max)",
    "J4", "J4(min)", "J4(max)", "Solent",
    "Solent(min)", "Solent(max)", "TackPort", "TackPort(min)",
    "TackPort(max)", "TackStarboard", "TackStarboard(min)", "TackStarboard(max)",
    "DeflectUpper", "DeflectUpper(min)", "DeflectUpper(max)", "DeflectLower",
    "DeflectLower(min)", "DeflectLower(max)", "WinchPort", "WinchPort(min)",
    "WinchPort(max)", "WinchStarboard", "WinchStarboard(min)", "WinchStarboard(max)",
    "SpinHalyardPort", "SpinHalyardPort(min)", "SpinHalyardPort(max)", "SpinHalyardStarboard",
    "SpinHalyardStarboard(min)", "SpinHalyardStarboard(max)", "MainHalyard", "MainHalyard(min)",
    "MainHalyard(max)", "Load1", "Load1(min)", "Load1(max)",
    "Load2", "Load2(min)", "Load2(max)", "MastBase2",
    "MastBase2(min)", "MastBase2(max)", "Audio",
};

QByteArray csvHeader(char separator)
{
    QByteArray header;
    for (int i = 0; i < CsvColumnCount; ++i) {
        if (i)
            header.append(separator);
        header.append(CsvColumnNames[i]);
    }
    header.append('\n');
    return header;
}

namespace {

constexpr char RowEnd[] = "\r\n";
constexpr int RowEndLength = int(sizeof RowEnd) - 1;

// The white space that simplifying a line collapses.
constexpr std::array<bool, 256> CsvSpace = [] {
    std::array<bool, 256> table{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isCsvSpace(char c)
{
    return CsvSpace[static_cast<unsigned char>(c)];
}

} // namespace

CsvColumnFilter::CsvColumnFilter(char separator, const bool (&keep)[CsvColumnCount]) : separator(separator)
{
    bool kept[CsvColumnCount];
    std::copy(std::begin(keep), std::end(keep), std::begin(kept));
    kept[0] = true;
    short next = CsvColumnCount;
    for (int field = CsvColumnCount - 1; field >= 0; --field) {
        nextChange[field] = next;
        if (field > 0 && kept[field - 1] != kept[field])
            next = short(field);
    }
}

namespace {

// A line is looked at 64 bytes at a time: in each chunk the separators and
// the bytes up to a blank (white space, and control characters that
// simplifying leaves alone) are found, and the separators counted, at once.
using Marks = uint64_t;  // byte i of a chunk in bit i
constexpr int ChunkBytes = 64;

struct Chunk {
    int separatorCount;
    Marks separators;
    Marks low;  // the separator among them where it is one
};

class ChunkScan
{
public:
    explicit ChunkScan(char separator) : separator(separator)
    {
#if defined(__SSE2__)
        separators = _mm_set1_epi8(separator);
        blanks = _mm_set1_epi8(' ');
#endif
    }

    // The `count` bytes (at most ChunkBytes) at `p`: sixteen bytes at once
    // where the processor can, the bytes after the last sixteen one by one.
    Chunk operator()(const char *p, int count) const
    {
        Chunk chunk{0, 0, 0};
        int i = 0;
#if defined(__SSE2__)
        // A separator is -1 in its comparison: each byte of the negated sum
        // counts the separators at its place.
        __m128i sum = _mm_setzero_si128();
        for (int part = 0; part < ChunkBytes / 16 && count - i >= 16; ++part, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i isSeparator = _mm_cmpeq_epi8(bytes, separators);
            // Bytes up to a blank are those the minimum with a blank leaves as they are.
            const __m128i isLow = _mm_cmpeq_epi8(_mm_min_epu8(bytes, blanks), bytes);
            sum = _mm_sub_epi8(sum, isSeparator);
            chunk.separators |= Marks(uint32_t(_mm_movemask_epi8(isSeparator))) << i;
            chunk.low |= Marks(uint32_t(_mm_movemask_epi8(isLow))) << i;
        }
        const __m128i sums = _mm_sad_epu8(sum, _mm_setzero_si128());
        chunk.separatorCount = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
#endif
        for (; i < count; ++i) {
            if (p[i] == separator) {
                chunk.separators |= Marks(1) << i;
                ++chunk.separatorCount;
            }
            if (static_cast<unsigned char>(p[i]) <= ' ')
                chunk.low |= Marks(1) << i;
        }
        return chunk;
    }

private:
#if defined(__SSE2__)
    __m128i separators;
    __m128i blanks;
#endif
    char separator;
};

constexpr std::array<unsigned char, 256> BitsInByte = [] {
    std::array<unsigned char, 256> table{};
    for (int i = 1; i < 256; ++i)
        table[i] = static_cast<unsigned char>(table[i / 2] + (i & 1));
    return table;
}();

// Without the library call that counting bits becomes on processors not
// known to count them.
int bitsIn(Marks marks)
{
    int bits = 0;
    for (; marks; marks >>= 8)
        bits += BitsInByte[marks & 0xFF];
    return bits;
}

} // namespace

bool CsvColumnFilter::pruneLine(const char *line, int length, QByteArray &out) const
{
    // A separator that is white space is simplified like the rest of it: no
    // line has fields to count.
    if (isCsvSpace(separator))
        return false;
    // Never longer than the line with its line end.
    out.resize(length + RowEndLength);
    char *dst = out.data();
    const char *begin = line;
    const char *end = line + length;
    while (begin < end && isCsvSpace(*begin))
        ++begin;
    while (end > begin && isCsvSpace(end[-1]))
        --end;
    // Between the trimmed ends, text is copied as it stands, runs of kept
    // fields at once, but for runs of white space other than a single blank,
    // which become one blank in kept fields and nothing in the others. Only
    // two bytes matter: the separator where fields turn from kept to dropped
    // or back, and white space in a kept field.
    auto copyTo = [&dst](const char *from, const char *to) {
        std::memcpy(dst, from, size_t(to - from));
        dst += to - from;
    };
    const ChunkScan scan(separator);
    Marks keeping = ~Marks(0);     // all bits in kept fields, none in dropped ones
    int change = nextChange[0];    // the field where kept turns to dropped or back
    int toChange = change;         // the separators up to it
    const char *copyFrom = begin;  // the kept text not yet copied starts here
    const char *p = begin;
    while (p < end) {
        const int count = int(std::min<std::ptrdiff_t>(end - p, ChunkBytes));
        const Chunk chunk = scan(p, count);
        Marks separators = chunk.separators;
        int separatorCount = chunk.separatorCount;
        Marks low = chunk.low & ~chunk.separators;
        const char *next = p + count;
        for (;;) {
            // The next byte that matters: white space in a kept field, or the
            // separator where the next change comes.
            Marks events = low & keeping;
            if (separatorCount >= toChange) {
                Marks atChange = separators;
                for (int before = toChange - 1; before > 0; --before)
                    atChange &= atChange - 1;
                events |= atChange & (0 - atChange);
            }
            if (!events) {
                toChange -= separatorCount;
                break;
            }
            const int at = int(qCountTrailingZeroBits(events));
            const Marks upTo = (Marks(2) << at) - 1;  // bits 0 to `at`
            const char *const byte = p + at;
            low &= ~upTo;
            if (*byte == separator) {
                if (change >= CsvColumnCount)
                    return false;  // a field too many
                if (keeping)
                    copyTo(copyFrom, byte);
                else
                    copyFrom = byte;
                keeping = ~keeping;
                separators &= ~upTo;
                separatorCount -= toChange;
                toChange = nextChange[change] - change;
                change = nextChange[change];
            } else if (isCsvSpace(*byte) && (*byte != ' ' || isCsvSpace(byte[1]))) {
                // Trimmed: the run ends before the line does. The scan goes on after it.
                copyTo(copyFrom, byte);
                *dst++ = ' ';
                next = byte + 1;
                while (isCsvSpace(*next))
                    ++next;
                copyFrom = next;
                toChange -= bitsIn(separators & upTo);
                break;
            }
        }
        p = next;
    }
    if (change - toChange != CsvColumnCount - 1)
        return false;
    if (keeping)
        copyTo(copyFrom, end);
    copyTo(RowEnd, RowEnd + RowEndLength);
    out.resize(int(dst - out.constData()));
    return true;
}

namespace {

// Hands out a device's lines, each with its line end; reads in large blocks
// and hands out a line inside the block where it lies whole.
class LineReader
{
public:
    explicit LineReader(QIODevice &in) : in(in), block(BlockSize) {}

    // The next line; false at the end of the device or on a read error
    // (`failed` tells which). The line stays valid until the next call.
    bool next(const char *&text, int &length, bool &failed)
    {
        line.resize(0);
        for (;;) {
            if (pos == filled && !refill(failed)) {
                text = line.constData();
                length = line.size();
                return !line.isEmpty() && !failed;
            }
            const char *start = block.data() + pos;
            const void *found = std::memchr(start, '\n', size_t(filled - pos));
            const int taken = found ? int(static_cast<const char *>(found) - start) + 1 : filled - pos;
            pos += taken;
            if (found && line.isEmpty()) {
                text = start;
                length = taken;
                return true;
            }
            line.append(start, taken);
            if (found) {
                text = line.constData();
                length = line.size();
                return true;
            }
        }
    }

private:
    bool refill(bool &failed)
    {
        const qint64 n = in.read(block.data(), BlockSize);
        failed = n < 0;
        pos = 0;
        filled = n > 0 ? int(n) : 0;
        return n > 0;
    }

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing: short tables cross block edges.
    static constexpr int BlockSize = 1024;
#else
    static constexpr int BlockSize = 1 << 20;
#endif
    QIODevice &in;
    std::vector<char> block;
    QByteArray line;
    int pos = 0;
    int filled = 0;
};

} // namespace

bool pruneCsvColumns(QIODevice &in, QIODevice &out, const CsvColumnFilter &filter)
{
    constexpr int WriteBlock = 1 << 20;
    QByteArray pending;
    pending.reserve(WriteBlock + 4096);
    QByteArray pruned;
    const char *line = nullptr;
    int length = 0;
    int lines = 0;
    bool failed = false;
    LineReader reader(in);
    while (reader.next(line, length, failed)) {
        if (!filter.pruneLine(line, length, pruned))
            return false;
        pending.append(pruned);
        if (pending.size() >= WriteBlock) {
            if (out.write(pending) != pending.size())
                return false;
            pending.resize(0);
        }
        ++lines;
    }
    return !failed && lines >= 2 && out.write(pending) == pending.size();
}
