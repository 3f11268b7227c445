// The log book: one record row every interval, from the 20 seconds of
// recording before the row's time, grouped into pages of the template's rows;
// the template's head, the filled pages and its tail go to a temporary
// content file, from which the output document is built at the end.
//
// Every file is read as alternating windows: a gap window up to 20 seconds
// before the next row time, whose values are dropped but for its engine
// hours and audio notes, and the 20-second row window that ends at the row
// time. Times are milliseconds since 1970 UTC, in 64 bits.

#include "converter.h"

#include "bookpage.h"
#include "gridalign.h"
#include "logreader.h"
#include "optionmask.h"
#include "platformtime.h"
#include "statrecord.h"
#include "unnamedfile.h"


#include <algorithm>
#include <ctime>

namespace {
constexpr qint64 RowWindowMs = 20000;
// An unfinished window becomes a row when it collected this much.
constexpr qint64 PendingRowMs = 120000;
constexpr int Engine1 = 0;

bool hasPosition(const LogReader &reader)
{
    return reader.lat != 0 || reader.lon != 0;
}

// The audio notes collected since the last filled row.
struct PendingAudio {
    int count = 0;
    unsigned int files[MaxAudioNotes] = {};
    unsigned short infos[MaxAudioNotes] = {};
};
} // namespace

struct Converter::BookRun {
    explicit BookRun(const Converter &c) : page(&c.pageTemplate), reader(c.optionBits) {}

    QFile content;  // a scratch file without a name
    BookPage page;
    LogReader reader;
    int row = 0;                          // the next row to fill on the page
    std::optional<qint64> rowTime;        // none until the first usable file
    std::optional<qint64> lastFilledTime; // the latest filled row's time
    // A row window held a position: rows have begun, filled or, outside the
    // range, passed; until then the row time moves on by 20 seconds.
    bool rowsBegun = false;
    bool rangeBeforeFirstRow = false;     // the range starts before the first file's first row window ends
    qint64 lead = 0;                      // the next gap window; 0: the next window is a row window
    // The time the current gap window had read when the record limit cut
    // it, as pointAccMs counts it: an unfinished rest is as long as the
    // window it is the rest of.
    qint64 cutMs = 0;
    PendingAudio pending;
    qint64 pages = 0;                     // written to the content file
    qint64 records = 0;                   // rows filled
};

bool Converter::daysDiff(const QDateTime &a, const QDateTime &b) const
{
    if (!a.isValid() || !b.isValid())
        return false;
    std::tm ta{}, tb{};
    if (!utcBrokenDown(zoneSeconds(a), &ta) || !utcBrokenDown(zoneSeconds(b), &tb))
        return false;
    // The year is not compared.
    return ta.tm_mon * 31 + ta.tm_mday != tb.tm_mon * 31 + tb.tm_mday;
}

bool Converter::prepareLogBook()
{
    QString report;
    if (!ParseTemplate(templateFile, &report)) {
        emit ShowMessage(report);
        return false;
    }
    intervalMs = intervalMs / MsPerMinute * MsPerMinute;
    if (intervalMs <= 0)
        intervalMs = MsPerMinute;
    // The template's units when it has a units macro, else the wizard's.
    const uint64_t wizard = optionBits;
    optionBits = (wizard & OptNewPageAtMidnight) | OptLogBookData;
    if (!templatesUnitsOptions())
        optionBits |= wizard & OptLogBookUnits;
    resetLogBookPages();
    return true;
}

void Converter::runLogBook()
{
    BookRun book(*this);
    if (!openScratchFile(book.content) || !writeContent(book, templateHead.toUtf8())) {
        emit ShowMessage(tr("Error writing to temporary file (1)."));
        return;
    }
    const bool read = readFiles(&book.reader, [this, &book](LogReader &reader, const QString &) {
        return bookFile(book, reader);
    });
    if (!read)
        return;

    if (book.rowTime && !pendingRow(book, book.reader))
        return;
    if (book.row > 0 && !finishPage(book))
        return;
    if (book.records == 0) {
        reportNoData();
        return;
    }
    if (stopRequested())
        return;
    // The file must reach the disk whole before it is packed.
    if (!writeContent(book, templateTail.toUtf8()) || !book.content.flush()) {
        emit ShowMessage(tr("Error writing to temporary file (3)."));
        return;
    }
    // A document that was not written is no result, and the size would be
    // the previous output's.
    if (!doZip(book.content))
        return;
    resultText = QString::asprintf("%lld template(s) are filled by %lld records, %i document pages are saved. "
                                   "Output file size is %lld bytes.",
                                   book.pages, book.records, pageNumber - 1, outputs.committedBytes());
}

bool Converter::bookFile(BookRun &book, LogReader &reader)
{
    const qint64 start = reader.GetStartRecordGmtDateTime().toMSecsSinceEpoch();
    const qint64 firstRow = start + RowWindowMs;
    if (!book.rowTime) {
        // The first row window ends 20 seconds into the file; a range that
        // starts later lays the 20-second steps on its own phase, so that a
        // row can fall on its start.
        book.rowTime = hasRange() && rangeStartMs > firstRow
                           ? firstPhasePointAtOrAfter(rangeStartMs, RowWindowMs, firstRow)
                           : firstRow;
        book.lead = *book.rowTime - firstRow;
        book.rangeBeforeFirstRow = hasRange() && rangeStartMs < firstRow;
    } else if (firstRow < *book.rowTime) {
        // The file starts before the row time a file before reached: the gap
        // window up to it is read as a lead-in.
        book.lead = *book.rowTime - firstRow;
    } else {
        if (!pendingRow(book, reader))
            return false;
        // The previous file's unfinished window belongs to a row time gone by.
        reader.ResetVars();
        *book.rowTime = firstGridPointAtOrAfter(*book.rowTime + intervalMs, intervalMs, firstRow);
        book.lead = *book.rowTime - firstRow;
    }
    book.cutMs = 0;

    bool more = reader.ProcessFirstData(book.lead > 0 ? book.lead : RowWindowMs);
    const bool windowsRead = more;
    for (; more; more = reader.ProcessNextData(book.lead > 0 ? book.lead : RowWindowMs)) {
        fileProgress(reader);
        if (!bookWindow(book, reader))
            return false;
        reader.ResetVars();
        if (stopRequested())
            break;
    }
    // Notes of the unfinished last window are not lost with it.
    if (windowsRead)
        collectAudio(book, reader);
    return true;
}

bool Converter::bookWindow(BookRun &book, LogReader &reader)
{
    const bool rowWindow = book.lead == 0;
    const qint64 windowMs = rowWindow ? RowWindowMs : book.lead;
    const qint64 expectedEnd = rowWindow ? *book.rowTime : *book.rowTime - RowWindowMs;
    const qint64 end = reader.windowEndMs();
    book.cutMs = !rowWindow && reader.WindowCutShortBy() > 0 ? book.cutMs + reader.pointAccMs : 0;
    if (end - expectedEnd >= windowMs) {
        // The recording paused and the reader skipped it: the row time
        // follows by whole steps of its grid, intervals once rows have begun
        // and 20 s until then (a file change steps by intervals either way),
        // and this window, read after the pause, fills no row.
        collectWindow(book, reader);
        const qint64 stepMs = book.rowsBegun ? intervalMs : RowWindowMs;
        *book.rowTime = firstGridPointAtOrAfter(*book.rowTime, stepMs, end + RowWindowMs);
        book.lead = *book.rowTime - RowWindowMs - end;
        return true;
    }

    if (!rowWindow) {
        collectWindow(book, reader);
        // A gap window the record limit cut goes on to its end, where the
        // row window begins.
        book.lead = reader.WindowCutShortBy();
        return true;
    }
    const bool begins = !book.rowsBegun;
    if (hasPosition(reader) && !rowAt(book, reader))
        return false;
    qint64 next;
    if (!book.rowsBegun) {
        // Until the first row, every 20 seconds.
        next = *book.rowTime + RowWindowMs;
    } else if (begins && hasRange() && (book.rangeBeforeFirstRow || *book.rowTime < rangeStartMs)) {
        // Later rows fall on the range's start plus whole intervals; a first
        // step too short for a row window moves on one interval more. A
        // first row at or after the range's start is where its rows begin.
        next = firstPhasePointAtOrAfter(rangeStartMs, intervalMs, *book.rowTime + RowWindowMs);
    } else {
        next = *book.rowTime + intervalMs;
    }
    // A row window the record limit cut fills its row from what it read up
    // to the cut; the rest is read with the gap window after it, so that the
    // next row window still ends at its row time.
    book.lead = next - RowWindowMs - *book.rowTime + reader.WindowCutShortBy();
    *book.rowTime = next;
    return true;
}

bool Converter::pendingRow(BookRun &book, LogReader &reader)
{
    if (book.cutMs + reader.pointAccMs < PendingRowMs || !hasPosition(reader))
        return true;
    reader.CalcValues(reader.pointAccMs);
    return rowAt(book, reader);
}

bool Converter::rowAt(BookRun &book, LogReader &reader)
{
    book.rowsBegun = true;
    if (inRange(*book.rowTime))
        return fillRow(book, reader);
    // A row outside the range is passed as a filled one would be: the grid
    // goes on, and its notes go with it.
    book.pending.count = 0;
    return true;
}

bool Converter::fillRow(BookRun &book, LogReader &reader)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*book.rowTime, Qt::UTC);
    // Measured from the last filled row: a row time without a position at
    // midnight does not carry the day before over.
    if ((optionBits & OptNewPageAtMidnight) && book.row > 0 && book.lastFilledTime
        && daysDiff(QDateTime::fromMSecsSinceEpoch(*book.lastFilledTime, Qt::UTC), time)) {
        if (!finishPage(book))
            return false;
        // The day's motor time starts again from the latest reading.
        dayStartMotorMinutes = motorMinutes;
    }
    replace(book.row, &book.page, &reader, time, book.pending.count, book.pending.files, book.pending.infos);
    ++book.records;
    ++book.row;
    book.pending.count = 0;
    book.lastFilledTime = *book.rowTime;
    return book.row < macroSets || finishPage(book);
}

bool Converter::finishPage(BookRun &book)
{
    // A page closed early (midnight, the end) has blank rows below the last.
    for (int r = book.row; r < macroSets; ++r)
        setempty(r, &book.page);
    setPageTotals(&book.page);
    if (!writeContent(book, book.page.toUtf8())) {
        emit ShowMessage(tr("Error writing to temporary file (2)."));
        return false;
    }
    ++book.pages;
    book.page.reset();
    book.row = 0;
    return true;
}

bool Converter::writeContent(BookRun &book, const QByteArray &bytes)
{
    return bytes.isEmpty() || book.content.write(bytes) == bytes.size();
}

void Converter::collectWindow(BookRun &book, const LogReader &reader)
{
    if (reader.engineHoursValid[Engine1]) {
        motorTime = zoneSeconds(qint64(reader.engineHoursTime[Engine1]));
        motorMinutes = int(reader.engineHours[Engine1][StatMin]);
        // The day's motor time counts from the hours known when the range
        // begins, not from a reading long before it, which the files the
        // range check passes over would decide.
        if (dayStartMotorMinutes == -1 && inRange(reader.windowEndMs()))
            dayStartMotorMinutes = motorMinutes;
    }
    collectAudio(book, reader);
}

void Converter::collectAudio(BookRun &book, const LogReader &reader)
{
    const int count = std::min(reader.audioCount, MaxAudioNotes);
    if (count <= 0)
        return;
    PendingAudio &p = book.pending;
    const unsigned int lastFile = reader.audioFile[count - 1];
    if (p.count > 0 && p.files[0] != lastFile) {
        // The first note since the last row and the latest one.
        p.files[1] = lastFile;
        p.infos[1] = reader.audioInfo[count - 1];
        p.count = 2;
        return;
    }
    std::copy(reader.audioFile, reader.audioFile + count, p.files);
    std::copy(reader.audioInfo, reader.audioInfo + count, p.infos);
    p.count = count;
}
