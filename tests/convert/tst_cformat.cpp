/*
 * Checks the text formatting helpers formatText, appendFixed and appendDateTime against the C
 * library's snprintf, which serves as the reference throughout. A data-driven table covers flags,
 * widths, precision, nan, infinity and plain text. Seeded random loops compare fixed-point
 * rounding at ties, near halves and magnitude limits, the integer forms, and date-time fields,
 * including fields out of range. A last test runs under a comma-decimal C locale, where snprintf
 * writes a comma but the helpers are expected to write a point.
 */
#include "cformat.h"
#include "clocale.h"

#include <QtTest>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>

namespace {

// Formats one double with the C library into a 512-byte buffer; the widest case used, 1e300 at two
// decimals, is 304 characters and fits.
QByteArray cPrintf(const char *format, double v)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Variadic twin of cPrintf, used where a reference needs several integers, as for date and time.
QByteArray cPrintfAny(const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

} // namespace

class TestCFormat : public QObject
{
    Q_OBJECT
private slots:
    void conversions_data();
    void conversions();
    void fixedMatchesPrintfRounding();
    void fixedNearHalvesAndLimits();
    void integersMatchPrintf();
    void dateTimeMatchesFormat();
    void decimalPointUnderCommaLocale();
};

void TestCFormat::conversions_data()
{
    QTest::addColumn<QByteArray>("got");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("zero padded") << formatText("%08i", 12) << QByteArray("00000012");
    // The width of 8 counts the sign, so -12 gets five zeros, not six.
    QTest::newRow("zero padded negative") << formatText("%08i", -12) << QByteArray("-0000012");
    QTest::newRow("two digits") << formatText("%02d:%02d", 1, 5) << QByteArray("01:05");
    QTest::newRow("wider than width") << formatText("%02d", 123) << QByteArray("123");
    QTest::newRow("unsigned") << formatText("%09u", 211000001u) << QByteArray("211000001");
    QTest::newRow("long long") << formatText("%lld rows", 12345678901LL) << QByteArray("12345678901 rows");
    QTest::newRow("char and string") << formatText("%c|%s|%.3s", 'F', "abc", "abcdef") << QByteArray("F|abc|abc");
    // 39.96 rounds up to 40.0 at one decimal, and %% writes a single percent sign.
    QTest::newRow("percent") << formatText("%.1f %% (min %.1f)", 40.04, 39.96) << QByteArray("40.0 % (min 40.0)");
    QTest::newRow("negated zero") << formatText("%.2f", -0.0) << QByteArray("-0.00");
    QTest::newRow("width and left") << formatText("[%6.2f][%-6.1f]", 1.5, 2.25) << QByteArray("[  1.50][2.2   ]");
    QTest::newRow("zero padded double") << formatText("%07.2f", -1.5) << QByteArray("-001.50");
    QTest::newRow("plus and space") << formatText("%+d % d", 5, 5) << QByteArray("+5  5");
    // The width of 5 pads "-nan" with one space; the expected text wants the sign of a negated nan
    // kept.
    QTest::newRow("not a number") << formatText("%.2f|%5.1f", std::nan(""), -std::nan("")) << QByteArray("nan| -nan");
    QTest::newRow("infinity") << formatText("%.2f %.0f", HUGE_VAL, -HUGE_VAL) << QByteArray("inf -inf");
    QTest::newRow("default precision") << formatText("%f", 1.0 / 3) << QByteArray("0.333333");
    QTest::newRow("nine decimals") << formatText("lat=\"%.9f\"", 59.123456789) << QByteArray("lat=\"59.123456789\"");
    // No literal is written out here: 1e300 has 301 integer digits, so the C library's own output
    // is the expectation.
    QTest::newRow("huge") << formatText("%.2f", 1e300) << cPrintf("%.2f", 1e300);
    QTest::newRow("plain text") << formatText("no conversions") << QByteArray("no conversions");
}

void TestCFormat::conversions()
{
    QFETCH(QByteArray, got);
    QFETCH(QByteArray, expected);
    QCOMPARE(got, expected);
}

// The C library's printf in the "C" locale is the reference for rounding,
// ties included (20.125 at two decimals, 1500.5 at none).
void TestCFormat::fixedMatchesPrintfRounding()
{
    // A fixed seed makes any failing sample the same on every run.
    std::mt19937_64 random(20240501);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    std::uniform_int_distribution<int> quarters(-400000, 400000);
    const char *formats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.5f", "%.7f", "%.9f"};
    for (int i = 0; i < 20000; ++i) {
        // Half the samples are exact binary fractions, where ties happen.
        const double v = (i % 2) ? wide(random) : quarters(random) / 8.0;
        const int p = i % 7;
        QByteArray got;
        // Maps p from 0 to 6 onto precisions 0, 1, 2, 3, 5, 7 and 9, matching formats[p].
        appendFixed(got, v, p == 4 ? 5 : p == 5 ? 7 : p == 6 ? 9 : p);
        QCOMPARE(got, cPrintf(formats[p], v));
        // formatText given the same conversion must agree with appendFixed.
        QCOMPARE(formatText(formats[p], v), got);
    }
}

// Where a quick way of rounding would go wrong first: just beside a half of
// the last decimal, at every precision, around the magnitudes where the
// scaled value stops being exact enough, and for tiny negative values.
void TestCFormat::fixedNearHalvesAndLimits()
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long long> mantissa(-99999999, 99999999);
    std::uniform_int_distribution<int> ulps(-64, 64);
    for (int precision = 0; precision <= 9; ++precision) {
        const QByteArray format = "%." + QByteArray::number(precision) + "f";
        for (int i = 0; i < 2000; ++i) {
            // A decimal half of the last place, moved by a few units in the last binary place.
            double v = (mantissa(random) + 0.5) / std::pow(10.0, precision) * std::pow(10.0, i % 5);
            // Counts step toward zero, calling nextafter once per unit in its direction; a step of
            // 0 leaves v on the half.
            for (int step = ulps(random); step != 0; step += step > 0 ? -1 : 1)
                v = std::nextafter(v, step > 0 ? HUGE_VAL : -HUGE_VAL);
            QByteArray got;
            appendFixed(got, v, precision);
            QCOMPARE(got, cPrintf(format.constData(), v));
        }
        for (double limit : {1e11, 1e12, 1e13}) {
            for (double v : {limit, std::nextafter(limit, 0.0), limit * 0.999999, -limit}) {
                // Dividing by 10^precision makes v the value once scaled by the precision, so at
                // precision 3 the limit 1e12 is tried as 1e9.
                const double scaled = v / std::pow(10.0, precision);
                QByteArray got;
                appendFixed(got, scaled, precision);
                QCOMPARE(got, cPrintf(format.constData(), scaled));
            }
        }
        // Tiny values that round to zero, like -0.0049 at two decimals, must keep the minus sign
        // exactly as printf does.
        for (double tiny : {-1e-12, -4e-10, -0.0049, 1e-300, -1e-300}) {
            QByteArray got;
            appendFixed(got, tiny, precision);
            QCOMPARE(got, cPrintf(format.constData(), tiny));
        }
    }
}

// "%d", "%i" and "%0Nd" take a short way: the C library's printf is the
// reference, negative values, zero, the ends of the range and values wider
// than the width included, beside the text around them.
void TestCFormat::integersMatchPrintf()
{
    std::mt19937_64 random(26);
    std::uniform_int_distribution<int> any(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    std::uniform_int_distribution<int> small(-1200, 1200);
    const char *formats[] = {"%d", "%i", "<%02d>", "%03i.", "%04i-%02i", "%09d", "%08i.WAV", "%1d", "%2i%%"};
    const int edges[] = {0, -1, 1, 9, 10, -9, -10, 99, 100, 999999999, 1000000000, -1000000000,
                         std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    for (int i = 0; i < 20000; ++i) {
        const char *format = formats[i % std::size(formats)];
        // The first 42 samples take a from edges in turn, each edge three times; after that odd i
        // draws from the whole int range and even i from the small range.
        const int a = i < int(std::size(edges)) * 3 ? edges[i % std::size(edges)] : (i % 2 ? any(random) : small(random));
        const int b = small(random);
        char expected[64];
        // Formats with a single conversion just ignore b, which printf allows for extra arguments.
        std::snprintf(expected, sizeof expected, format, a, b);
        QCOMPARE(formatText(format, a, b), QByteArray(expected));
    }
}

// The date and time of a point as printf writes them, for the fields a
// calendar gives and for ones out of their range.
void TestCFormat::dateTimeMatchesFormat()
{
    std::mt19937_64 random(1);
    std::uniform_int_distribution<int> field(-5, 120);
    std::uniform_int_distribution<int> year(-3000, 12000);
    std::uniform_int_distribution<int> ms(0, 999);
    for (int i = 0; i < 5000; ++i) {
        std::tm t{};
        // -1900 and -1901 give years 0 and -1, which %04i writes as "0000" and "-001"; max - 1900
        // gives a year of exactly INT_MAX.
        const int edgeYears[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 1900, -1900, -1901};
        t.tm_year = i < int(std::size(edgeYears)) ? edgeYears[i] : year(random);
        // The remainder keeps the sign of a negative draw, so -5 % 12 leaves month -4 after the
        // +1, and tm_min is never reduced, reaching 120.
        t.tm_mon = field(random) % 12;
        t.tm_mday = field(random) % 32;
        t.tm_hour = field(random) % 24;
        t.tm_min = field(random);
        t.tm_sec = field(random) % 61;
        // Every fourth sample writes a millisecond part of zero.
        const int m = i % 4 == 0 ? 0 : ms(random);
        QByteArray got = "<";
        // The text is appended after the existing "<", with the given character between date and
        // time and the milliseconds in three digits.
        appendDateTime(got, t, 'T', m);
        QCOMPARE(got, cPrintfAny("<%04i-%02i-%02iT%02i:%02i:%02i.%03i", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                 t.tm_hour, t.tm_min, t.tm_sec, m));
        got.clear();
        // Called without milliseconds, it writes no fractional part.
        appendDateTime(got, t, ' ');
        QCOMPARE(got, cPrintfAny("%04i-%02i-%02i %02i:%02i:%02i", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                 t.tm_min, t.tm_sec));
    }
}

void TestCFormat::decimalPointUnderCommaLocale()
{
    PLIX_REQUIRE_C_LOCALE(german, "de_DE.UTF-8");
    QCOMPARE(cPrintf("%.2f", 1.5), QByteArray("1,50"));  // the trap is real
    // -0.25 at nine decimals is padded with trailing zeros and written with a point despite the
    // locale.
    QCOMPARE(formatText("%.2f %.9f", 1.5, -0.25), QByteArray("1.50 -0.250000000"));
    QByteArray fixed;
    appendFixed(fixed, 1234567.5, 5);
    QCOMPARE(fixed, QByteArray("1234567.50000"));
}

QTEST_GUILESS_MAIN(TestCFormat)
#include "tst_cformat.moc"
