#pragma once
// Test access to a reader's point: its value arrays by name, and messages
// handed to the dispatch as records.

#include "optionmask.h"
#include "readerprobe.h"

#include <QString>
#include <QVector>

class PointProbe : public ReaderProbe
{
public:
    explicit PointProbe(uint64_t mask = OptDataBits) : ReaderProbe(mask) {}

    using LogReader::dispatchMessage;
    using LogReader::onPosition129025;
    using LogReader::pointAccMs;

    // One message as a record of the recorder's layout, handed to the dispatch.
    void feed(uint32_t pgn, const QByteArray &payload, uint8_t source = 1)
    {
        DatBuilder b;
        b.record(0, pgn, payload, source);
        dispatchMessage(bytesOf(b.bytes()), b.size());
    }
};

// A value array of the point and its validity flag, by the name the header uses.
struct ArrayRef {
    QString name;
    bool *valid;
    double *stat;
};

inline QVector<ArrayRef> pointArrays(LogReader &r)
{
    QVector<ArrayRef> a{
        {"depth", &r.depthValid, r.depth},
        {"tws", &r.trueWindValid, r.tws},
        {"twd", &r.trueWindValid, r.twd},
        {"twa", &r.twaValid, r.twa},
        {"aws", &r.apparentWindValid, r.aws},
        {"awa", &r.apparentWindValid, r.awa},
        {"stw", &r.stwValid, r.stw},
        {"sog", &r.sogValid, r.sog},
        {"cog", &r.cogValid, r.cog},
        {"heading", &r.headingValid, r.heading},
        {"battery1", &r.battery1Valid, r.battery1},
        {"battery2", &r.battery2Valid, r.battery2},
        {"atmPressure", &r.atmPressureValid, r.atmPressure},
        {"airTemp", &r.airTempValid, r.airTemp},
        {"waterTemp", &r.waterTempValid, r.waterTemp},
        {"insideTemp", &r.insideTempValid, r.insideTemp},
        {"fridgeTemp", &r.fridgeTempValid, r.fridgeTemp},
        {"freezerTemp", &r.freezerTempValid, r.freezerTemp},
        {"liveWellTemp", &r.liveWellTempValid, r.liveWellTemp},
        {"baitWellTemp", &r.baitWellTempValid, r.baitWellTemp},
        {"engineRoomTemp", &r.engineRoomTempValid, r.engineRoomTemp},
        {"heatingTemp", &r.heatingTempValid, r.heatingTemp},
        {"mainCabinTemp", &r.mainCabinTempValid, r.mainCabinTemp},
        {"humidityInside", &r.humidityInsideValid, r.humidityInside},
        {"humidityOutside", &r.humidityOutsideValid, r.humidityOutside},
        {"logTotal", &r.logValid, r.logTotal},
        {"logTrip", &r.logValid, r.logTrip},
        {"yaw", &r.yawValid, r.yaw},
        {"pitch", &r.pitchValid, r.pitch},
        {"roll", &r.rollValid, r.roll},
        {"trimTabPort", &r.trimTabPortValid, r.trimTabPort},
        {"trimTabStbd", &r.trimTabStbdValid, r.trimTabStbd},
        {"rot", &r.rotValid, r.rot},
    };
    const auto indexed = [](const char *name, int i) { return QStringLiteral("%1[%2]").arg(name).arg(i); };
    for (int i = 0; i < LoadCellCount; ++i)
        a.append({indexed("loadCell", i), &r.loadCellValid[i], r.loadCell[i]});
    for (int i = 0; i < TankCount; ++i)
        a.append({indexed("tankLevel", i), &r.tankLevelValid[i], r.tankLevel[i]});
    for (int i = 0; i < RudderCount; ++i)
        a.append({indexed("rudder", i), &r.rudderValid[i], r.rudder[i]});
    for (int e = 0; e < EngineCount; ++e) {
        a.append({indexed("engineRpm", e), &r.engineRpmValid[e], r.engineRpm[e]});
        a.append({indexed("engineHours", e), &r.engineHoursValid[e], r.engineHours[e]});
        a.append({indexed("fuelRate", e), &r.fuelRateValid[e], r.fuelRate[e]});
        a.append({indexed("exhaustTemp", e), &r.exhaustTempValid[e], r.exhaustTemp[e]});
        a.append({indexed("boostPressure", e), &r.boostPressureValid[e], r.boostPressure[e]});
        a.append({indexed("oilPressure", e), &r.oilPressureValid[e], r.oilPressure[e]});
        a.append({indexed("oilTemp", e), &r.oilTempValid[e], r.oilTemp[e]});
        a.append({indexed("engineTemp", e), &r.engineTempValid[e], r.engineTemp[e]});
        a.append({indexed("coolantPressure", e), &r.coolantPressureValid[e], r.coolantPressure[e]});
        a.append({indexed("engineLoad", e), &r.engineLoadValid[e], r.engineLoad[e]});
        a.append({indexed("gearOilPressure", e), &r.gearOilPressureValid[e], r.gearOilPressure[e]});
        a.append({indexed("gearOilTemp", e), &r.gearOilTempValid[e], r.gearOilTemp[e]});
    }
    return a;
}

// The names of the arrays whose flag is set, sorted.
inline QStringList validArrays(const QVector<ArrayRef> &arrays)
{
    QStringList names;
    for (const ArrayRef &a : arrays)
        if (*a.valid)
            names << a.name;
    names.sort();
    return names;
}

inline QStringList validArrays(LogReader &r)
{
    return validArrays(pointArrays(r));
}
