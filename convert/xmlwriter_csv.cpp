// The CSV table: rows of 439 fields, their numbers and quoting, and the
// removal of the columns that never received a value.

#include "cformat.h"
#include "statrecord.h"
#include "xmlwriter.h"

#include <QSaveFile>

#include <cmath>
#include <vector>

namespace {

constexpr int LatLonDecimals = 7;
constexpr int ValueDecimals = 5;
constexpr char EmptyCell[] = "\"\"";
constexpr char RowEnd[] = "\r\n";

bool isCsvSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The line trimmed, every inner run of white space made one blank.
void simplifyLine(const QByteArray &line, QByteArray &out)
{
    out.resize(0);
    bool pendingBlank = false;
    for (const char c : line) {
        if (isCsvSpace(c)) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank)
            out.append(' ');
        pendingBlank = false;
        out.append(c);
    }
}

// Reads one line with its end into `line`; false at the end of the file or
// on a read error (`failed` tells which).
bool readLine(QIODevice &in, QByteArray &line, bool &failed)
{
    char chunk[TrackCopyChunk];
    line.resize(0);
    for (;;) {
        const qint64 n = in.readLine(chunk, sizeof chunk);
        if (n < 0) {
            failed = !in.atEnd();
            return !line.isEmpty() && !failed;
        }
        line.append(chunk, int(n));
        if (n == 0 || chunk[n - 1] == '\n' || in.atEnd())
            return true;
    }
}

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

void XmlWriter::setTable(int first, const double *stat, int kind)
{
    // Statistics copied by each kind, in cell order; -1 ends a shorter list.
    static const int kindSlots[][5] = {
        {StatAtPoint, -1},
        {StatMin, StatMax, -1},
        {StatAtPoint, StatMin, StatMax, -1},
        {StatAtPoint, StatAverage, StatMin, StatMax, -1},
        {StatAtPoint, StatMedian, StatAverage, StatMin, StatMax},
    };
    if (kind < 1 || kind > 5 || !stat)
        return;
    const int *order = kindSlots[kind - 1];
    for (int i = 0; i < 5 && order[i] >= 0; ++i) {
        if (first + i >= 0 && first + i < CsvCellCount)
            cells[first + i] = stat[order[i]];
    }
}

void XmlWriter::appendCsvNumber(QByteArray &row, double value, int decimals) const
{
    // Formatted without any locale, so that neither group separators nor a
    // Unicode minus sign can reach the Latin-1 table; only the decimal point
    // is the user's choice.
    const int start = row.size();
    appendFixed(row, value, decimals);
    const char decimal = decimalText.at(0);
    for (int i = start; i < row.size(); ++i) {
        if (row.at(i) == '.') {
            row[i] = decimal;
            break;
        }
    }
    if (decimal == ';' || decimal == '"' || decimal == '\'' || (decimal == ',' && !semicolon)) {
        const QByteArray number = row.mid(start);
        row.resize(start);
        quoteCsv(row, number.constData(), number.size());
    }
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
    for (int c = 0; c < cellOf(ColAudio); ++c) {
        row.append(separator);
        const double value = cells[c];
        if (std::isnan(value)) {
            row.append(EmptyCell);
            continue;
        }
        present[c] = true;
        const bool position = c == cellOf(ColLatitude) || c == cellOf(ColLongitude);
        if (position && noPosition)
            row.append(EmptyCell);
        else
            appendCsvNumber(row, value, position ? LatLonDecimals : ValueDecimals);
    }
    row.append(separator);
    if (!std::isnan(cells[cellOf(ColAudio)])) {
        present[cellOf(ColAudio)] = true;
        quoteCsv(row, csvAudio.constData(), csvAudio.size());
    }
    row.append(RowEnd);
    return write(row, TargetTrack);
}

bool XmlWriter::endCsv()
{
    if (!outFile.isOpen())
        return false;
    const bool flushed = outFile.flush();
    outFile.close();
    if (!flushed || outFile.error() != QFileDevice::NoError)
        return false;  // the table did not reach the disk whole: leave it as it is
    pruneCsv();
    return true;
}

void XmlWriter::pruneCsv()
{
    QFile in(outFile.fileName());
    if (!in.open(QIODevice::ReadOnly))
        return;

    // Kept fields as runs of consecutive field numbers (field 0 is "Time").
    struct Run {
        int first;
        int last;
    };
    std::vector<Run> runs;
    for (int field = 1; field < CsvColumnCount; ++field) {
        if (!present[field - 1])
            continue;
        if (!runs.empty() && runs.back().last == field - 1)
            runs.back().last = field;
        else
            runs.push_back({field, field});
    }

    // The pruned copy is built beside the table and replaces it only once it
    // is complete; any failure leaves the table as it was written.
    QSaveFile out(outFile.fileName());
    if (!out.open(QIODevice::WriteOnly))
        return;
    const char separator = semicolon ? ';' : ',';
    QByteArray line;
    QByteArray simple;
    QByteArray pruned;
    int fieldStart[CsvColumnCount + 1];
    int lines = 0;
    bool failed = false;
    while (readLine(in, line, failed)) {
        simplifyLine(line, simple);
        int fields = 0;
        fieldStart[0] = 0;
        const int size = simple.size();
        for (int i = 0; i < size; ++i) {
            if (simple[i] != separator)
                continue;
            if (++fields >= CsvColumnCount)
                break;
            fieldStart[fields] = i + 1;
        }
        if (fields != CsvColumnCount - 1)
            return;
        fieldStart[CsvColumnCount] = size + 1;

        pruned.resize(0);
        pruned.append(simple.constData(), fieldStart[1] - 1);
        for (const Run &run : runs) {
            pruned.append(separator);
            const int from = fieldStart[run.first];
            pruned.append(simple.constData() + from, fieldStart[run.last + 1] - 1 - from);
        }
        pruned.append(RowEnd);
        if (out.write(pruned) != pruned.size())
            return;
        ++lines;
    }
    if (failed || lines < 2)
        return;
    out.commit();
}
