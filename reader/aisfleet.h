#pragma once
// AIS targets seen in a recording: one vessel per MMSI with its static data
// and a thinned track, filled from the AIS messages the reader hands over.

#include "aistrack.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

constexpr uint32_t PgnAisClassAPosition = 129038;
constexpr uint32_t PgnAisClassBPosition = 129039;
constexpr uint32_t PgnAisClassBExtendedPosition = 129040;
constexpr uint32_t PgnAisClassAStatic = 129794;
constexpr uint32_t PgnAisClassBStaticA = 129809;
constexpr uint32_t PgnAisClassBStaticB = 129810;

// Shortest payload each message is decoded from; shorter ones are ignored.
namespace AisMinimumPayload {
constexpr uint8_t ClassAPosition = 26;
constexpr uint8_t ClassBPosition = 25;
constexpr uint8_t ClassBExtendedPosition = 54;
constexpr uint8_t ClassAStatic = 75;
constexpr uint8_t ClassBStaticA = 25;
constexpr uint8_t ClassBStaticB = 33;
} // namespace AisMinimumPayload

// Payload offsets (payload byte k is record byte 8 + k).
namespace AisPayload {
constexpr int MessageIdOffset = 0;
constexpr uint8_t MessageIdMask = 0x3F;          // bits 6-7 are the repeat indicator
constexpr int MmsiOffset = 1;
constexpr int LongitudeOffset = 5;               // int32, 1e-7 degree
constexpr int LatitudeOffset = 9;                // int32, 1e-7 degree
constexpr int CogOffset = 14;                    // u16, 1e-4 rad
constexpr int SogOffset = 16;                    // u16, 0.01 m/s
constexpr int NavStatusOffset = 25;              // class A position report only
} // namespace AisPayload

namespace AisExtendedPosition {
constexpr int ShipTypeOffset = 20;
constexpr int LengthOffset = 24;                 // u16, 0.1 m
constexpr int BeamOffset = 26;                   // u16, 0.1 m
constexpr int NameOffset = 32;
} // namespace AisExtendedPosition

namespace AisClassAStatic {
constexpr int ImoOffset = 5;
constexpr int CallsignOffset = 9;
constexpr int NameOffset = 16;
constexpr int ShipTypeOffset = 36;
constexpr int LengthOffset = 37;
constexpr int BeamOffset = 39;
constexpr int DraughtOffset = 51;                // u16, counted here in 0.1 m like length and beam
constexpr int DestinationOffset = 53;
} // namespace AisClassAStatic

namespace AisClassBStaticA {
constexpr int NameOffset = 5;
} // namespace AisClassBStaticA

namespace AisClassBStaticB {
constexpr int ShipTypeOffset = 5;
constexpr int CallsignOffset = 13;
constexpr int LengthOffset = 20;
constexpr int BeamOffset = 22;
} // namespace AisClassBStaticB

constexpr uint8_t AisCallsignChars = 7;
constexpr uint8_t AisNameChars = 20;
constexpr uint8_t AisDestinationChars = 20;

constexpr int32_t AisCoordinateNotAvailable = 0x7FFFFFFF;
constexpr double AisCoordinateUnitsPerDegree = 10000000.0;
constexpr float AisCogUnitsPerRadian = 10000.0f;
constexpr float AisSogUnitsPerMetrePerSecond = 100.0f;
constexpr float AisSizeUnitsPerMetre = 10.0f;
constexpr uint8_t AisShipTypeNotReceived = 255;
constexpr uint16_t AisU16NotAvailable = 0xFFFF;
constexpr uint32_t AisU32NotAvailable = 0xFFFFFFFF;

// A position is usable when neither coordinate is the "not available" value
// and both lie on the globe (some receivers send 91 and 181 instead).
bool aisPositionAvailable(int32_t rawLon, int32_t rawLat);


class AISVessel
{
public:
    AISVessel(unsigned int mmsi, int pointsInterval);

    // The name, or "MMSI " and the nine-digit MMSI for a vessel without one.
    QString GetPrintableName() const;

    // Appends the position unless it is (0, 0), a jump of more than 100 km
    // from the last one, or closer in time than pointsInterval to it.
    bool addPosition(const AISPosition &p);

    // Copies an AIS text field of at most maxLen bytes into dst (which holds
    // maxLen + 1): stops at 0x00 or 0xFF, turns '@' into a space and drops
    // trailing spaces. A field that starts with 0x00 or 0xFF leaves dst as it was.
    static void copyChars(char *dst, const unsigned char *src, unsigned char maxLen);

    // Decoders take a whole fast-packet record whose 8 + byte 7 bytes are
    // readable; a payload shorter than the message's minimum is ignored.
    void AIS_Class_A_Position_Report_129038(const unsigned char *record, qint64 time, unsigned short ms);
    void AIS_Class_B_Position_Report_129039(const unsigned char *record, qint64 time, unsigned short ms);
    void AIS_Class_B_Extended_Position_Report_129040(const unsigned char *record, qint64 time, unsigned short ms);
    void AIS_Class_A_Static_and_Voyage_Related_Data_129794(const unsigned char *record);
    void AIS_Class_B_static_Part_A_129809(const unsigned char *record);
    void AIS_Class_B_static_Part_B_129810(const unsigned char *record);

    uint32_t mmsi;
    uint32_t imo = 0;
    char callsign[10] = {};
    char name[25] = {};
    uint8_t shipType = AisShipTypeNotReceived;
    float length = 0;                            // m
    float beam = 0;                              // m
    float draught = 0;                           // m
    char destination[25] = {};
    bool classA = true;
    int pointsInterval;                          // seconds; 0 keeps every position
    AISTrack positions;                          // in the order they were kept

private:
    void takePosition(const unsigned char *payload, qint64 time, unsigned short ms, uint8_t navStatus);
    void fillTypeAndSize(const unsigned char *payload, int shipTypeOffset, int lengthOffset, int beamOffset);
};

class AISFleet : private QObject
{
public:
    AISFleet();
    ~AISFleet() override;

    // Point spacing for vessels created from now on, from the output interval.
    void SetPointsInterval(long long intervalMs);

    // Takes one AIS record (see AISVessel's decoders for what must be readable)
    // with its UTC time; other records and short payloads are ignored.
    void AddData(const unsigned char *record, qint64 time, unsigned short ms);

    // The vessel with this MMSI, created at the front of the list when new.
    AISVessel *findVessel(unsigned int mmsi);

    void SortVesselsByName();

    static QString GetVesselTypeString(unsigned char type);

    // Positions all vessels together hold in memory before they go to a
    // temporary file (see aistrack.h).
    void SetPositionsInMemory(size_t positions) { spill.setBound(positions); }
    const AISPositionSpill &positionSpill() const { return spill; }

    std::deque<std::unique_ptr<AISVessel>> vessels;   // newest first until sorted
    int pointsInterval = 0;

private:
    void AIS_Class_A_Position_Report_129038(const unsigned char *record, qint64 time, unsigned short ms);
    void AIS_Class_B_Position_Report_129039(const unsigned char *record, qint64 time, unsigned short ms);
    void AIS_Class_B_Extended_Position_Report_129040(const unsigned char *record, qint64 time, unsigned short ms);
    void AIS_Class_A_Static_and_Voyage_Related_Data_129794(const unsigned char *record, qint64 time,
                                                           unsigned short ms);
    void AIS_Class_B_static_Part_A_129809(const unsigned char *record, qint64 time, unsigned short ms);
    void AIS_Class_B_static_Part_B_129810(const unsigned char *record, qint64 time, unsigned short ms);

    struct Message {
        uint32_t pgn;
        uint8_t minPayload;
        void (AISFleet::*step)(const unsigned char *, qint64, unsigned short);
    };
    static const Message Messages[];

    std::unordered_map<uint32_t, AISVessel *> byMmsi;
    AISPositionSpill spill;
};

// Printable names compared as 16-bit code units, case-sensitive.
bool vesselNameLessThan(const AISVessel *a, const AISVessel *b);
