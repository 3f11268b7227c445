// Pruning the table's columns: byte for byte what simplifying the line,
// cutting it at every separator and joining the kept fields again gives, on
// lines the writer makes and on lines it never makes.

#include "csvcolumns.h"

#include <QtTest>

#include <random>

class TestCsvColumns : public QObject
{
    Q_OBJECT
private slots:
    void matchesSimplifiedFields_data();
    void matchesSimplifiedFields();
    void keptRuns();
};

namespace {

// A line of `fields` fields: numbers, empty quoted cells, text with single
// blanks, and now and then what simplifying changes (runs of white space,
// tabs, blanks at the ends) or leaves (control characters, a separator
// inside quotes).
QByteArray randomLine(std::mt19937 &random, char separator, int fields, bool odd)
{
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> anyField(1, fields - 1);
    // One field in some lines holds a separator in quotes: one field more.
    const int quotedSeparator = odd && pick(random) < 10 ? anyField(random) : -1;
    QByteArray line;
    if (odd && pick(random) < 20)
        line += "  ";
    for (int f = 0; f < fields; ++f) {
        if (f)
            line += separator;
        const int kind = pick(random);
        if (f == 0)
            line += "2016-04-09 16:41:07";
        else if (f == quotedSeparator)
            line += QByteArray("\"x") + separator + "y\"";
        else if (kind < 55)
            line += "\"\"";
        else if (kind < 85)
            line += QByteArray::number(double(pick(random) - 50) / 7.0, 'f', 5);
        else if (kind < 90)
            line += "00000001.WAV 01:05 Finished";
        else if (kind < 93)
            line += "\xB7\xE9";
        else if (!odd)
            line += QByteArray::number(pick(random));
        else if (kind < 95)
            line += "a  b";
        else if (kind < 96)
            line += "\x01\x08 \x0e\x1e";  // below a blank, yet not white space
        else if (kind < 98)
            line += "\t";
        else
            line += " lead";
    }
    if (odd && pick(random) < 20)
        line += " \t";
    line += "\r\n";
    return line;
}

// The line simplified (QByteArray's own white space rule), cut at every
// separator and put together from the kept fields; false when it has not
// exactly CsvColumnCount fields.
bool simplifiedFields(const QByteArray &line, char separator, const bool (&kept)[CsvColumnCount], QByteArray &out)
{
    const QList<QByteArray> fields = line.simplified().split(separator);
    if (fields.size() != CsvColumnCount)
        return false;
    out = fields[0];
    for (int f = 1; f < CsvColumnCount; ++f) {
        if (kept[f])
            out += separator + fields[f];
    }
    out += "\r\n";
    return true;
}

void randomKept(std::mt19937 &random, bool (&kept)[CsvColumnCount], int share)
{
    std::uniform_int_distribution<int> pick(0, 99);
    // Runs as the table has them: groups of columns kept or dropped together.
    bool keep = true;
    for (int f = 0; f < CsvColumnCount; ++f) {
        if (pick(random) < share)
            keep = !keep;
        kept[f] = keep;
    }
}

} // namespace

void TestCsvColumns::matchesSimplifiedFields_data()
{
    QTest::addColumn<char>("separator");
    QTest::addColumn<bool>("odd");  // lines the writer never makes
    QTest::newRow("comma") << ',' << false;
    QTest::newRow("semicolon") << ';' << false;
    QTest::newRow("comma, odd lines") << ',' << true;
    QTest::newRow("semicolon, odd lines") << ';' << true;
    // Below a blank like the control characters among the odd lines' bytes.
    QTest::newRow("unit separator, odd lines") << '\x1f' << true;
}

void TestCsvColumns::matchesSimplifiedFields()
{
    QFETCH(char, separator);
    QFETCH(bool, odd);
    std::mt19937 random(26);
    std::uniform_int_distribution<int> fieldsOff(-2, 2);
    bool kept[CsvColumnCount];
    int pruned = 0;
    for (int i = 0; i < 3000; ++i) {
        if (i % 50 == 0)
            randomKept(random, kept, i % 100 == 0 ? 3 : 40);
        const int fields = CsvColumnCount + (i % 5 == 0 ? fieldsOff(random) : 0);
        const CsvColumnFilter filter(separator, kept);
        QByteArray line = randomLine(random, separator, fields, odd);
        // A last line without its line end, or cut shorter.
        if (i % 7 == 0)
            line.chop(1 + i % 3);
        QByteArray got;
        QByteArray expected;
        const bool done = filter.pruneLine(line.constData(), line.size(), got);
        QCOMPARE(done, simplifiedFields(line, separator, kept, expected));
        if (done) {
            QCOMPARE(got, expected);
            ++pruned;
        }
    }
    QVERIFY(pruned > 1000);
}

// The kept fields as they stand, whatever runs they form; field 0 always.
void TestCsvColumns::keptRuns()
{
    QByteArray line;
    for (int f = 0; f < CsvColumnCount; ++f)
        line += (f ? "," : "") + QByteArray::number(f);
    bool kept[CsvColumnCount] = {};
    QByteArray expected = "0";
    for (int f : {1, 2, 17, 200, 201, 202, CsvColumnCount - 1}) {
        kept[f] = true;
        expected += "," + QByteArray::number(f);
    }
    QByteArray out;
    QVERIFY(CsvColumnFilter(',', kept).pruneLine(line.constData(), line.size(), out));
    QCOMPARE(out, expected + "\r\n");
    bool none[CsvColumnCount] = {};
    QVERIFY(CsvColumnFilter(',', none).pruneLine(line.constData(), line.size(), out));
    QCOMPARE(out, QByteArray("0\r\n"));
}

QTEST_GUILESS_MAIN(TestCsvColumns)
#include "tst_csvcolumns.moc"
