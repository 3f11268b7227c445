/*
 * Tests the CSV output of XmlWriter. Each test opens a writer on a file in a fresh temporary
 * folder and calls Begin, BeginPoint, AddPointTime, EndPoint and End in that order. It then
 * compares the file byte for byte or reads it back with a CSV reader. XmlWriterTestPeer fills
 * cells the way the quantity operations do. The expected files show the table cut down after End
 * to Time, the position and the columns some row filled, unless the fields cannot be split cleanly
 * or the pruned copy fails to write, in which case the full table stays. Other tests cover column
 * names, decimal characters, locales, write failures under a file size limit, and rows that are
 * never written.
 */
#include "clocale.h"
#include "csvcolumns.h"
#include "externalcheck.h"
#include "filesizelimit.h"
#include "loadcells.h"
#include "statrecord.h"
#include "writertest.h"
#include "xmlwriter.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Fills cells the way the quantity operations do.
class XmlWriterTestPeer
{
public:
    // Passes the column through cellOf before calling the writer's own setTable. Kind is a plain
    // int so the data tables can give the numbers 1 to 6 directly; setTableKinds shows that kind 6
    // fills none of the Depth cells.
    static void setTable(XmlWriter &w, int column, const double *stat, int kind)
    {
        w.setTable(cellOf(column), stat, CellKind(kind));
    }
    // Sets the text the Audio field shows and puts 0 in the Audio column's cell. rowFormat expects
    // that text, blanks and all, unquoted as the last field of that row.
    static void setAudio(XmlWriter &w, const QByteArray &text)
    {
        w.csvAudio = text;
        w.cells[cellOf(ColAudio)] = 0;
    }
};

namespace {

// StatMin, StatMax, StatLast, StatAtPoint, StatAverage, StatMedian
struct Stat {
    // Braces fill the leading slots in the order above and zero the rest. For example, depth{{2.5,
    // 3.5, 3.25, 3}} with kind 3 is written as 3.00000, 2.50000, 3.50000: the value at the point,
    // then min, then max.
    double v[StatSlotsMedian];
};

// Column numbers are 1-based, hence column - 1. For example, {ColTime, ColLatitude} with ';' gives
// "Time;Latitude\r\n", the way a pruned table's header starts.
QByteArray joinedHeader(char separator, const QList<int> &columns)
{
    QByteArray line;
    for (int column : columns) {
        if (!line.isEmpty())
            line += separator;
        line += CsvColumnNames[column - 1];
    }
    return line + "\r\n";
}

// The unpruned header; headerWithoutRows shows that it ends in "\n" alone, unlike the "\r\n" after
// each row.
QByteArray fullHeader(char separator)
{
    return csvHeader(separator);
}

} // namespace

class TestCsvWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void columnConstants_data();
    void columnConstants();
    void loadCellColumnsFollowTheCellNames();
    void headerWithoutRows_data();
    void headerWithoutRows();
    void onlyDepthAndSogKept();
    void rowFormat_data();
    void rowFormat();
    void positionAtZero();
    void setTableKinds_data();
    void setTableKinds();
    void unicodeMinusLocale();
    void commaCLocale();
    void pruneBesideOutput_data();
    void pruneBesideOutput();
    void pruneWriteFailureKeepsTable();
    void rowWriteFailureMakesEndFail();
    void rowsThatAreNotWritten();
    void timeCannotBeBrokenDown();
    void gpxOperationsWriteNothing();

private:
    // Replaced in init before each test function, so every test writes into an empty folder and
    // filesIn can demand that only the expected files remain.
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &name) const { return dir->filePath(name); }
};

void TestCsvWriter::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Each row pairs a 1-based column constant with its name, including offsets into grouped columns.
// For example, ColLoadCells + 3 * 49 + 2 is the max column of the fiftieth load cell, since each
// cell takes three columns.
void TestCsvWriter::columnConstants_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    const struct {
        int column;
        const char *name;
    } table[] = {
        {ColTime, "Time"}, {ColLatitude, "Latitude"}, {ColLongitude, "Longitude"}, {ColDepth, "Depth"},
        {ColTws, "TWS"}, {ColTwd, "TWD"}, {ColTwa, "TWA"}, {ColAws, "AWS"}, {ColAwa, "AWA"}, {ColStw, "STW"},
        {ColHeading, "Heading"}, {ColRot, "ROT(d/m)"}, {ColCog, "COG"}, {ColSog, "SOG"},
        {ColAtmPressure, "AtmPressure"}, {ColAirTemp, "AirTemp"}, {ColWaterTemp, "WaterTemp"},
        {ColInsideAirTemp, "InsideAirT"}, {ColMainCabinTemp, "MainCabinT"}, {ColFridgeTemp, "FridgeT"},
        {ColFreezerTemp, "FreezerT"}, {ColLiveWellTemp, "LiveWellT"}, {ColBiteWellTemp, "BiteWellT"},
        {ColEngineRoomTemp, "EngineRoomT"}, {ColHeatingSystemTemp, "HeatingSystemT"},
        {ColHumidityInside, "HumidityInside"}, {ColHumidityOutside, "HumidityOutside"}, {ColBattery1, "Battery1"},
        {ColBattery2, "Battery2"}, {ColLog, "Log"}, {ColTrip, "Trip"}, {ColEngineRpm, "Engine1_RPM"},
        {ColEngineRpm + 9, "Engine4_RPM"}, {ColMotorHours, "MotorHours1(min)"}, {ColMotorHours + 7, "MotorHours4(max)"},
        {ColFuelRate, "FuelRate1"}, {ColFuelRate + 12, "FuelRate4"}, {ColEngineLoad, "EngineLoad1(%)"},
        {ColBoost, "Boost1"}, {ColEngineTemp, "EngineTemp1"}, {ColCoolantPressure, "CoolantPressure1"},
        {ColOilTemp, "OilTemp1"}, {ColOilPressure, "OilPressure1"}, {ColExhaustTemp, "ExhaustTemp1"},
        {ColTransmissionOilTemp, "TransmissionOilTemp1"}, {ColTransmissionOilPressure, "TransmissionOilPressure1"},
        {ColTransmissionOilPressure + 11, "TransmissionOilPressure4(max)"}, {ColYaw, "Yaw"}, {ColPitch, "Pitch"},
        {ColRoll, "Roll"}, {ColRudder, "Rudder"}, {ColRudder2, "Rudder2"}, {ColTrimTabPort, "TrimTabPort"},
        {ColTrimTabStbd, "TrimTabStbd"}, {ColFuelTank1, "Fuel_1(%)"}, {ColFuelTank2, "Fuel_2(%)"},
        {ColWaterTank1, "WaterTank_1(%)"}, {ColWaterTank2, "WaterTank_2(%)"}, {ColBlackTank1, "BlackTank_1(%)"},
        {ColBlackTank2, "BlackTank_2(%)"}, {ColLoadCells, "Forestay"}, {ColLoadCells + 3 * 49 + 2, "MastBase2(max)"},
        {ColAudio, "Audio"},
    };
    for (const auto &row : table)
        QTest::newRow(row.name) << row.column << QString::fromLatin1(row.name);
}

void TestCsvWriter::columnConstants()
{
    QFETCH(int, column);
    QFETCH(QString, name);
    QCOMPARE(QString::fromLatin1(CsvColumnNames[column - 1]), name);
}

// The table names each load cell without blanks, N, N(min), N(max), in the
// order of the cells' own names.
void TestCsvWriter::loadCellColumnsFollowTheCellNames()
{
    // Cell n owns the three columns from ColLoadCells + 3n on. Its name sits at index column - 1,
    // compared ignoring case after the blanks are removed from dy_names; the min and max names sit
    // at the next two indices.
    for (int n = 0; n < LoadCellCount; ++n) {
        const QString cell = QString::fromLatin1(dy_names[n]).remove(QLatin1Char(' '));
        const int column = ColLoadCells + 3 * n;
        QCOMPARE(QString::fromLatin1(CsvColumnNames[column - 1]).toLower(), cell.toLower());
        QCOMPARE(QString::fromLatin1(CsvColumnNames[column]), QString::fromLatin1(CsvColumnNames[column - 1]) + "(min)");
        QCOMPARE(QString::fromLatin1(CsvColumnNames[column + 1]), QString::fromLatin1(CsvColumnNames[column - 1]) + "(max)");
    }
    // The load cell columns run straight up to Audio.
    QCOMPARE(ColLoadCells + 3 * LoadCellCount, int(ColAudio));
}

void TestCsvWriter::headerWithoutRows_data()
{
    QTest::addColumn<bool>("semicolon");
    QTest::newRow("semicolon") << true;
    QTest::newRow("comma") << false;
}

// Without a row the table stays as written: the header alone, ended by "\n".
void TestCsvWriter::headerWithoutRows()
{
    QFETCH(bool, semicolon);
    const char separator = semicolon ? ';' : ',';
    const QString out = path("empty.csv");
    {
        // The last argument picks ';' over ',' as separator; Begin followed by End with no point
        // in between still makes a file.
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), semicolon);
        QVERIFY(w.Begin(0, 0));
        QVERIFY(w.End());
    }
    const QByteArray text = readFile(out);
    // With no row the table is not pruned, so all CsvColumnCount names remain.
    QCOMPARE(text, fullHeader(separator));
    QVERIFY(text.endsWith(";Audio\n") || text.endsWith(",Audio\n"));
    QList<QStringList> rows;
    PLIX_READ_CSV(out, separator, rows);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].size(), CsvColumnCount);
    QCOMPARE(rows[0].first(), QStringLiteral("Time"));
    QCOMPARE(rows[0].last(), QStringLiteral("Audio"));
}

void TestCsvWriter::onlyDepthAndSogKept()
{
    const QString out = path("depth.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(0, 0));
        // Only the first row has a depth, so the second row's three Depth cells are written as
        // empty quoted fields. Latitude and Longitude get seven decimals, the table values five.
        Stat depth{{2.5, 3.5, 3.25, 3}};
        Stat sog{{1, 2, 1.75, 1.5}};
        QVERIFY(w.BeginPoint(59.5, 10.25));
        QVERIFY(w.AddPointTime(SummerTime + 1, 500));
        XmlWriterTestPeer::setTable(w, ColDepth, depth.v, 3);
        XmlWriterTestPeer::setTable(w, ColSog, sog.v, 3);
        QVERIFY(w.EndPoint());
        Stat sog2{{1, 1.5, 1, 1.25}};
        QVERIFY(w.BeginPoint(59.501, 10.251));
        QVERIFY(w.AddPointTime(SummerTime + 2, 0));
        XmlWriterTestPeer::setTable(w, ColSog, sog2.v, 3);
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    // The columns no row filled are gone, leaving Time, the position and the three Depth and three
    // SOG columns: nine fields on every line.
    QCOMPARE(readFile(out), QByteArray("Time;Latitude;Longitude;Depth;Depth(min);Depth(max);SOG;SOG(min);SOG(max)\r\n"
                                       "2024-05-01 10:00:01;59.5000000;10.2500000;3.00000;2.50000;3.50000;1.50000;1.00000;2.00000\r\n"
                                       "2024-05-01 10:00:02;59.5010000;10.2510000;\"\";\"\";\"\";1.25000;1.00000;1.50000\r\n"));
    QList<QStringList> rows;
    PLIX_READ_CSV(out, ';', rows);
    QCOMPARE(rows.size(), 3);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 9);
}

// Each row combines a decimal character with a separator and gives the numbers as the writer puts
// them. A decimal equal to the separator, a quote or an apostrophe gets the number quoted, with
// inner quotes doubled. A Latin-1 decimal is written as its byte, and one outside Latin-1 as '?'.
// When the quoted numbers hold the separator, lines split into more fields than columns and the
// table stays unpruned.
void TestCsvWriter::rowFormat_data()
{
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<bool>("semicolon");
    QTest::addColumn<QByteArrayList>("numbers");  // 1.5, -0.25, 2, latitude 0, longitude 10.5 as written
    QTest::addColumn<bool>("pruned");

    QTest::newRow("dot ;") << QChar('.') << true
                           << QByteArrayList{"1.50000", "-0.25000", "2.00000", "0.0000000", "10.5000000"} << true;
    QTest::newRow("comma ;") << QChar(',') << true
                             << QByteArrayList{"1,50000", "-0,25000", "2,00000", "0,0000000", "10,5000000"} << true;
    QTest::newRow("dot ,") << QChar('.') << false
                           << QByteArrayList{"1.50000", "-0.25000", "2.00000", "0.0000000", "10.5000000"} << true;
    // Every number is quoted and the lines split into more fields: nothing is pruned.
    QTest::newRow("comma ,") << QChar(',') << false
                             << QByteArrayList{"\"1,50000\"", "\"-0,25000\"", "\"2,00000\"", "\"0,0000000\"", "\"10,5000000\""}
                             << false;
    QTest::newRow("quote") << QChar('"') << true
                           << QByteArrayList{"\"1\"\"50000\"", "\"-0\"\"25000\"", "\"2\"\"00000\"", "\"0\"\"0000000\"",
                                             "\"10\"\"5000000\""}
                           << true;
    QTest::newRow("apostrophe") << QChar('\'') << true
                                << QByteArrayList{"\"1'50000\"", "\"-0'25000\"", "\"2'00000\"", "\"0'0000000\"",
                                                  "\"10'5000000\""}
                                << true;
    QTest::newRow("separator itself") << QChar(';') << true
                                      << QByteArrayList{"\"1;50000\"", "\"-0;25000\"", "\"2;00000\"", "\"0;0000000\"",
                                                        "\"10;5000000\""}
                                      << false;
    QTest::newRow("latin-1 middle dot") << QChar(0xB7) << true
                                        << QByteArrayList{"1\xB7" "50000", "-0\xB7" "25000", "2\xB7" "00000",
                                                          "0\xB7" "0000000", "10\xB7" "5000000"}
                                        << true;
    QTest::newRow("outside latin-1") << QChar(0x066B) << true
                                     << QByteArrayList{"1?50000", "-0?25000", "2?00000", "0?0000000", "10?5000000"} << true;
}

void TestCsvWriter::rowFormat()
{
    QFETCH(QChar, decimal);
    QFETCH(bool, semicolon);
    QFETCH(QByteArrayList, numbers);
    QFETCH(bool, pruned);
    const char sep = semicolon ? ';' : ',';
    // The audio text has blanks and a slash but no separator, so the expected row holds it as it
    // stands.
    const QByteArray audio = "00000001.WAV 01:05 Finished / 00000002.WAV 00:10";
    const QString out = path("rows.csv");
    {
        XmlWriter w(out, FormatCsv, false, decimal, semicolon);
        QVERIFY(w.Begin(0, 0));
        // Kind 3 writes the value at the point (1.5), then min (-0.25) and max (2), matching
        // numbers[0] to numbers[2]. A latitude of 0 next to a longitude of 10.5 is still written
        // as a number, unlike the point at 0, 0 in positionAtZero.
        Stat depth{{-0.25, 2, 0, 1.5}};
        QVERIFY(w.BeginPoint(0, 10.5));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        XmlWriterTestPeer::setTable(w, ColDepth, depth.v, 3);
        QVERIFY(w.EndPoint());
        QVERIFY(w.BeginPoint(0, 10.5));
        QVERIFY(w.AddPointTime(SummerTime + 60, 0));
        XmlWriterTestPeer::setAudio(w, audio);
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    const QByteArray text = readFile(out);
    // Pruned to seven fields: Time, the position, the three Depth columns and Audio. The first
    // row's Audio cell is empty with no quotes, while the second row's Depth cells are "\"\"".
    if (pruned) {
        const QByteArray position = numbers[3] + sep + numbers[4] + sep;
        QCOMPARE(text, joinedHeader(sep, {ColTime, ColLatitude, ColLongitude, ColDepth, ColDepth + 1, ColDepth + 2, ColAudio})
                           + "2024-05-01 10:00:00" + sep + position + numbers[0] + sep + numbers[1] + sep + numbers[2]
                           + sep + "\r\n" + "2024-05-01 10:01:00" + sep + position + "\"\"" + sep + "\"\"" + sep + "\"\""
                           + sep + audio + "\r\n");
    } else {
        QVERIFY(text.startsWith(fullHeader(sep)));
        // Unpruned, the row is not spelled out in full; the three depth numbers must be followed
        // by an empty quoted cell.
        QVERIFY(text.contains(sep + numbers[0] + sep + numbers[1] + sep + numbers[2] + sep + "\"\"" + sep));
    }

    // Whatever the separators, a CSV reader finds the same number of fields on every line.
    QList<QStringList> rows;
    PLIX_READ_CSV(out, sep, rows);
    QCOMPARE(rows.size(), 3);
    // rows[0] is the header; quoted empty cells read back as empty strings.
    const int fields = pruned ? 7 : CsvColumnCount;
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), fields);
    QCOMPARE(rows[1][0], QStringLiteral("2024-05-01 10:00:00"));
    QCOMPARE(rows[2][3], QString());
    QCOMPARE(rows[2][fields - 1], QString::fromLatin1(audio));
    QCOMPARE(rows[1][fields - 1], QString());
}

// A point at 0, 0 writes two empty cells and still keeps both columns.
void TestCsvWriter::positionAtZero()
{
    const QString out = path("zero.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(0, 0));
        QVERIFY(w.BeginPoint(0, 0));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    // Both position cells are "\"\"", yet both columns stay, so the table has three fields on each
    // line.
    QCOMPARE(readFile(out), QByteArray("Time;Latitude;Longitude\r\n2024-05-01 10:00:00;\"\";\"\"\r\n"));
}

void TestCsvWriter::setTableKinds_data()
{
    // The slots hold 1 to 6 in the order min, max, last, at point, average, median. Each kind
    // writes its own set of them from the Depth column on. For example, kind 4 gives at point 4,
    // average 5, min 1, max 2 and leaves the fifth cell empty.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("cells");  // the five cells from Depth on

    // min 1, max 2, last 3 (never shown), at point 4, average 5, median 6
    QTest::newRow("1 value at point") << 1 << QByteArray("4.00000;\"\";\"\";\"\";\"\"");
    QTest::newRow("2 min max") << 2 << QByteArray("1.00000;2.00000;\"\";\"\";\"\"");
    QTest::newRow("3 value min max") << 3 << QByteArray("4.00000;1.00000;2.00000;\"\";\"\"");
    QTest::newRow("4 value avg min max") << 4 << QByteArray("4.00000;5.00000;1.00000;2.00000;\"\"");
    QTest::newRow("5 value med avg min max") << 5 << QByteArray("4.00000;6.00000;5.00000;1.00000;2.00000");
    QTest::newRow("other kinds copy nothing") << 6 << QByteArray();
}

void TestCsvWriter::setTableKinds()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, cells);
    const QString out = path("kinds.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(0, 0));
        Stat stat{{1, 2, 3, 4, 5, 6}};
        Stat marker{{7, 7, 7, 7}};
        QVERIFY(w.BeginPoint(1, 1));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        XmlWriterTestPeer::setTable(w, ColDepth, stat.v, kind);
        XmlWriterTestPeer::setTable(w, ColDepth + 5, marker.v, 1);  // keeps the five columns apart from the rest
        QVERIFY(w.EndPoint());
        // A second row with all five filled keeps every column, so the first shows its gaps.
        QVERIFY(w.BeginPoint(1, 1));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        XmlWriterTestPeer::setTable(w, ColDepth, stat.v, 5);
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    // Splitting at '\n' leaves the '\r' at the end of lines[1], the first data row. An empty cells
    // value stands for all five cells as empty quoted fields.
    const QList<QByteArray> lines = readFile(out).split('\n');
    const QByteArray expected = cells.isEmpty() ? QByteArray("\"\";\"\";\"\";\"\";\"\"") : cells;
    QCOMPARE(lines[1], "2024-05-01 10:00:00;1.0000000;1.0000000;" + expected + ";7.00000\r");
}

// Some locales write U+2212 as minus sign, which Latin-1 would turn into "?".
void TestCsvWriter::unicodeMinusLocale()
{
    // The default locale is saved so it can be restored before the comparison, and later tests
    // format numbers as before.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    QVERIFY(QLocale().toString(-2.5).contains(QChar(0x2212)));  // the locale this is about
    const QString out = path("minus.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char(','), true);
        QVERIFY(w.Begin(0, 0));
        // Kind 3 writes the value at the point, -2, then min -1234567.5 and max -0.5. The expected
        // line has ASCII minus signs, the chosen ',' as decimal and no group separators.
        Stat depth{{-1234567.5, -0.5, 0, -2}};
        QVERIFY(w.BeginPoint(-33.875, -151.125));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        XmlWriterTestPeer::setTable(w, ColDepth, depth.v, 3);
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    QLocale::setDefault(saved);
    QCOMPARE(readFile(out).split('\n').at(1),
             QByteArray("2024-05-01 10:00:00;-33,8750000;-151,1250000;-2,00000;-1234567,50000;-0,50000\r"));
}

void TestCsvWriter::commaCLocale()
{
    // Needs the de_DE.UTF-8 C locale, whose decimal point is a comma; the output must still use
    // the '.' and ',' passed to the writer.
    PLIX_REQUIRE_C_LOCALE(german, "de_DE.UTF-8");
    const QString out = path("c.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), false);
        QVERIFY(w.Begin(0, 0));
        QVERIFY(w.BeginPoint(59.5, 10.25));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    QCOMPARE(readFile(out), QByteArray("Time,Latitude,Longitude\r\n2024-05-01 10:00:00,59.5000000,10.2500000\r\n"));
}

void TestCsvWriter::pruneBesideOutput_data()
{
    QTest::addColumn<QString>("outputFolder");  // empty: the test's folder
    QTest::addColumn<QByteArray>("tmpdir");     // empty: as it is

    // Either TMPDIR points to /dev/shm while the output stays in the test's folder, or the output
    // folder itself is in /dev/shm.
    QTest::newRow("temporary folder on another filesystem") << QString() << QByteArray("/dev/shm");
    QTest::newRow("output on another filesystem") << QStringLiteral("/dev/shm") << QByteArray();
}

// The pruned copy is made beside the output, so a temporary folder on another
// filesystem cannot make the replacement fail after the table was removed.
void TestCsvWriter::pruneBesideOutput()
{
    QFETCH(QString, outputFolder);
    QFETCH(QByteArray, tmpdir);
    const QString shm = QStringLiteral("/dev/shm");
    // Only the rows that use /dev/shm need it to be writable.
    if ((!outputFolder.isEmpty() || !tmpdir.isEmpty()) && !QFileInfo(shm).isWritable())
        QSKIP("no /dev/shm here");
    std::unique_ptr<QTemporaryDir> folder;
    if (!outputFolder.isEmpty()) {
        folder = std::make_unique<QTemporaryDir>(outputFolder + QStringLiteral("/plixtest-XXXXXX"));
        QVERIFY(folder->isValid());
    }
    std::unique_ptr<ScopedEnv> env;
    if (!tmpdir.isEmpty())
        env = std::make_unique<ScopedEnv>("TMPDIR", tmpdir);
    const QString folderPath = folder ? folder->path() : dir->path();
    const QString out = folderPath + QStringLiteral("/pruned.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(0, 0));
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    QCOMPARE(readFile(out), QByteArray("Time;Latitude;Longitude\r\n2024-05-01 10:00:00;1.0000000;2.0000000\r\n"));
    // No temporary copy is left beside the output after pruning.
    QCOMPARE(filesIn(folderPath), QStringList{QStringLiteral("pruned.csv")});
}

void TestCsvWriter::pruneWriteFailureKeepsTable()
{
    const QString out = path("kept.csv");
    const int rowCount = 300;
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(0, 0));
        Stat depth{{1, 2, 3, 4}};
        for (int i = 0; i < rowCount; ++i) {
            QVERIFY(w.BeginPoint(1, 2));
            QVERIFY(w.AddPointTime(SummerTime + i, 0));
            XmlWriterTestPeer::setTable(w, ColDepth, depth.v, 3);
            QVERIFY(w.EndPoint());
        }
        // A row longer than the file's write buffer goes straight to the disk
        // together with everything before it, so only the pruning meets the limit.
        QVERIFY(w.BeginPoint(1, 2));
        QVERIFY(w.AddPointTime(SummerTime + rowCount, 0));
        XmlWriterTestPeer::setAudio(w, QByteArray(20000, 'a'));
        QVERIFY(w.EndPoint());
        // 1000 bytes is far below the table's size, so rewriting the table as a pruned copy cannot
        // succeed.
        FileSizeLimit limit(1000);
        QVERIFY(limit.active());
        QVERIFY(w.End());  // the table reached the disk; only the pruning failed
    }
    const QByteArray text = readFile(out);
    QVERIFY(text.startsWith(fullHeader(';')));
    // The header, 300 depth rows and the audio row make rowCount + 2 lines, each with all
    // CsvColumnCount fields since nothing was pruned. rows[1][3] is Depth holding the value at the
    // point, 4.
    QCOMPARE(text.count('\n'), rowCount + 2);
    QCOMPARE(filesIn(dir->path()), QStringList{QStringLiteral("kept.csv")});
    QList<QStringList> rows;
    PLIX_READ_CSV(out, ';', rows);
    QCOMPARE(rows.size(), rowCount + 2);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), CsvColumnCount);
    QCOMPARE(rows[1][3], QStringLiteral("4.00000"));
}

void TestCsvWriter::rowWriteFailureMakesEndFail()
{
    const QString out = path("full.csv");
    XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
    // The 20000-byte limit is in force before the first row, so some row or End must fail.
    FileSizeLimit limit(20000);
    QVERIFY(limit.active());
    bool written = w.Begin(0, 0);
    for (int i = 0; i < 50 && written; ++i)
        written = w.BeginPoint(1, 2) && w.AddPointTime(SummerTime + i, 0) && w.EndPoint();
    // End comes first so it runs even after a failed row; written && w.End() would skip it.
    written = w.End() && written;
    QVERIFY(!written);
    // No cut-off table at the output path, and nothing left once it is dropped.
    QVERIFY(!QFile::exists(out));
    // DeleteFile still succeeds and removes what the writer left, so the folder ends empty.
    QVERIFY(w.DeleteFile());
    QCOMPARE(filesIn(dir->path()), QStringList());
}

void TestCsvWriter::rowsThatAreNotWritten()
{
    const QString out = path("few.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), true);
        QVERIFY(w.Begin(0, 0));
        QVERIFY(w.BeginPoint(1, 2));  // no time: no row
        QVERIFY(w.EndPoint());
        QVERIFY(w.BeginPoint(3, 4));
        QVERIFY(w.AddPointTime(SummerTime, 0));
        QVERIFY(w.EndPoint());
        QVERIFY(w.WaypointsFinished());
        QVERIFY(w.BeginPoint(5, 6));  // after the vessel's track: no row
        QVERIFY(w.AddPointTime(SummerTime + 1, 0));
        QVERIFY(w.EndPoint());
        QVERIFY(w.End());
    }
    // Only the point that has a time and comes before WaypointsFinished makes a row.
    QCOMPARE(readFile(out), QByteArray("Time;Latitude;Longitude\r\n2024-05-01 10:00:00;3.0000000;4.0000000\r\n"));
}

// A row whose local time cannot be broken down fails instead of vanishing.
void TestCsvWriter::timeCannotBeBrokenDown()
{
    XmlWriter w(path("far.csv"), FormatCsv, false, QLatin1Char('.'), true);
    QVERIFY(w.Begin(0, 0));
    QVERIFY(w.BeginPoint(1, 2));
    // A time of 1 << 62 cannot be broken down into a local time, so AddPointTime returns false
    // rather than dropping the row.
    QVERIFY(!w.AddPointTime(int64_t(1) << 62, 0));
}

void TestCsvWriter::gpxOperationsWriteNothing()
{
    const QString out = path("nogpx.csv");
    {
        XmlWriter w(out, FormatCsv, false, QLatin1Char('.'), false);
        QVERIFY(w.Begin(0, 0));
        // Track, segment, description and comment calls succeed in CSV output but add nothing, so
        // the file holds the header alone with ',' as separator.
        QVERIFY(w.BeginTrack(QStringLiteral("T")));
        QVERIFY(w.InsertDescription(QStringLiteral("D")));
        QVERIFY(w.InsertComment(QStringLiteral("C")));
        QVERIFY(w.BeginSegment(QStringLiteral("S")));
        QVERIFY(w.EndSegment());
        QVERIFY(w.EndTrack());
        QVERIFY(w.WaypointsFinished());
        QVERIFY(w.End());
    }
    QCOMPARE(readFile(out), fullHeader(','));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
