#pragma once
// The macro language of log book templates: the vocabulary with its report
// lines, the tags of row macros, and the units macro.
//
// A macro is the whole text of an element: the characters between an
// element's ">" and the next "<" are exactly the tag. Page macros are a name
// alone; row macros are a name followed by the row in base 20 (0-9, A-J).

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

constexpr int MaxMacroSets = 20;

// Page macros, in the order of the check's report.
enum PageMacro : int {
    MacroXXPN,
    MacroXDATE,
    MacroXTIMEZONE,
    MacroXDOFWEEK,
    MacroXRT,
    MacroXBAT1,
    MacroXBAT2,
    MacroXDLOG,
    MacroXDRUN,
    MacroXCRUN,
    MacroTWF1,
    MacroTWF2,
    MacroTFUE,
    MacroEMH,
    MacroETM,
    MacroTMH,
    MacroDMH,
    PageMacroCount
};

// Row macros, in the order of the check's report.
enum RowMacro : int {
    RowH,
    RowM,
    RowX,
    RowY,
    RowYK,
    RowW,
    RowZ,
    RowZK,
    RowXCOG,
    RowXHG,
    RowXSOG,
    RowXSTW,
    RowXRPM,
    RowXLOG,
    RowXWD,
    RowXWT,
    RowXWS,
    RowXWA,
    RowXWK,
    RowXHP,
    RowXHI,
    RowXHO,
    RowXAUF,
    RowXAUL,
    RowMacroCount
};

struct MacroInfo {
    const char *name;
    const char *reportLine;  // one "%d": the macro's count
};
extern const MacroInfo pageMacros[PageMacroCount];
extern const MacroInfo rowMacros[RowMacroCount];

// ">" + name + the row in base 20 + "<", upper case as a whole.
QString tagStr(int row, const char *name);
// The row macro of that name; -1 for any other name.
int rowMacroIndex(const char *name);

// Every macro of a page has a key: page macros first, then each row macro
// of each row.
constexpr int MacroKeyCount = PageMacroCount + RowMacroCount * MaxMacroSets;
constexpr int pageMacroKey(PageMacro macro)
{
    return macro;
}
constexpr int rowMacroKey(int macro, int row)
{
    return PageMacroCount + macro * MaxMacroSets + row;
}
// The key of an element's text, -1 when the text is no macro. Row macros of
// rows at or after `rows` are none: they stay in the document as they are.
int macroKey(QStringView text, int rows);

// The units macro ">XX:" + speed, depth and distance letter + "<".
struct UnitsMacro {
    int at = -1;            // index of its ">" in the body
    uint64_t setBits = 0;   // unit bits its letters select
};
// The first ">XX:" of the body read as a units macro; none when there is no
// ">XX:", it starts the body, or it is not well formed.
std::optional<UnitsMacro> findUnitsMacro(const QString &body);
// Characters of the macro text that a units macro's removal takes out,
// starting right after its ">".
constexpr int UnitsMacroTextLength = 6;
