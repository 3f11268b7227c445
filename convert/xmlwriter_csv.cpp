// The CSV table: rows of 439 fields, their numbers and quoting, and the
// removal of the columns that never received a value.

#include "cformat.h"
#include "statrecord.h"
#include "xmlwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr int LatLonDecimals = 7;
constexpr int ValueDecimals = 5;
constexpr char RowEnd[] = "\r\n";

} // namespace

void XmlWriter::quoteCsv(QByteArray &row, const char *text, int length) const
{
    bool quote = length == 0;
    for (int i = 0; i < length && !quote; ++i) {
        const char c = text[i];
        quote = c == ';' || c == '"' || c == '\'' || (c == ',' && !semicolon);
    }
    if (!quote) {
        row.append(text, length);
        return;
    }
    row.append('"');
    for (int i = 0; i < length; ++i) {
        if (text[i] == '"')
            row.append('"');
        row.append(text[i]);
    }
    row.append('"');
}

void XmlWriter::setTable(int first, const double *stat, CellKind kind)
{
    // Statistics copied by each kind, in cell order; -1 ends a shorter list.
    static const int kindSlots[][5] = {
        {StatAtPoint, -1},
        {StatMin, StatMax, -1},
        {StatAtPoint, StatMin, StatMax, -1},
        {StatAtPoint, StatAverage, StatMin, StatMax, -1},
        {StatAtPoint, StatMedian, StatAverage, StatMin, StatMax},
    };
    const int index = int(kind) - int(CellKind::AtPoint);
    if (index < 0 || index >= int(std::size(kindSlots)) || !stat)
        return;
    const int *order = kindSlots[index];
    for (int i = 0; i < 5 && order[i] >= 0; ++i) {
        if (first + i >= 0 && first + i < CsvCellCount)
            cells[first + i] = stat[order[i]];
    }
}

int XmlWriter::csvNumber(char *out, double value, int decimals) const
{
    // Formatted without any locale, so that neither group separators nor a
    // Unicode minus sign can reach the Latin-1 table; only the decimal point
    // is the user's choice. Where the decimal character may ask for quotes,
    // the number is written one place in, where an opening quote may go.
    const char decimal = decimalText.at(0);
    // quoteCsv's rule: only the decimal character can ask for quotes.
    const bool quotable = decimal == ';' || decimal == '"' || decimal == '\'' || (decimal == ',' && !semicolon);
    char *number = quotable ? out + 1 : out;
    const int length = fixedText(number, value, decimals);
    // A finite number has its point `decimals` places from its end.
    const int point = length - decimals - 1;
    const bool hasDecimal = decimals > 0 && point >= 0 && number[point] == '.';
    if (hasDecimal)
        number[point] = decimal;
    if (!quotable)
        return length;
    if (!hasDecimal) {
        std::memmove(out, number, size_t(length));
        return length;
    }
    if (decimal == '"') {
        // Doubled inside the quotes: the text moves one place on from the point.
        std::memmove(number + point + 1, number + point, size_t(length - point));
        out[0] = '"';
        out[length + 2] = '"';
        return length + 3;
    }
    out[0] = '"';
    out[length + 1] = '"';
    return length + 2;
}

bool XmlWriter::endCsvRow()
{
    if (waypointsFinished || csvTime.isEmpty())
        return true;
    const char separator = semicolon ? ';' : ',';
    QByteArray &row = pointText;
    row.resize(0);
    quoteCsv(row, csvTime.constData(), csvTime.size());
    const bool noPosition = cells[cellOf(ColLatitude)] == 0 && cells[cellOf(ColLongitude)] == 0;
    // The cells go straight into the row's storage, which grows so that the
    // widest cell (a number quoted with every character doubled) always fits.
    constexpr int WidestCell = 1 + 2 * FixedTextSize + 2;
    int length = row.size();
    // A steady quantity fills several cells in a row with one value: the
    // repeat is copied from the cell before.
    double repeatValue = 0;
    int repeatStart = 0;
    int repeatLength = 0;
    for (int c = 0; c < cellOf(ColAudio); ++c) {
        if (length + WidestCell > row.size())
            row.resize(std::max(length + WidestCell, 2 * row.size()));
        char *out = row.data() + length;
        *out++ = separator;
        const double value = cells[c];
        if (std::isnan(value)) {
            *out++ = '"';
            *out++ = '"';
            length = int(out - row.constData());
            continue;
        }
        present[c] = true;
        const bool position = c == cellOf(ColLatitude) || c == cellOf(ColLongitude);
        if (position && noPosition) {
            *out++ = '"';
            *out++ = '"';
        } else if (position) {
            out += csvNumber(out, value, LatLonDecimals);
        } else if (repeatLength > 0 && std::memcmp(&value, &repeatValue, sizeof value) == 0) {
            std::memcpy(out, row.constData() + repeatStart, size_t(repeatLength));
            out += repeatLength;
        } else {
            repeatValue = value;
            repeatStart = int(out - row.constData());
            repeatLength = csvNumber(out, value, ValueDecimals);
            out += repeatLength;
        }
        length = int(out - row.constData());
    }
    row.resize(length);
    row.append(separator);
    if (!std::isnan(cells[cellOf(ColAudio)])) {
        present[cellOf(ColAudio)] = true;
        quoteCsv(row, csvAudio.constData(), csvAudio.size());
    }
    row.append(RowEnd);
    return write(row, TargetTrack);
}

bool XmlWriter::endCsv(const Commit &commit)
{
    if (!output->isOpen() || !output->device().flush())
        return false;  // the table did not reach the disk whole
    // Without its empty columns when that can be made, else as it was
    // written; either goes where the output was found at the start.
    ReplacingFile pruned(output->target(), ReplacingFile::AtPath::FileOrLinkedFile);
    if (!writePrunedCsv(pruned))
        return commit(*output);
    if (!commit(pruned))
        return false;
    output->discard();
    return true;
}

bool XmlWriter::writePrunedCsv(ReplacingFile &pruned)
{
    // Field 0 is "Time", always kept.
    bool kept[CsvColumnCount];
    kept[0] = true;
    for (int field = 1; field < CsvColumnCount; ++field)
        kept[field] = present[field - 1];
    QFile &written = output->device();
    return written.seek(0) && pruned.open(QIODevice::WriteOnly)
           && pruneCsvColumns(written, pruned.device(), CsvColumnFilter(semicolon ? ';' : ',', kept));
}
