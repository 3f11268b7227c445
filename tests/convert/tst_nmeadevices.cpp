// The device list: which device a message belongs to, what each row says,
// and the table around the rows.
#include "nmeadevices.h"

#include "datbuilder.h"
#include "maker.h"

#include <QtTest>

namespace {
// Builds a 134-byte Product Information payload: two 16-bit numbers, four text fields each cut or
// padded to 32 bytes with pad, then two single bytes.
QByteArray productInfo(uint16_t version, uint16_t code, const QByteArray &model, const QByteArray &software,
                       const QByteArray &modelVersion, const QByteArray &serial, uint8_t level, uint8_t load,
                       char pad = '\xff')
{
    QByteArray b;
    DatBuilder::put16(b, version);
    DatBuilder::put16(b, code);
    for (const QByteArray &text : {model, software, modelVersion, serial})
        b += text.left(32).leftJustified(32, pad);
    DatBuilder::put8(b, level);
    DatBuilder::put8(b, load);
    return b;
}

QByteArray isoName(uint32_t unique, int manufacturer, int deviceInstance, int function, int deviceClass,
                   int systemInstance, int industryGroup)
{
    // Packs the 64-bit NAME: a 21-bit unique number, 11 bits of manufacturer from bit 21, device
    // instance at 32, function at 40, bit 48 clear, 7 bits of class at 49, system instance at 56,
    // industry group at 60 and bit 63 set; each field is masked, so arguments too large lose their
    // high bits.
    const uint64_t name = uint64_t(unique & 0x1FFFFF) | (uint64_t(manufacturer & 0x7FF) << 21)
                          | (uint64_t(deviceInstance & 0xFF) << 32) | (uint64_t(function & 0xFF) << 40)
                          | (uint64_t(deviceClass & 0x7F) << 49) | (uint64_t(systemInstance & 0xF) << 56)
                          | (uint64_t(industryGroup & 0x7) << 60) | (uint64_t(1) << 63);
    QByteArray b;
    DatBuilder::put64(b, name);
    return b;
}

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Without data it sends eight zero bytes, for messages whose content these tests ignore.
void send(NMEADevices &d, uint8_t source, uint32_t pgn, const QByteArray &data = QByteArray(8, '\0'))
{
    d.AddMessage(source, pgn, data.size(), bytes(data));
}

// The table's lines end in "\r\n", so splitting leaves an empty last element; anything else there
// returns a line that fails every comparison. When there are rows, the header line is dropped.
QStringList rows(NMEADevices &d, bool semicolon = false)
{
    long long n = -1;
    QStringList lines = d.SaveCSV(semicolon, &n).split("\r\n");
    if (n != 0) {
        const QString last = lines.takeLast();
        if (!last.isEmpty())
            return {"no line end after the last row"};
        lines.removeFirst();  // the header
    }
    return lines;
}

// The cells between the address and the PGN list.
QString middle(const QString &row)
{
    // Returns each cell after the address up to the PGN list, every cell with the comma that
    // follows it; for a row with 15 empty middle cells it returns 15 commas.
    const int first = row.indexOf("\",") + 2;
    return row.mid(first, row.lastIndexOf(",\"") + 1 - first);
}
} // namespace

class TestNmeaDevices : public QObject
{
    Q_OBJECT
private slots:
    void tables();
    void char32_data();
    void char32();
    void quote();
    void addressChanges();
    void claimByName();
    void devicesWithoutInformation();
    void productInformation_data();
    void productInformation();
    void nameCells_data();
    void nameCells();
    void wrongLengthsOnlyCounted();
    void pgnList();
    void pgnLimit();
    void deviceLimit();
    void header();
    void emptyTable();
};

// Codes of 500 and above mark class rows; each function row belongs to the nearest class above it,
// and the inner loop walks back to that class, checking that no function before it in the class
// has the same code.
void TestNmeaDevices::tables()
{
    // Each class row followed by its functions, codes unique within a class.
    int classes = 0;
    for (int i = 0; i < ClsCount; ++i) {
        if (cls[i].code >= 500) {
            ++classes;
            continue;
        }
        QVERIFY2(i > 0, "a function before the first class");
        for (int j = i - 1; cls[j].code < 500; --j)
            QVERIFY2(cls[j].code != cls[i].code, cls[i].text);
    }
    QCOMPARE(classes, 17);
    QSet<int> codes;
    for (const NMEACode &row : co)
        codes.insert(row.code);
    // A set as large as the table shows that every manufacturer code is distinct.
    QCOMPARE(codes.size(), CoCount);
    QCOMPARE(co[CoCount - 1].code, MakerManufacturerCode);
    QCOMPARE(QString(co[CoCount - 1].text), QString("NORVANE LTD."));
    QCOMPARE(QString(co[0].text), QString("AB VOLVO/VOLVO PENTA"));
    QCOMPARE(QString(cls[ClsCount - 1].text),
             QString("Multimedia Controller Equipment that transmits multimedia commands in response to man-machine "
                     "input or other external events."));
}

// Reading stops at a NUL or 0x7F byte, trailing blanks and 0xFF bytes are cut, and leading blanks
// are kept.
void TestNmeaDevices::char32_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("0xFF padding") << QByteArray("GPS 19x").leftJustified(32, '\xff') << "GPS 19x";
    QTest::newRow("blank padding") << QByteArray("GPS 19x").leftJustified(32, ' ') << "GPS 19x";
    QTest::newRow("NUL ends") << QByteArray("AB\0CD", 5).leftJustified(32, ' ') << "AB";
    QTest::newRow("0x7F ends") << QByteArray("AB\x7f" "CD").leftJustified(32, ' ') << "AB";
    QTest::newRow("all 32") << QByteArray(32, 'x') << QString(32, 'x');
    QTest::newRow("leading blanks stay") << QByteArray("  A  ").leftJustified(32, '\0') << "  A";
}

void TestNmeaDevices::char32()
{
    QFETCH(QByteArray, field);
    // Bytes after the field would show in the "all 32" row if reading went past 32.
    field.append("more");  // never read beyond 32 bytes
    QTEST(GetChar32(bytes(field)), "text");
}

void TestNmeaDevices::quote()
{
    // Quote doubles each quote and backslash and wraps the text in quotes; an empty string becomes
    // two quotes.
    QCOMPARE(Quote("a\"b\\c"), QString("\"a\"\"b\\\\c\""));
    QCOMPARE(Quote(""), QString("\"\""));
}

// One device follows its NAME across addresses: each address is listed once in the order seen, the
// current one is the last used and heads the row, and PGN counts add up over all of them.
void TestNmeaDevices::addressChanges()
{
    NMEADevices d;
    const QByteArray name = isoName(7, 229, 0, 145, 60, 0, 4);
    send(d, 35, 60928, name);
    send(d, 35, 129025);
    send(d, 12, 60928, name);   // the same NAME from another address
    send(d, 12, 129025);
    send(d, 35, 60928, name);
    send(d, 35, 129025);
    QCOMPARE(d.count, 1);
    const NMEADevice &dev = *d.devices[0];
    QCOMPARE(dev.addressCount, 2);
    QCOMPARE(int(dev.addresses[0]), 35);
    QCOMPARE(int(dev.addresses[1]), 12);
    QCOMPARE(int(dev.currentAddress()), 35);
    const QStringList r = rows(d);
    QCOMPARE(r.size(), 1);
    QVERIFY2(r[0].startsWith("\"35 [12]\","), qPrintable(r[0]));
    QVERIFY2(r[0].endsWith("\"60928 (ISO Address Claim) [3], 129025 (Position, Rapid Update) [3]\""), qPrintable(r[0]));
}

// Device 0 claims at 10 and device 1 appears at 20; the second claim moves device 0 to 20. With
// both at 20 the one created first takes the next message, so device 0 has two PGNs, and the
// message from 10 finds no device and makes a third. Rows sort by current address, ties by
// creation order.
void TestNmeaDevices::claimByName()
{
    // A device moves to an address another device left; messages from its
    // old address then start a new device.
    NMEADevices d;
    const QByteArray a = isoName(1, 229, 0, 145, 60, 0, 4);
    send(d, 10, 60928, a);
    send(d, 20, 129025);
    send(d, 20, 60928, a);  // device 20 claims by address first? No: creation order, device 10's NAME
    QCOMPARE(d.count, 2);
    QCOMPARE(int(d.devices[0]->currentAddress()), 20);
    send(d, 20, 127250);    // now two devices at 20: the first created takes it
    send(d, 10, 127250);    // nobody at 10 any more
    QCOMPARE(d.count, 3);
    QCOMPARE(d.devices[0]->pgnCount, 2);
    QCOMPARE(d.devices[1]->pgnCount, 1);
    const QStringList r = rows(d);
    QCOMPARE(r.size(), 3);
    QVERIFY2(r[0].startsWith("\"10\","), qPrintable(r[0]));
    QVERIFY2(r[1].startsWith("\"20 [10]\","), qPrintable(r[1]));  // same address: creation order
    QVERIFY2(r[2].startsWith("\"20\","), qPrintable(r[2]));
}

// Rows sort by address, 3 before 40; sixteen separators hold the fifteen empty cells between the
// address and the PGN list, with commas or with semicolons.
void TestNmeaDevices::devicesWithoutInformation()
{
    NMEADevices d;
    send(d, 40, 127250);
    send(d, 3, 130306);
    const QStringList r = rows(d);
    QCOMPARE(r, (QStringList{"\"3\"" + QString(16, ',') + "\"130306 (Wind Data) [1]\"",
                             "\"40\"" + QString(16, ',') + "\"127250 (Vessel Heading) [1]\""}));
    QCOMPARE(rows(d, true)[0], "\"3\"" + QString(16, ';') + "\"130306 (Wind Data) [1]\"");
}

// Versions print as thousandths, 2100 as " 2.100" and 0xFFFC as " 65.532", while 0xFFFF and 0xFFFD
// print n/a. Levels 0 to 2 are named and 3 prints as a plain number; the software version cell
// gets a leading blank; texts starting with =, +, - or @ get an apostrophe.
void TestNmeaDevices::productInformation_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QString>("cells");
    QTest::newRow("plain") << productInfo(2100, 1234, "GPS 19x", "2.70", "NMEA 2000", "3C1234", 1, 2)
                           << "\" 2.100\",\" 1234\",\"GPS 19x\",\" 2.70\",\"NMEA 2000\",\"3C1234\",Level B,\"2\",";
    QTest::newRow("not available") << productInfo(0xFFFF, 0xFFFD, "", "", "", "", 0, 0)
                                   << "\" n/a\",\" n/a\",\"\",\" \",\"\",\"\",Level A,\"0\",";
    QTest::newRow("last available, level 2") << productInfo(0xFFFC, 0, "a", "b", "c", "d", 2, 255, ' ')
                                             << "\" 65.532\",\" 0\",\"a\",\" b\",\"c\",\"d\",Not applicable,\"255\",";
    QTest::newRow("level 3, quotes and backslashes")
        << productInfo(1, 1, "say \"hi\"", "a\\b", "", "", 3, 1) << "\" 0.001\",\" 1\",\"say \"\"hi\"\"\",\" a\\\\b\",\"\",\"\",\"3\",\"1\",";
    QTest::newRow("formula-like texts")
        << productInfo(1, 1, "=1+1", "+cmd", "-2", "@SUM(A1)", 0, 0)
        << "\" 0.001\",\" 1\",\"'=1+1\",\" '+cmd\",\"'-2\",\"'@SUM(A1)\",Level A,\"0\",";
}

void TestNmeaDevices::productInformation()
{
    QFETCH(QByteArray, info);
    // 2 + 2 + 4 × 32 + 1 + 1 bytes, guarding the builder.
    QCOMPARE(info.size(), 134);
    NMEADevices d;
    send(d, 5, 126996, info);
    const QStringList r = rows(d);
    QCOMPARE(r.size(), 1);
    QFETCH(QString, cells);
    QCOMPARE(middle(r[0]), cells + QString(7, QLatin1Char(',')));
    // 8 cells, then 7 empty NAME cells.
    QVERIFY2(r[0].endsWith(QString(7, ',') + "\"126996 (Product Information) [1]\""), qPrintable(r[0]));
}

// A known manufacturer prints as name and code, while an unknown manufacturer, class or function
// prints as a bare number; 0x1FFFFF, the largest 21-bit number, prints as 2097151. A function is
// named only within its own class, so 145 under class 10 stays a number.
void TestNmeaDevices::nameCells_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("cells");
    QTest::newRow("known everything")
        << isoName(123456, 229, 3, 145, 60, 2, 4)
        << "\"123456\",\"GARMIN [229]\",\"Navigation\",\"Ownship Position (GNSS). Devices that report vessel "
           "Latitude, Longitude, ground speed, etc. using satellites (ex. GPS, GLONAS, GALILEO, etc.)\",\"3\",2,\"4: "
           "Marine\",";
    QTest::newRow("the maker") << isoName(1, MakerManufacturerCode, 0, 130, 25, 0, 4)
                               << "\"1\",\"NORVANE LTD. [1998]\",\"Inter/Intranetwork Device\",\"PC Gateway. Device "
                                  "that brings both NMEA 2000 data onto a computer, and computer data onto an NMEA "
                                  "2000 network.\",\"0\",0,\"4: Marine\",";
    QTest::newRow("unknown manufacturer and class")
        << isoName(0x1FFFFF, 999, 255, 77, 99, 15, 7)
        << "\"2097151\",\"999\",99,77,\"255\",15,\"7: Reserved for SAE\",";
    QTest::newRow("function of another class")
        << isoName(5, 1851, 0, 145, 10, 0, 0)  // 145 is a navigation function, not a system tool
        << "\"5\",\"RAYMARINE, INC. [1851]\",\"System Tools\",145,\"0\",0,\"0: Global\",";
    QTest::newRow("last class, last function")
        << isoName(5, 137, 0, 140, 125, 0, 1)
        << "\"5\",\"MARETRON [137]\",\"Entertainment\",\"Multimedia Controller Equipment that transmits multimedia "
           "commands in response to man-machine input or other external events.\",\"0\",0,\"1: On-Highway\",";
}

void TestNmeaDevices::nameCells()
{
    QFETCH(QByteArray, name);
    NMEADevices d;
    send(d, 9, 60928, name);
    const QStringList r = rows(d);
    QCOMPARE(r.size(), 1);
    QTEST(middle(r[0]).mid(8), "cells");
    // Without Product Information the first eight middle cells are empty.
    QVERIFY(middle(r[0]).startsWith(QString(8, ',')));
}

// A 133-byte Product Information and a 7-byte NAME are not read, yet both PGNs still count.
void TestNmeaDevices::wrongLengthsOnlyCounted()
{
    NMEADevices d;
    send(d, 9, 126996, QByteArray(133, 'a'));
    send(d, 9, 60928, QByteArray(7, 'a'));
    QCOMPARE(d.count, 1);
    QVERIFY(!d.devices[0]->hasProductInfo);
    QVERIFY(!d.devices[0]->hasName);
    QCOMPARE(d.devices[0]->pgnCount, 2);
}

void TestNmeaDevices::pgnList()
{
    NMEADevices d;
    const QByteArray name = isoName(7, 229, 0, 145, 60, 0, 4);
    send(d, 1, 60928, name);
    send(d, 1, 59904, QByteArray(3, '\0'));
    send(d, 1, 60928, name);
    send(d, 1, 130820);  // a PGN without a name of its own
    const QStringList r = rows(d);
    QVERIFY2(r[0].endsWith(",\"59904 (ISO Request) [1], 60928 (ISO Address Claim) [2], 130820 (Unknown) [1]\""),
             qPrintable(r[0]));
}

// Offers 1005 distinct PGNs counting down from 200000; only the first MaxDevicePgns seen are kept,
// so after sorting the list runs from 200000 - 999 up to 200000, whose repeat was counted.
void TestNmeaDevices::pgnLimit()
{
    NMEADevice dev(1);
    const QByteArray data(8, '\0');
    for (uint32_t pgn = 200000; pgn > 200000 - 1005; --pgn)
        dev.AddMessage(1, pgn, 8, bytes(data));
    dev.AddMessage(1, 200000, 8, bytes(data));
    dev.AddMessage(1, 100, 8, bytes(data));  // a 1001st new PGN is not recorded
    QCOMPARE(dev.pgnCount, MaxDevicePgns);
    dev.SortPGNs();
    QCOMPARE(dev.pgns[0], 200000u - 999);
    QCOMPARE(dev.pgns[MaxDevicePgns - 1], 200000u);
    QCOMPARE(dev.pgnCounts[MaxDevicePgns - 1], 2);
    // Counting still finds each PGN after the sort.
    dev.AddMessage(1, 200000, 8, bytes(data));
    QCOMPARE(dev.pgnCounts[MaxDevicePgns - 1], 3);
}

void TestNmeaDevices::deviceLimit()
{
    NMEADevices d;
    // A capacity of 3 drops sources 3 to 5 without sending a thousand devices; the default of 1000
    // is checked at the end.
    d.capacity = 3;
    for (int source = 0; source < 6; ++source)
        send(d, uint8_t(source), 127250);
    QCOMPARE(d.count, 3);
    send(d, 2, 127250);  // existing devices still get theirs
    QCOMPARE(d.devices[2]->pgnCounts[0], 2);
    QCOMPARE(rows(d).size(), 3);
    QCOMPARE(NMEADevices().capacity, 1000);
}

// SaveCSV reports the row count through n; the header names all 17 columns, here separated by
// semicolons.
void TestNmeaDevices::header()
{
    NMEADevices d;
    send(d, 1, 127250);
    long long n = 0;
    const QString text = d.SaveCSV(true, &n);
    QCOMPARE(n, 1LL);
    QVERIFY(text.startsWith(
        "\"NMEA Address [Previous]\";\"NMEA Network Message Database Version\";\"NMEA Manufacturer's Product "
        "Code\";\"Manufacturer's Model ID\";\"Manufacturer's Software Version Code\";\"Manufacturer's Model "
        "Version\";\"Manufacturer's Model Serial Code\";\"NMEA Certification Level\";\"Load Equivalency "
        "Number\";\"Unique Number (ISO Identity Number)\";\"Manufacturer Code\";\"Device Class\";\"Device "
        "Function\";\"Device Instance\";\"System Instance\";\"Industry Group\";\"Transmitted PGNs [Count]\"\r\n"));
}

// With no devices there is no header either, and the count is zero.
void TestNmeaDevices::emptyTable()
{
    NMEADevices d;
    long long n = -1;
    QCOMPARE(d.SaveCSV(false, &n), QString());
    QCOMPARE(n, 0LL);
}

QTEST_GUILESS_MAIN(TestNmeaDevices)
#include "tst_nmeadevices.moc"
