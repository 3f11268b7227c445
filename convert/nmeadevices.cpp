/*
 * Each message goes to a device through NMEADevices: address claims are matched by NAME against
 * every device, other messages by the device listed first at their source address. An NMEADevice
 * keeps the raw product information and NAME bytes, the addresses it used, and a count per PGN,
 * with `pgnIndex` mapping each PGN to its slot. SaveCSV comes last: it reorders `devices`, after
 * which `atAddress` no longer matches. It also sorts each device's PGNs before Save renders the
 * row, using the `co` and `cls` tables for names.
 */
#include "nmeadevices.h"

#include "bytes.h"
#include "pgnnames.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace {
// Product information fields (126996).
constexpr int DatabaseVersionOffset = 0;
constexpr int ProductCodeOffset = 2;
constexpr int ModelIdOffset = 4;
constexpr int SoftwareVersionOffset = 36;
constexpr int ModelVersionOffset = 68;
constexpr int SerialCodeOffset = 100;
constexpr int CertificationOffset = 132;
constexpr int LoadEquivalencyOffset = 133;
constexpr int TextFieldSize = 32;
// 16-bit product fields from this value upward print as " n/a".
constexpr unsigned FirstNotAvailable = 0xFFFD;
// A version of 2100 prints as " 2.100".
constexpr int VersionDivisor = 1000;
const char *const CertificationLevels[] = {"Level A", "Level B", "Not applicable"};

// NAME fields (60928).
constexpr uint64_t UniqueNumberMask = 0x1FFFFF;
constexpr int ManufacturerShift = 21;
constexpr uint64_t ManufacturerMask = 0x7FF;
constexpr int DeviceInstanceByte = 4;
constexpr int DeviceFunctionByte = 5;
constexpr int DeviceClassByte = 6;
constexpr int SystemByte = 7;
constexpr int ClassRowBase = 500;  // class rows of `cls` are 500 + class

const QLatin1String Blank(" ");
const QLatin1String NotAvailable(" n/a");

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Text that devices send becomes a cell that a spreadsheet would run as a
// formula when it starts like one; an apostrophe makes it plain text.
QString defused(const QString &text)
{
    // "=SUM(A1)" becomes "'=SUM(A1)"; an empty text stays empty.
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        return QLatin1Char('\'') + text;
    return text;
}

QString numberOrNotAvailable(unsigned value, bool version)
{
    if (value >= FirstNotAvailable)
        return quoted(NotAvailable);
    if (version)
        return quoted(QString::asprintf(" %d.%03d", int(value / VersionDivisor), int(value % VersionDivisor)));
    return quoted(QString::asprintf(" %d", int(value)));
}

const char *manufacturerName(int code)
{
    for (const NMEACode &row : co)
        if (row.code == code)
            return row.text;
    return nullptr;
}

// The class row of `cls`, or -1.
int classRow(int deviceClass)
{
    for (int i = 0; i < ClsCount; ++i)
        if (cls[i].code == ClassRowBase + deviceClass)
            return i;
    return -1;
}

const char *functionName(int row, int function)
{
    // The functions of a class are the rows after its class row, up to the next row with a code of
    // 500 or more; a function missing there gives null.
    for (int i = row + 1; i < ClsCount && cls[i].code < ClassRowBase; ++i)
        if (cls[i].code == function)
            return cls[i].text;
    return nullptr;
}
} // namespace

QString Quote(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return quoted(text);
}

QString GetChar32(const unsigned char *field)
{
    int n = 0;
    // The text ends at the first byte outside 0x20..0x7E or after 32 bytes; "GPS 19  " followed by
    // 0xFF bytes gives "GPS 19".
    while (n < TextFieldSize && field[n] >= 0x20 && field[n] <= 0x7E)
        ++n;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    return QString::fromLatin1(reinterpret_cast<const char *>(field), n);
}

NMEADevice::NMEADevice(unsigned char source)
{
    addresses[0] = source;
}

bool NMEADevice::IsMyMessage(unsigned char source, unsigned long pgn, int length, const unsigned char *data) const
{
    // An address claim is this device's when its first 8 bytes equal the stored NAME; otherwise
    // any message from the current address is.
    if (pgn == PgnAddressClaim && hasName && length >= IsoNameSize
        && std::equal(isoName, isoName + IsoNameSize, data))
        return true;
    return source == currentAddress();
}

void NMEADevice::AddMessage(unsigned char source, unsigned long pgn, int length, const unsigned char *data)
{
    // Product information and NAME are kept only at their exact lengths; other lengths are still
    // counted below.
    if (pgn == PgnProductInformation && length == ProductInfoSize) {
        std::copy(data, data + ProductInfoSize, productInfo);
        hasProductInfo = true;
    } else if (pgn == PgnAddressClaim && length == IsoNameSize) {
        std::copy(data, data + IsoNameSize, isoName);
        hasName = true;
        // A claim from another address moves `currentIndex`: addresses [10] with a claim from 12
        // become [10, 12] at index 1, and a later claim from 10 returns to index 0 without adding
        // an entry.
        if (source != currentAddress()) {
            unsigned char *end = addresses + addressCount;
            unsigned char *known = std::find(addresses, end, source);
            // At most 256 distinct addresses exist, so a new one always fits.
            if (known == end)
                addresses[addressCount++] = source;
            currentIndex = int(known - addresses);
        }
    }
    // Every message counts, claims included; once 1000 PGNs are known, further new PGNs are not
    // recorded at all.
    const auto found = pgnIndex.find(uint32_t(pgn));
    if (found != pgnIndex.end()) {
        ++pgnCounts[found->second];
    } else if (pgnCount < MaxDevicePgns) {
        pgnIndex.emplace(uint32_t(pgn), pgnCount);
        pgns[pgnCount] = uint32_t(pgn);
        pgnCounts[pgnCount] = 1;
        ++pgnCount;
    }
}

void NMEADevice::SortPGNs()
{
    int order[MaxDevicePgns];
    std::iota(order, order + pgnCount, 0);
    // The counts are moved through the sorted index order, and `pgnIndex` is rebuilt because every
    // slot may have changed.
    std::stable_sort(order, order + pgnCount, [this](int a, int b) { return pgns[a] < pgns[b]; });
    uint32_t sortedPgns[MaxDevicePgns];
    int sortedCounts[MaxDevicePgns];
    for (int i = 0; i < pgnCount; ++i) {
        sortedPgns[i] = pgns[order[i]];
        sortedCounts[i] = pgnCounts[order[i]];
    }
    std::copy(sortedPgns, sortedPgns + pgnCount, pgns);
    std::copy(sortedCounts, sortedCounts + pgnCount, pgnCounts);
    for (int i = 0; i < pgnCount; ++i)
        pgnIndex[pgns[i]] = i;
}

QString NMEADevice::Save(bool semicolon) const
{
    // The row has 17 cells: address, 8 from product information, 7 from the NAME, and the PGN
    // list; a missing part leaves its cells empty.
    const QLatin1Char sep(semicolon ? ';' : ',');
    QString row;

    // Earlier addresses follow the current one: "12 [10, 14]".
    QString address = QString::number(currentAddress());
    if (addressCount > 1) {
        QStringList others;
        for (int i = 0; i < addressCount; ++i)
            if (i != currentIndex)
                others << QString::number(addresses[i]);
        address += QLatin1String(" [") + others.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    row += Quote(address) + sep;

    if (hasProductInfo) {
        const unsigned char *p = productInfo;
        row += numberOrNotAvailable(plix::le16(p + DatabaseVersionOffset), true) + sep;
        row += numberOrNotAvailable(plix::le16(p + ProductCodeOffset), false) + sep;
        row += Quote(defused(GetChar32(p + ModelIdOffset))) + sep;
        row += Quote(Blank + defused(GetChar32(p + SoftwareVersionOffset))) + sep;
        row += Quote(defused(GetChar32(p + ModelVersionOffset))) + sep;
        row += Quote(defused(GetChar32(p + SerialCodeOffset))) + sep;
        const int level = p[CertificationOffset];
        // Levels 0 to 2 are written as text, any other as a quoted number.
        if (level < int(std::size(CertificationLevels)))
            row += QLatin1String(CertificationLevels[level]);
        else
            row += quoted(QString::number(level));
        row += sep;
        row += quoted(QString::number(p[LoadEquivalencyOffset])) + sep;
    } else {
        row += QString(8, sep);
    }

    if (hasName) {
        // The NAME holds the unique number in its low 21 bits and the manufacturer code in the 11
        // bits above; the class is byte 6 without its low bit.
        const uint64_t name = plix::le64(isoName);
        row += quoted(QString::number(name & UniqueNumberMask)) + sep;
        const int manufacturer = int((name >> ManufacturerShift) & ManufacturerMask);
        const char *maker = manufacturerName(manufacturer);
        row += Quote(maker ? QString::asprintf("%s [%d]", maker, manufacturer) : QString::number(manufacturer)) + sep;
        const int deviceClass = isoName[DeviceClassByte] >> 1;
        const int function = isoName[DeviceFunctionByte];
        const int classAt = classRow(deviceClass);
        row += (classAt >= 0 ? Quote(QLatin1String(cls[classAt].text)) : QString::number(deviceClass)) + sep;
        const char *functionText = classAt >= 0 ? functionName(classAt, function) : nullptr;
        row += (functionText ? Quote(QLatin1String(functionText)) : QString::number(function)) + sep;
        row += quoted(QString::number(isoName[DeviceInstanceByte])) + sep;
        row += QString::number(isoName[SystemByte] & 0x0F) + sep;
        // The system is the low 4 bits of byte 7 and the industry group bits 4 to 6, which always
        // index one of the 8 industry texts.
        row += quoted(QLatin1String(industry[(isoName[SystemByte] >> 4) & 0x07])) + sep;
    } else {
        row += QString(7, sep);
    }

    QStringList list;
    for (int i = 0; i < pgnCount; ++i)
        list << QString::asprintf("%u (%s) [%d]", pgns[i], pgnName(pgns[i]), pgnCounts[i]);
    row += Quote(list.join(QLatin1String(", ")));
    return row;
}

void NMEADevices::AddMessage(unsigned char source, unsigned long pgn, int length, const unsigned char *data)
{
    NMEADevice *device = nullptr;
    // Claims are compared against every device so that a device which moved keeps its NAME match;
    // other messages take the earliest device at that address.
    if (pgn == PgnAddressClaim) {
        for (const auto &d : devices) {
            if (d->IsMyMessage(source, pgn, length, data)) {
                device = d.get();
                break;
            }
        }
    } else if (!atAddress[source].empty()) {
        device = devices[size_t(atAddress[source].front())].get();
    }
    if (!device) {
        // With `capacity` devices made, an unmatched message is dropped uncounted.
        if (count >= capacity)
            return;
        devices.push_back(std::make_unique<NMEADevice>(source));
        atAddress[source].push_back(count);
        device = devices.back().get();
        ++count;
    }
    const unsigned char before = device->currentAddress();
    device->AddMessage(source, pgn, length, data);
    const unsigned char after = device->currentAddress();
    // After an address change the device's creation index leaves the old address's list and is
    // inserted in ascending order into the new one; it is found by a search, which matches
    // creation order only before SaveCSV sorts.
    if (after != before) {
        const int index = int(std::find_if(devices.begin(), devices.end(),
                                           [device](const auto &d) { return d.get() == device; })
                              - devices.begin());
        std::vector<int> &from = atAddress[before];
        from.erase(std::find(from.begin(), from.end(), index));
        std::vector<int> &to = atAddress[after];
        to.insert(std::lower_bound(to.begin(), to.end(), index), index);
    }
}

QString NMEADevices::SaveCSV(bool semicolon, long long *rows)
{
    // `rows` gets the device count, also 0.
    if (rows)
        *rows = count;
    if (count == 0)
        return QString();
    const QLatin1Char sep(semicolon ? ';' : ',');
    QString text;
    for (int i = 0; i < ColumnsCount; ++i) {
        if (i > 0)
            text += sep;
        text += QLatin1Char('"') + QLatin1String(columns[i]) + QLatin1Char('"');
    }
    text += QLatin1String("\r\n");
    // A stable sort keeps devices sharing an address in creation order.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const auto &a, const auto &b) { return a->currentAddress() < b->currentAddress(); });
    for (auto &device : devices) {
        device->SortPGNs();
        text += device->Save(semicolon) + QLatin1String("\r\n");
    }
    return text;
}
