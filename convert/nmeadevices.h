#pragma once
// The NMEA 2000 devices seen in recordings, for the device list: which
// messages belong to which device (by its NAME, or by its current source
// address, following address changes), what the device told about itself
// (product information 126996, address claim 60928), the PGNs it sent with
// their counts, and the table text.

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

constexpr int MaxDevices = 1000;
constexpr int MaxDevicePgns = 1000;
constexpr int MaxDeviceAddresses = 256;
constexpr uint32_t PgnProductInformation = 126996;
constexpr uint32_t PgnAddressClaim = 60928;
constexpr int ProductInfoSize = 134;
constexpr int IsoNameSize = 8;
constexpr int DeviceColumnCount = 17;

struct NMEACode {
    int code;
    const char *text;
};

constexpr int ColumnsCount = DeviceColumnCount;
constexpr int IndustryCount = 8;
constexpr int CoCount = 111;
constexpr int ClsCount = 128;
// Header texts, industry groups, manufacturers (searched in order), and the
// device classes (code 500 + class) each followed by its functions.
extern const char *const columns[ColumnsCount];
extern const char *const industry[IndustryCount];
extern const NMEACode co[CoCount];
extern const NMEACode cls[ClsCount];

// One CSV cell: quotes and backslashes doubled, enclosed in quotes.
QString Quote(QString text);
// A fixed 32-byte text field: up to the first unprintable byte, trailing blanks removed.
QString GetChar32(const unsigned char *field);

class NMEADevice
{
public:
    explicit NMEADevice(unsigned char source);

    bool IsMyMessage(unsigned char source, unsigned long pgn, int length, const unsigned char *data) const;
    void AddMessage(unsigned char source, unsigned long pgn, int length, const unsigned char *data);
    // Ascending PGNs; each count moves with its PGN.
    void SortPGNs();
    // The device's row, without a line end.
    QString Save(bool semicolon) const;

    unsigned char currentAddress() const { return addresses[currentIndex]; }

    int addressCount = 1;
    int currentIndex = 0;
    unsigned char addresses[MaxDeviceAddresses] = {};
    unsigned char productInfo[ProductInfoSize] = {};
    unsigned char isoName[IsoNameSize] = {};
    bool hasName = false;
    bool hasProductInfo = false;
    int pgnCount = 0;
    uint32_t pgns[MaxDevicePgns] = {};
    int pgnCounts[MaxDevicePgns] = {};

private:
    // Index of each PGN in `pgns`: a message is counted without a search.
    std::unordered_map<uint32_t, int> pgnIndex;
};

class NMEADevices
{
public:
    // Hands the message to the first device, in creation order, that claims
    // it; creates a device for an unclaimed message while there are fewer
    // than MaxDevices (then the message is dropped).
    void AddMessage(unsigned char source, unsigned long pgn, int length, const unsigned char *data);
    // The whole table, header first, rows by current address (devices with
    // the same address in creation order); empty without devices.
    QString SaveCSV(bool semicolon, long long *rows);

    int count = 0;
    std::vector<std::unique_ptr<NMEADevice>> devices;
    // Devices made at most. Source addresses are 8-bit, so reaching it takes
    // devices moving between addresses; tests lower it.
    int capacity = MaxDevices;

private:
    // Creation indices of the devices at each current address, ascending:
    // the first one claims every message from that address except an
    // address claim, which is matched against every device (it is rare).
    // Valid until SaveCSV sorts the devices.
    std::vector<int> atAddress[MaxDeviceAddresses];
};
