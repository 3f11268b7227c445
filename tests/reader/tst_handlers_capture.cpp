// The message handlers on real traffic, checked against a decoder nobody here
// wrote: canboat's analyzerjs decodes the capture lines a recording was made
// from, the handlers decode the recording's records, message by message, and
// every quantity must agree within its field's resolution. The rules that
// are the system's own (which instance or reference feeds which array, the
// not-available codes, 273.1 K for fields in 0.1 K) are applied to the
// decoder's fields; the field decoding itself comes from the decoder.

#include "pointprobe.h"
#include "shareddata.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include "tools.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double KelvinZero = 273.15;
constexpr double KelvinZeroOfDeciKelvin = 273.1;

// Half the resolution of each kind of field, in the reader's units.
constexpr double AngleTolerance = 0.00005 * 180 / Pi + 1e-9;     // 0.0001 rad
constexpr double CentiTolerance = 0.005 + 1e-9;                  // 0.01 m/s, V, K
constexpr double DepthTolerance = 0.005 + 0.0005 + 1e-9;         // 0.01 m plus 0.001 m
constexpr double DeciTolerance = 0.05 + 1e-9;                    // 0.1 kPa, L/h, K
constexpr double PercentTolerance = 0.002 + 1e-9;                // 0.004 %
constexpr double HectoPascalTolerance = 0.5 + 1e-9;              // 1 hPa
constexpr double PressureTolerance = 0.00005 + 1e-9;             // 0.1 Pa in hPa
constexpr double RpmTolerance = 0.125 + 1e-9;
constexpr double RateTolerance = 1.5625e-8 * 180 / Pi * 60 + 1e-6; // 3.125e-8 rad/s in degrees per minute
constexpr double LogTolerance = 0.5 / 1852 + 1e-12;              // 1 m in nautical miles

const QSet<uint32_t> ComparedPgns{127245, 127250, 127251, 127257, 127488, 127489, 127505, 127508, 128259,
                                  128267, 128275, 129026, 130306, 130310, 130311, 130312, 130313, 130314};

struct CaptureMessage {
    int lineNumber;
    uint32_t pgn;
    uint8_t source;
    QByteArray payload;
    QByteArray line; // as handed to the decoder
};

struct Want {
    QString name;
    double value;
    double tolerance;
};

struct Expected {
    QVector<Want> arrays;
    int tank = -1;           // the tank whose capacity is expected, or -1
    int tankCapacity = -1;
};

QString analyzerPath()
{
    return QStringLiteral(PLIX_CANBOAT_ANALYZER);
}

// The capture's messages of the compared PGNs that the recording holds:
// fast packets whole, single frames of up to 8 bytes. Each line gets a time
// of its own so that the decoder's answer names the line it came from.
QVector<CaptureMessage> readCapture(const QString &path)
{
    QVector<CaptureMessage> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // A fixed base time; the kept message at index i is stamped base plus i milliseconds, and
    // decodeWithAnalyzer subtracts the same base to recover i.
    const qint64 base = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    int lineNumber = 0;
    while (!f.atEnd()) {
        // trimmed() drops the line ending and any surrounding blanks before the fields are split.
        const QByteArray line = f.readLine().trimmed();
        ++lineNumber;
        const QList<QByteArray> fields = line.split(',');
        // Lines starting with '#' and lines with fewer than six comma-separated fields are
        // skipped, but lineNumber has already advanced, so it stays the line's position in the
        // file.
        if (fields.size() < 6 || line.startsWith('#'))
            continue;
        // Field 2 is the PGN, field 3 the source, field 5 the byte count, and the payload bytes
        // follow from field 6 as hex.
        const uint32_t pgn = fields[2].toUInt();
        const int length = fields[5].toInt();
        // A message is dropped if its PGN is not compared, if the line holds fewer bytes than its
        // count claims, or if it is a single-frame PGN longer than 8 bytes.
        if (!ComparedPgns.contains(pgn) || fields.size() < 6 + length || (!isFastPGN(pgn) && length > 8))
            continue;
        CaptureMessage m{lineNumber, pgn, uint8_t(fields[3].toUInt()), {}, {}};
        // A byte that fails to parse as hex becomes 0, because toUInt returns 0 on failure.
        for (int i = 0; i < length; ++i)
            m.payload.append(char(fields[6 + i].toUInt(nullptr, 16)));
        // The stamp uses out.size(), the message's index in the result, not its line number. For
        // example, the third kept message is stamped base plus 2 ms.
        const QByteArray stamp =
            QDateTime::fromMSecsSinceEpoch(base + out.size(), Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
        // mid() from the first comma keeps that comma and every field after the original
        // timestamp, so only the time is replaced.
        m.line = stamp + line.mid(line.indexOf(','));
        out.append(m);
    }
    return out;
}

// The decoder's fields of every message, by the index of its line.
bool decodeWithAnalyzer(const QVector<CaptureMessage> &messages, QVector<QJsonObject> &fields, QString &error)
{
    // Every message goes to the decoder in a single run on standard input, one line each, in index
    // order.
    QByteArray input;
    for (const CaptureMessage &m : messages)
        input += m.line + '\n';
    const ToolRun node = runTool(findTool(QStringLiteral("node")), {analyzerPath(), QStringLiteral("--no-enums")},
                                 QString(), input);
    if (!node.ok()) {
        error = QStringLiteral("analyzerjs failed: ") + QString::fromLocal8Bit(node.err.left(2000));
        return false;
    }
    // This base must match the one in readCapture, or every index would be shifted.
    const qint64 base = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    fields = QVector<QJsonObject>(messages.size());
    QVector<bool> seen(messages.size());
    // Each nonblank output line is parsed as one JSON object describing one decoded message.
    for (const QByteArray &line : node.out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // The message's index is the decoded timestamp minus the base, in milliseconds.
        const qint64 index =
            QDateTime::fromString(o.value("timestamp").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch() - base;
        // An index out of range, or one already seen, fails the whole decode so that no message's
        // fields are overwritten.
        if (index < 0 || index >= messages.size() || seen[int(index)]) {
            error = QStringLiteral("unexpected decoder output: ") + QString::fromUtf8(line.left(200));
            return false;
        }
        seen[int(index)] = true;
        fields[int(index)] = o.value("fields").toObject();
    }
    // Any message the decoder produced no line for fails the decode, so every entry of fields
    // belongs to its own message.
    const int missing = int(std::count(seen.begin(), seen.end(), false));
    if (missing > 0) {
        error = QStringLiteral("the decoder left %1 lines out").arg(missing);
        return false;
    }
    return true;
}

// Only a JSON number counts. A missing or string value returns false and leaves *v unchanged.
bool num(const QJsonObject &f, const char *key, double *v)
{
    const QJsonValue value = f.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    *v = value.toDouble();
    return true;
}

// An enumeration or instance field; a field the decoder left out holds all ones.
int code(const QJsonObject &f, const char *key, int allOnes)
{
    const QJsonValue value = f.value(QLatin1String(key));
    // A missing or non-numeric field yields the given default. For example, a wind message without
    // Reference gets 7, which matches no wind branch, so it feeds nothing.
    return value.isDouble() ? value.toInt() : allOnes;
}

double degrees(double radians)
{
    return radians * 180 / Pi;
}

// Raw count of a field from its decoded value.
long long rawOf(double value, double resolution)
{
    // Rounds to the nearest whole count. For example, a deviation of -0.0001 rad at resolution
    // 0.0001 gives -1, which is how a raw not-available code is recognised after decoding.
    return std::llround(value / resolution);
}

// The array of a temperature source of the temperature messages, or empty.
QString temperatureArray(int source)
{
    static const char *const names[] = {"waterTemp",      "airTemp",       "insideTemp",   "engineRoomTemp",
                                        "mainCabinTemp",  "liveWellTemp",  "baitWellTemp", "fridgeTemp",
                                        "heatingTemp",    nullptr,         nullptr,        nullptr,
                                        nullptr,          "freezerTemp"};
    // Sources 9 to 12, negative sources and sources past the end all give an empty name.
    return source >= 0 && source < int(std::size(names)) && names[source] ? QLatin1String(names[source]) : QString();
}

QString indexed(const char *name, int i)
{
    // For example, indexed("rudder", 1) gives "rudder[1]".
    return QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i);
}

// Temperatures of 0.01 K are not available above 0xFFFC.
bool centiKelvinAvailable(double kelvin)
{
    // For example, 655.33 K is raw 65533, which is above 0xFFFC (65532) and so not available.
    return rawOf(kelvin, 0.01) <= 0xFFFC;
}

// Returns the arrays one message should fill, with their values in the reader's units, taken from
// the decoder's fields. A PGN without a case expects nothing.
Expected expectedFor(uint32_t pgn, const QJsonObject &f)
{
    Expected e;
    QVector<Want> &w = e.arrays;
    double a, b;
    switch (pgn) {
    case 130306: {
        const int reference = code(f, "Reference", 7);
        if (num(f, "Wind Speed", &a) && num(f, "Wind Angle", &b)) {
            if (reference == 2)
                w << Want{"aws", a, CentiTolerance} << Want{"awa", degrees(b), AngleTolerance};
            else if (reference == 0)
                w << Want{"tws", a, CentiTolerance} << Want{"twd", degrees(b), AngleTolerance};
        }
        break;
    }
    case 127250: {
        const int reference = code(f, "Reference", 3);
        const bool hasHeading = num(f, "Heading", &a);
        // A deviation whose raw count is -1 is treated as absent.
        const bool hasDeviation = num(f, "Deviation", &b) && rawOf(b, 0.0001) != -1;
        // The heading is taken as it stands for references 0 and 3 or when there is no deviation.
        // Only reference 1 adds the deviation, and the tolerance is doubled because two rounded
        // fields are summed. For example, 1.0 rad plus 0.01 rad gives 57.2958 + 0.5730 = 57.8688
        // degrees.
        if (reference == 0 || reference == 3 || !hasDeviation) {
            if (hasHeading)
                w << Want{"heading", degrees(a), AngleTolerance};
        } else if (reference == 1 && hasHeading) {
            w << Want{"heading", degrees(a) + degrees(b), 2 * AngleTolerance};
        }
        break;
    }
    case 129026:
        // COG is expected only with reference 0, while SOG is expected whatever the reference.
        if (code(f, "COG Reference", 3) == 0 && num(f, "COG", &a))
            w << Want{"cog", degrees(a), AngleTolerance};
        if (num(f, "SOG", &a))
            w << Want{"sog", a, CentiTolerance};
        break;
    case 128259:
        if (num(f, "Speed Water Referenced", &a))
            w << Want{"stw", a, CentiTolerance};
        if (num(f, "Speed Ground Referenced", &a))
            w << Want{"sog", a, CentiTolerance};
        break;
    case 128267:
        if (num(f, "Depth", &a)) {
            // A depth without an offset is compared as the depth alone.
            if (!num(f, "Offset", &b))
                b = 0;
            w << Want{"depth", a + b, DepthTolerance};
        }
        break;
    case 127257:
        if (num(f, "Yaw", &a))
            w << Want{"yaw", degrees(a), AngleTolerance};
        if (num(f, "Pitch", &a))
            w << Want{"pitch", degrees(a), AngleTolerance};
        if (num(f, "Roll", &a))
            w << Want{"roll", degrees(a), AngleTolerance};
        break;
    case 127251:
        if (num(f, "Rate", &a))
            w << Want{"rot", degrees(a) * 60, RateTolerance};
        break;
    case 127245: {
        const int instance = code(f, "Instance", 255);
        // Instance 0, and a missing instance (255), feed rudder[0]. Instance 1 feeds rudder[1].
        // Any other instance feeds nothing.
        if (num(f, "Position", &a) && (instance == 0 || instance == 1 || instance == 255))
            w << Want{indexed("rudder", instance == 1 ? 1 : 0), degrees(a), AngleTolerance};
        break;
    }
    case 127505: {
        const int instance = code(f, "Instance", 15);
        const int type = code(f, "Type", 15);
        // Only types 0, 1 and 5 map to a first tank. The instance is added to it, and the check
        // below limits it to 0 or 1.
        const int first = type == 0 ? TankFuel1 : type == 1 ? TankWater1 : type == 5 ? TankBlackWater1 : -1;
        // A level whose raw count is -1 (not available) leaves the message expecting nothing, not
        // even a capacity.
        if (num(f, "Level", &a) && rawOf(a, 0.004) != -1 && instance < 2 && first >= 0) {
            e.tank = first + instance;
            w << Want{indexed("tankLevel", e.tank), a, PercentTolerance};
            // The capacity is rounded half up. Below 1 it stays at -1, so the test then requires
            // the point's capacity for that tank to be -1.
            if (num(f, "Capacity", &b) && std::floor(b + 0.5) >= 1)
                e.tankCapacity = int(std::floor(b + 0.5));
        }
        break;
    }
    case 127508: {
        const int instance = code(f, "Instance", 255);
        if (num(f, "Voltage", &a) && (instance == 0 || instance == 1))
            w << Want{instance == 0 ? "battery1" : "battery2", a, CentiTolerance};
        break;
    }
    case 127488: {
        const int instance = code(f, "Instance", 255);
        // Instances at or past EngineCount, including a missing one (255), expect nothing.
        if (instance >= EngineCount)
            break;
        if (num(f, "Speed", &a))
            w << Want{indexed("engineRpm", instance), a, RpmTolerance};
        if (num(f, "Boost Pressure", &a))
            w << Want{indexed("boostPressure", instance), a / 1000, DeciTolerance};
        break;
    }
    case 127489: {
        const int instance = code(f, "Instance", 255);
        if (instance >= EngineCount)
            break;
        // Engine hours arrive as an "h:m:s" string, so they are parsed by hand.
        const QStringList hms = f.value("Total Engine hours").toString().split(QLatin1Char(':'));
        if (hms.size() == 3) {
            const qint64 seconds = hms[0].toLongLong() * 3600 + hms[1].toInt() * 60 + hms[2].toInt();
            // Integer division truncates to whole minutes, and the match must be exact. For
            // example, "1234:05:59" is 4442759 s, which gives 74045 minutes.
            w << Want{indexed("engineHours", instance), double(seconds / 60), 0};
        }
        // A negative fuel rate is never expected.
        if (num(f, "Fuel Rate", &a) && a >= 0)
            w << Want{indexed("fuelRate", instance), a, DeciTolerance};
        if (num(f, "Oil pressure", &a))
            w << Want{indexed("oilPressure", instance), a / 1000, DeciTolerance};
        if (num(f, "Oil temperature", &a))
            w << Want{indexed("oilTemp", instance), a - KelvinZeroOfDeciKelvin, DeciTolerance};
        if (num(f, "Temperature", &a))
            w << Want{indexed("engineTemp", instance), a - KelvinZero, CentiTolerance};
        if (num(f, "Coolant Pressure", &a))
            w << Want{indexed("coolantPressure", instance), a / 1000, DeciTolerance};
        // Only loads from 0 to 124 are compared, and they must match exactly.
        if (num(f, "Engine Load", &a) && a >= 0 && a <= 124)
            w << Want{indexed("engineLoad", instance), a, 0};
        break;
    }
    case 130310:
        if (num(f, "Water Temperature", &a) && centiKelvinAvailable(a))
            w << Want{"waterTemp", a - KelvinZero, CentiTolerance};
        if (num(f, "Outside Ambient Air Temperature", &a) && centiKelvinAvailable(a))
            w << Want{"airTemp", a - KelvinZero, CentiTolerance};
        // Pa divided by 100 gives hPa.
        if (num(f, "Atmospheric Pressure", &a))
            w << Want{"atmPressure", a / 100, HectoPascalTolerance};
        break;
    case 130311: {
        const int humiditySource = code(f, "Humidity Source", 3);
        // Humidity source 0 feeds the inside array and 1 the outside. A missing source (3) or any
        // other value feeds nothing.
        if (num(f, "Humidity", &a) && humiditySource < 2)
            w << Want{humiditySource == 0 ? "humidityInside" : "humidityOutside", a, PercentTolerance};
        const int source = code(f, "Temperature Source", 63);
        // Only temperature sources 0 to 4 are used; each is named through temperatureArray.
        if (num(f, "Temperature", &a) && centiKelvinAvailable(a) && source <= 4)
            w << Want{temperatureArray(source), a - KelvinZero, CentiTolerance};
        // Pressure is counted in 100 Pa steps here, and counts above 0xFFFC are not available.
        if (num(f, "Atmospheric Pressure", &a) && rawOf(a, 100) <= 0xFFFC)
            w << Want{"atmPressure", a / 100, HectoPascalTolerance};
        break;
    }
    case 130312: {
        // Any source with a name in temperatureArray feeds its array, but only from instance 0.
        const QString array = temperatureArray(code(f, "Source", 255));
        if (num(f, "Actual Temperature", &a) && centiKelvinAvailable(a) && code(f, "Instance", 255) == 0
            && !array.isEmpty())
            w << Want{array, a - KelvinZero, CentiTolerance};
        break;
    }
    case 130313: {
        const int source = code(f, "Source", 255);
        if (num(f, "Actual Humidity", &a) && code(f, "Instance", 255) == 0 && source < 2)
            w << Want{source == 0 ? "humidityInside" : "humidityOutside", a, PercentTolerance};
        break;
    }
    case 130314:
        // Only instance 0 with source 0 feeds atmPressure.
        if (num(f, "Pressure", &a) && code(f, "Instance", 255) == 0 && code(f, "Source", 255) == 0)
            w << Want{"atmPressure", a / 100, PressureTolerance};
        break;
    case 128275:
        // Both logs must be present. Metres are divided by 1852 to give nautical miles.
        if (num(f, "Log", &a) && num(f, "Trip Log", &b))
            w << Want{"logTotal", a / 1852, LogTolerance} << Want{"logTrip", b / 1852, LogTolerance};
        break;
    default:
        break;
    }
    return e;
}

} // namespace

class TestHandlersCapture : public QObject
{
    Q_OBJECT
private slots:
    void agreeWithAnalyzer_data();
    void agreeWithAnalyzer();
};

// Each row pairs a recording with the capture it was made from. covered lists arrays that must be
// compared at least once, so a row cannot pass by comparing nothing.
void TestHandlersCapture::agreeWithAnalyzer_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QStringList>("covered");
    QTest::newRow("dirona") << "data/dirona.DAT" << "data/captures/dirona-actisense-serial.raw"
                            << QStringList{"aws",        "awa",        "heading",     "cog",      "sog",
                                           "depth",      "waterTemp",  "battery2",    "yaw",      "rot",
                                           "stw",        "airTemp",    "atmPressure", "logTotal", "humidityOutside",
                                           "tankLevel[2]"};
    QTest::newRow("susteranna") << "data/susteranna.DAT" << "data/captures/susteranna-actisense-serial.raw"
                                << QStringList{"aws",           "awa",          "tws",         "twd",   "heading",
                                               "cog",           "sog",          "depth",       "waterTemp",
                                               "engineRpm[0]",  "engineHours[0]", "engineTemp[0]", "rudder[0]",
                                               "pitch",         "roll",         "stw",         "atmPressure",
                                               "logTotal"};
}

// Pairs the i-th compared message of the capture with the i-th compared record of the recording.
// It checks that their bytes match, dispatches the record on its own, and checks that exactly the
// expected arrays were filled, each within tolerance.
void TestHandlersCapture::agreeWithAnalyzer()
{
    QFETCH(QString, recording);
    QFETCH(QString, capture);
    QFETCH(QStringList, covered);
    PLIX_REQUIRE_SHARED(datPath, recording);
    PLIX_REQUIRE_SHARED(capturePath, capture);
    // The decoder runs under Node.js, so the test cannot run without it or without the decoder
    // script.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        PLIX_CHECKER_MISSING("Node.js is not installed");
    if (!QFile::exists(analyzerPath()))
        PLIX_CHECKER_MISSING("@canboat/canboatjs is not installed in the build tree");

    const QVector<CaptureMessage> messages = readCapture(capturePath);
    // Over 1000 messages shows the capture was found and read.
    QVERIFY(messages.size() > 1000);
    QVector<QJsonObject> fields;
    QString error;
    QVERIFY2(decodeWithAnalyzer(messages, fields, error), qPrintable(error));

    PointProbe reader;
    QCOMPARE(reader.open(datPath), 0);
    QList<QByteArray> records;
    // The same PGN filter as readCapture, with service records excluded, is what lets records and
    // messages line up by index.
    for (const QByteArray &r : reader.readAll())
        if (!isServiceRecord(bytesOf(r)) && ComparedPgns.contains(getPGN(recordId(bytesOf(r)))))
            records << r;
    QCOMPARE(records.size(), messages.size());

    // One point, reset for every message: the arrays' flags say what each message fed.
    PointProbe point;
    const QVector<ArrayRef> arrays = pointArrays(point);
    QHash<QString, ArrayRef> byName;
    for (const ArrayRef &a : arrays)
        byName.insert(a.name, a);
    QMap<QString, int> compared;
    for (int i = 0; i < messages.size(); ++i) {
        const CaptureMessage &m = messages[i];
        const QString where = QStringLiteral("capture line %1 (PGN %2)").arg(m.lineNumber).arg(m.pgn);
        const QByteArray &record = records[i];
        uint8_t source = 0;
        QCOMPARE(getPGN(recordId(bytesOf(record)), &source), m.pgn);
        QCOMPARE(source, m.source);
        // The payload sits after the fast-packet header for fast PGNs and at the record's data
        // offset otherwise.
        const int payloadStart = isFastPGN(m.pgn) ? FastPacketHeaderSize : RecordDataOffset;
        QVERIFY2(record.mid(payloadStart, m.payload.size()) == m.payload, qPrintable(where));

        // The reset clears every array's flag, so the flags after dispatch show only what this
        // message fed.
        point.ResetVars();
        point.dispatchMessage(bytesOf(record), record.size());
        const Expected e = expectedFor(m.pgn, fields[i]);
        QStringList names;
        for (const Want &want : e.arrays) {
            names << want.name;
            QVERIFY2(byName.contains(want.name), qPrintable(want.name));
            const ArrayRef &array = byName[want.name];
            // StatLast holds the value most recently fed to the array.
            const double got = array.stat[StatLast];
            QVERIFY2(*array.valid && std::fabs(got - want.value) <= want.tolerance,
                     qPrintable(QStringLiteral("%1: %2 is %3, the decoder says %4")
                                    .arg(where, want.name)
                                    .arg(got, 0, 'g', 12)
                                    .arg(want.value, 0, 'g', 12)));
            ++compared[want.name];
        }
        // The expected names are sorted so they can be compared as a list with the arrays the
        // point reports as valid. Any array fed beyond the expected ones fails the test.
        names.sort();
        const QStringList decoded = validArrays(arrays);
        QVERIFY2(decoded == names, qPrintable(QStringLiteral("%1: decoded %2, expected %3")
                                                  .arg(where, decoded.join(','), names.join(','))));
        // The capacity is checked whenever a tank was expected, including the case where it must
        // still be -1.
        if (e.tank >= 0)
            QVERIFY2(point.tankCapacity[e.tank] == e.tankCapacity, qPrintable(where));
    }
    // Prints how many messages were compared for each array.
    qInfo() << "compared:" << compared;
    // Every array listed for the row must have been compared at least once.
    for (const QString &name : covered)
        QVERIFY2(compared.value(name) > 0, qPrintable(QStringLiteral("no message compared for ") + name));
}

QTEST_GUILESS_MAIN(TestHandlersCapture)
#include "tst_handlers_capture.moc"
