/*
 * Holds the macro tables and turns element text into macro keys. pageMacros and rowMacros are
 * indexed by the PageMacro and RowMacro enums, so their order must match them. macroKey first
 * tries the page names, then reads the last character as a base-20 row and matches the rest
 * against the row names. tagStr builds the tag text that a row key stands for. findUnitsMacro
 * reads the ">XX:" units macro and turns its three letters into option bits.
 */
#include "bookmacros.h"

#include "optionmask.h"

#include <cstring>

// Indexed by PageMacro, so entries must stay in that enum's order; each report line takes exactly
// one count.
const MacroInfo pageMacros[PageMacroCount] = {
    {"XXPN", "\r\n\r\nXXPN (page numbers): %d\r\n"},
    {"XDATE", "XDATE (dates): %d\r\n"},
    {"XTIMEZONE", "XTIMEZONE: %d\r\n"},
    {"XDOFWEEK", "XDOFWEEK: %d\r\n"},
    {"XRT", "XRT (summary recording time): %d\r\n"},
    {"XBAT1", "XBAT1 (battery 1 voltage): %d\r\n"},
    {"XBAT2", "XBAT2 (battery 2 voltage): %d\r\n"},
    {"XDLOG", "XDLOG (day's log): %d\r\n"},
    {"XDRUN", "XDRUN (day's run): %d\r\n"},
    {"XCRUN", "XCRUN (cruise run): %d\r\n"},
    {"TWF1", "TWF1 (fresh water tank #1): %d\r\n"},
    {"TWF2", "TWF2 (fresh water tank #2): %d\r\n"},
    {"TFUE", "TFUE (fuel in tanks): %d\r\n"},
    {"EMH", "EMH (motor hours, 1st record): %d\r\n"},
    {"ETM", "ETM (motor hours, 1st record time): %d\r\n"},
    {"TMH", "TMH (final motor hours): %d\r\n"},
    {"DMH", "DMH (day's' motor hours): %d\r\n"},
};

// Indexed by RowMacro and stored without a row; the row character is appended when tags are built
// or read.
const MacroInfo rowMacros[RowMacroCount] = {
    {"H", "\r\nHn (hour): %d\r\n"},
    {"M", "Mn (minutes): %d\r\n\r\n"},
    {"X", "Xn (lattitude degrees): %d\r\n"},
    {"Y", "Yn (lattitude minutes): %d\r\n"},
    {"YK", "YKn (thousandths of a minute): %d\r\n\r\n"},
    {"W", "Wn (longitude degrees): %d\r\n"},
    {"Z", "Zn (longitude minutes): %d\r\n"},
    {"ZK", "ZKn (thousandths of a minute): %d\r\n\r\n"},
    {"XCOG", "XCOGn (COG): %d\r\n"},
    {"XHG", "XHGn (headings): %d\r\n"},
    {"XSOG", "XSOGn (SOG): %d\r\n"},
    {"XSTW", "XSTWn (STW): %d\r\n\r\n"},
    {"XRPM", "XRPMn (RPM of engine 1): %d\r\n"},
    {"XLOG", "XLOGn (log distance'): %d\r\n"},
    {"XWD", "XWDn (TWD): %d\r\n"},
    {"XWT", "XWTn (TWA): %d\r\n"},
    {"XWS", "XWSn (TWS): %d\r\n"},
    {"XWA", "XWAn (AWA): %d\r\n"},
    {"XWK", "XWKn (AWS): %d\r\n"},
    {"XHP", "XHPn (pressure): %d\r\n"},
    {"XHI", "XHIn (humudity inside): %d\r\n"},
    {"XHO", "XHOn (humudity outside): %d\r\n"},
    {"XAUF", "XAUFn (1st audio file): %d\r\n"},
    {"XAUL", "XAULn (last audio file): %d\r\n"},
};

namespace {
constexpr char RowDigits[MaxMacroSets + 1] = "0123456789ABCDEFGHIJ";

// Row of an index character, -1 when it is none.
int rowOfIndexChar(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'J')
        return 10 + (u - 'A');
    return -1;
}

bool sameName(QStringView text, const char *name)
{
    // Exact, case-sensitive comparison against the Latin-1 name.
    return text == QLatin1String(name);
}

// No macro name is longer than this, index included.
constexpr int LongestMacroText = 9;

constexpr char UnitsMacroStart[] = ">XX:";
constexpr int UnitsLettersAt = 4;     // after ">XX:"
constexpr int UnitsMacroLength = 8;   // ">XX:" + three letters + "<"
} // namespace

QString tagStr(int row, const char *name)
{
    // QString::number gives lower case letters for rows 10 to 19, so the whole tag is upper-cased:
    // row 12 of "XCOG" becomes ">XCOGC<".
    return (QLatin1Char('>') + QLatin1String(name) + QString::number(row, MaxMacroSets) + QLatin1Char('<')).toUpper();
}

int rowMacroIndex(const char *name)
{
    // Linear search by exact name; any unknown name gives -1.
    for (int i = 0; i < RowMacroCount; ++i) {
        if (std::strcmp(rowMacros[i].name, name) == 0)
            return i;
    }
    return -1;
}

int macroKey(QStringView text, int rows)
{
    // Anything longer than every name is rejected before any table is searched.
    if (text.isEmpty() || text.size() > LongestMacroText)
        return -1;
    // Whole page names are tried first, so "XBAT1" is the page macro and is never read as a row
    // macro named "XBAT" in row 1.
    for (int i = 0; i < PageMacroCount; ++i) {
        if (sameName(text, pageMacros[i].name))
            return pageMacroKey(PageMacro(i));
    }
    const int row = rowOfIndexChar(text.back());
    // Rows at or beyond `rows` give -1, so their text stays in the page as literal text.
    if (row < 0 || row >= rows)
        return -1;
    // Example: "XCOG3" gives name "XCOG" (index 8) and row 3, so key 17 + 8 * 20 + 3 = 180.
    const QStringView name = text.chopped(1);
    for (int i = 0; i < RowMacroCount; ++i) {
        if (sameName(name, rowMacros[i].name))
            return rowMacroKey(i, row);
    }
    return -1;
}

std::optional<UnitsMacro> findUnitsMacro(const QString &body)
{
    const int at = body.indexOf(QLatin1String(UnitsMacroStart));
    // A match at index 0 is refused too, as is a match with fewer than 8 characters left, before
    // any letter is read.
    if (at <= 0 || body.size() - at < UnitsMacroLength)
        return std::nullopt;
    UnitsMacro macro;
    macro.at = at;
    const QChar speed = body.at(at + UnitsLettersAt);
    const QChar depth = body.at(at + UnitsLettersAt + 1);
    const QChar distance = body.at(at + UnitsLettersAt + 2);
    // Each position accepts two letters: K sets OptKnots and M sets nothing, F sets OptFeet and M
    // nothing, N sets OptNauticalMiles and K nothing; any other letter refuses the macro.
    if (speed == QLatin1Char('K'))
        macro.setBits |= OptKnots;
    else if (speed != QLatin1Char('M'))
        return std::nullopt;
    if (depth == QLatin1Char('F'))
        macro.setBits |= OptFeet;
    else if (depth != QLatin1Char('M'))
        return std::nullopt;
    if (distance == QLatin1Char('N'))
        macro.setBits |= OptNauticalMiles;
    else if (distance != QLatin1Char('K'))
        return std::nullopt;
    // The eighth character, right after the three letters, must close the macro.
    if (body.at(at + UnitsMacroLength - 1) != QLatin1Char('<'))
        return std::nullopt;
    return macro;
}
