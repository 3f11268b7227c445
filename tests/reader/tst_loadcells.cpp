/*
 * Checks the load cell name table dy_names in two ways: chosen indices against their exact
 * expected text, and every entry up to LoadCellCount for being usable as a name. The data rows
 * feed names(), which reads one entry per row; everyNameIsUsable() walks the whole table once and
 * gathers the names it has seen in a set to find repeats.
 */
#include "loadcells.h"

#include <QSet>
#include <QtTest>

class TestLoadCells : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void everyNameIsUsable();
};

void TestLoadCells::names_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("name");
    // Rows pick indices spread from 0 to 49 and expect each text exactly, case and inner spaces
    // included.
    QTest::newRow("first") << 0 << "Forestay";
    QTest::newRow("blank inside") << 2 << "Boom Vang";
    QTest::newRow("three words") << 4 << "Inner Forestay Halyard";
    QTest::newRow("short") << 9 << "J1";
    QTest::newRow("mast base") << 12 << "Mast Base";
    QTest::newRow("D0 starboard") << 15 << "D0 Starboard";
    QTest::newRow("reacher") << 32 << "Reacher";
    QTest::newRow("J4") << 36 << "J4";
    QTest::newRow("spin halyard starboard") << 45 << "Spin Halyard Starboard";
    QTest::newRow("load 1") << 47 << "Load 1";
    // Index 49 keeps its lower-case b, unlike Mast Base at index 12.
    QTest::newRow("last, lower-case b") << 49 << "Mast base 2";
}

void TestLoadCells::names()
{
    QFETCH(int, cell);
    QFETCH(QString, name);
    // Each entry is read as a Latin-1 C string, so the comparison is byte by byte for ASCII text.
    QCOMPARE(QString::fromLatin1(dy_names[cell]), name);
}

// Names are matched byte for byte against what the amplifiers send.
void TestLoadCells::everyNameIsUsable()
{
    QSet<QByteArray> seen;
    for (int i = 0; i < LoadCellCount; ++i) {
        const QByteArray name(dy_names[i]);
        // The failure message is the index of the empty entry.
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(i)));
        // No leading or trailing whitespace, no doubled space, and only printable ASCII from 0x20
        // to 0x7E.
        QCOMPARE(name.trimmed(), name);
        QVERIFY(!name.contains("  "));
        for (char c : name)
            QVERIFY(c >= 0x20 && c < 0x7F);
        // A repeated name fails with the name itself as the message.
        QVERIFY2(!seen.contains(name), name.constData());
        seen.insert(name);
    }
}

QTEST_GUILESS_MAIN(TestLoadCells)
#include "tst_loadcells.moc"
