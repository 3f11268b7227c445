// A date range is a window onto the whole output: converted with a range
// that starts on the whole output's grid, a recording gives exactly the whole
// output's points (GPX), rows (CSV) and log book rows whose own time lies in
// the range, each identical, and exactly the whole LOG's lines in it, however
// the network's clock drifts from the recorder's or jumps.

#include "booktest.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "logreader.h"
#include "movingclocks.h"
#include "optionmask.h"
#include "shareddata.h"
#include "testfiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace movingclocks;

namespace {
constexpr qint64 Second = 1000;
constexpr qint64 RowWindow = 20 * Second;
constexpr int GpxFlavourWithValues = 1;
constexpr uint64_t EveryQuantity = OptDataBits | OptUnitMask;

enum class Output { Gpx, Csv, LogBook, Log };

QString outputName(Output o)
{
    static const char *const Names[] = {"GPX", "CSV", "log book", "LOG"};
    return QString::fromLatin1(Names[int(o)]);
}

// A point, row or line of an output: its own time, and everything it shows.
struct Item {
    qint64 timeMs = 0;
    QString text;
};

QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString describe(const QList<Item> &items)
{
    QStringList times;
    for (const Item &i : items)
        times << timeText(i.timeMs);
    return QString::number(items.size()) + " [" + times.join(' ') + "]";
}

// The vessel's track points of a GPX document, each as its whole element.
QList<Item> gpxPoints(const QString &path)
{
    const QString text = QString::fromUtf8(readFile(path));
    const int start = text.indexOf("<trk>");
    const QString track = text.mid(start, text.indexOf("</trk>", start) - start);
    static const QRegularExpression pointRe("<trkpt.*?</trkpt>", QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression timeRe("<time>([^<]*)</time>");
    QList<Item> points;
    for (auto m = pointRe.globalMatch(track); m.hasNext();) {
        Item p;
        p.text = m.next().captured(0);
        QDateTime t = QDateTime::fromString(timeRe.match(p.text).captured(1), Qt::ISODateWithMs);
        p.timeMs = t.toMSecsSinceEpoch();
        points << p;
    }
    return points;
}

// The AIS targets' tracks of a GPX document: each track's head, and its points.
QMap<QString, QList<Item>> aisTracks(const QString &path)
{
    const QString text = QString::fromUtf8(readFile(path));
    static const QRegularExpression trackRe("<trk>(.*?)</trk>", QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pointRe("<trkpt.*?</trkpt>", QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression timeRe("<time>([^<]*)</time>");
    QMap<QString, QList<Item>> tracks;
    bool own = true;
    for (auto m = trackRe.globalMatch(text); m.hasNext();) {
        const QString track = m.next().captured(1);
        if (own) {
            own = false;
            continue;
        }
        const QString head = track.left(track.indexOf("<trkseg"));
        QList<Item> &points = tracks[head];
        for (auto p = pointRe.globalMatch(track); p.hasNext();) {
            Item i;
            i.text = p.next().captured(0);
            i.timeMs = QDateTime::fromString(timeRe.match(i.text).captured(1), Qt::ISODateWithMs).toMSecsSinceEpoch();
            points << i;
        }
    }
    return tracks;
}

// The lines of a LOG file, timed by their first field (yyyy-MM-dd-HH:mm:ss.zzz).
QList<Item> logLines(const QString &path)
{
    const auto number = [](const QByteArray &line, int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits && i < line.size(); ++i)
            n = n * 10 + (line[i] - '0');
        return n;
    };
    QList<Item> lines;
    for (const QByteArray &line : readFile(path).split('\n')) {
        if (line.size() < 23)
            continue;
        const QDate date(number(line, 0, 4), number(line, 5, 2), number(line, 8, 2));
        const qint64 ms = QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + number(line, 11, 2) * 3600000LL
                          + number(line, 14, 2) * 60000LL + number(line, 17, 2) * 1000LL + number(line, 20, 3);
        lines << Item{ms, QString::fromLatin1(line)};
    }
    return lines;
}

// A log book template of five rows a page with every row macro, each in an
// element of its own.
const char *const RowMacros[] = {"H",     "M",    "X",    "Y",    "YK",  "W",    "Z",   "ZK",  "XHP",
                                 "XHI",   "XHO",  "XHG",  "XCOG", "XSOG", "XSTW", "XLOG", "XRPM", "XWS",
                                 "XWD",   "XWT",  "XWA",  "XWK",  "XAUF", "XAUL"};
constexpr int RowsPerPage = 5;

QByteArray bookTemplate()
{
    QByteArray body = "<page><date>XDATE</date>";
    for (int r = 0; r < RowsPerPage; ++r) {
        body += "<row>";
        for (const char *m : RowMacros)
            body += QByteArray("<c>") + m + char('0' + r) + "</c>";
        body += "</row>";
    }
    body += "</page>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content><office:body>" + body
           + "</office:body></office:document-content>";
}

// The filled rows of a log book made from bookTemplate(), each at its time:
// the page's date and the row's hour and minute, a day later where the
// clock went round, and the seconds of the row grid's phase.
QList<Item> bookRows(const QString &odt, qint64 phaseMs)
{
    const QString text = documentContent(odt);
    static const QRegularExpression pageRe("<page><date>([^<]*)</date>(.*?)</page>");
    static const QRegularExpression rowRe("<row>(.*?)</row>");
    static const QRegularExpression cellRe("<c>([^<]*)</c>");
    QList<Item> rows;
    qint64 last = 0;
    for (auto p = pageRe.globalMatch(text); p.hasNext();) {
        const auto page = p.next();
        const QDate date = QDate::fromString(page.captured(1), "yyyy-MM-dd");
        qint64 dayMs = QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        for (auto r = rowRe.globalMatch(page.captured(2)); r.hasNext();) {
            QStringList cells;
            for (auto c = cellRe.globalMatch(r.next().captured(1)); c.hasNext();)
                cells << c.next().captured(1);
            if (cells.value(0).isEmpty())
                continue;
            qint64 t = dayMs + cells[0].toInt() * 3600000LL + cells[1].toInt() * 60000LL + phaseMs;
            while (t < last)
                t += 86400000LL;
            last = t;
            rows << Item{t, cells.join('|')};
        }
    }
    return rows;
}

// The fields of a CSV line: separated by commas, quoted where they hold one.
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                field += line[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// A CSV table's rows as column name and value, the columns that hold none
// left out: a range may prune other columns than the whole output. Each row
// takes the time of the point of the same place in `times`.
QList<Item> csvRows(const QString &path, const QList<Item> &times)
{
    QList<QByteArray> lines = readFile(path).split('\n');
    if (lines.isEmpty())
        return {};
    const QStringList header = csvFields(QString::fromLatin1(lines.takeFirst()).trimmed());
    QList<Item> rows;
    for (const QByteArray &line : qAsConst(lines)) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList cells = csvFields(QString::fromLatin1(line).trimmed());
        QStringList named;
        for (int c = 0; c < header.size(); ++c)
            if (!cells.value(c).isEmpty())
                named << header[c] + "=" + cells[c];
        rows << Item{times.value(rows.size()).timeMs, named.join('|')};
    }
    return rows;
}
} // namespace

Q_DECLARE_METATYPE(Output)

class TestConverterClocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rangeIsAWindow_data();
    void rangeIsAWindow();

private:
    struct Run {
        QString output;  // empty when the run left no result
        QStringList errors;
    };
    Run convert(Output o, const QString &in, qint64 intervalSec, const QDateTime &from = QDateTime(),
                const QDateTime &to = QDateTime());
    // `bookPhase`: where in its minute a log book row lies.
    QList<Item> items(Output o, const QString &output, const QString &in, qint64 intervalSec, qint64 bookPhase);
    QTemporaryDir dir;
    QString templatePath;
    int runs = 0;
};

void TestConverterClocks::initTestCase()
{
    QVERIFY(dir.isValid());
    templatePath = dir.filePath("template.odt");
    QVERIFY(writeTemplate(templatePath, bookTemplate()));
}

TestConverterClocks::Run TestConverterClocks::convert(Output o, const QString &in, qint64 intervalSec,
                                                      const QDateTime &from, const QDateTime &to)
{
    static const int Types[] = {FileTypeGpx, FileTypeCsv, FileTypeLogBook, FileTypeCanBoat};
    static const char *const Extensions[] = {"gpx", "csv", "odt", "log"};
    const QString output = dir.filePath(QString("out%1.%2").arg(++runs).arg(Extensions[int(o)]));
    const uint64_t bits = o == Output::Gpx ? EveryQuantity | OptAisTracks : EveryQuantity;
    // The flavour, the decimal point, or the log book's time zone (UTC).
    const int typeArg = o == Output::Gpx ? GpxFlavourWithValues : o == Output::LogBook ? 0 : 1;
    ConverterProbe c(Types[int(o)], from, to, output, {in}, int(intervalSec), bits, typeArg,
                     o == Output::LogBook ? templatePath : QString(), 1);
    DialogStandIn dialog(c, Answer::No);
    runLikeDialog(c, dialog);
    Run run;
    run.errors = dialog.errors + dialog.questions;
    if (run.errors.isEmpty() && !c.resultText.isEmpty())
        run.output = output;
    return run;
}

QList<Item> TestConverterClocks::items(Output o, const QString &output, const QString &in, qint64 intervalSec,
                                       qint64 bookPhase)
{
    switch (o) {
    case Output::Gpx:
        return gpxPoints(output);
    case Output::Csv: {
        // The table shows whole seconds: its rows are the track's points, the
        // same windows each, which tell their milliseconds.
        const Run track = convert(Output::Gpx, in, intervalSec);
        const QList<Item> points = gpxPoints(track.output);
        const QList<Item> rows = csvRows(output, points);
        if (rows.size() != points.size())
            qWarning("%d rows, %d points", int(rows.size()), int(points.size()));
        return rows.size() == points.size() ? rows : QList<Item>();
    }
    case Output::LogBook:
        return bookRows(output, bookPhase);
    case Output::Log:
        return logLines(output);
    }
    return {};
}

void TestConverterClocks::rangeIsAWindow_data()
{
    QTest::addColumn<QByteArray>("bytes");  // a composed recording, or
    QTest::addColumn<QString>("shared");    // a real one
    QTest::addColumn<Output>("output");
    QTest::addColumn<qint64>("intervalSec");

    const Clock clocks[] = {Clock::Steady,   Clock::Fast,     Clock::Slow,     Clock::Jump,
                            Clock::JumpBack, Clock::TwoJumps, Clock::Dst,      Clock::DstBack,
                            Clock::Midnight, Clock::GnssOnly, Clock::NoEnd};
    const QString real[] = {"data/susteranna.DAT", "data/dirona.DAT", "data/dirona-noend.DAT"};
    // The real recordings last a minute at most: no interval of a minute
    // gives a point of its own there.
    const auto add = [](const QString &name, const QByteArray &bytes, const QString &shared) {
        for (Output o : {Output::Gpx, Output::Csv, Output::LogBook, Output::Log}) {
            const QList<qint64> intervals = o == Output::Log       ? QList<qint64>{1}
                                            : o == Output::LogBook ? QList<qint64>{60, 120}
                                            : shared.isEmpty()     ? QList<qint64>{1, 7, 60}
                                                                   : QList<qint64>{1, 7};
            for (qint64 interval : intervals)
                QTest::newRow(qPrintable(QString("%1, %2, %3 s").arg(name, outputName(o)).arg(interval)))
                    << bytes << shared << o << interval;
        }
    };
    for (Clock clock : clocks)
        add(clockName(clock), recording(clock), QString());
    for (const QString &file : real)
        add(QFileInfo(file).fileName(), QByteArray(), file);
}

void TestConverterClocks::rangeIsAWindow()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shared);
    QFETCH(Output, output);
    QFETCH(qint64, intervalSec);
    QString in;
    if (shared.isEmpty()) {
        in = dir.filePath(QString("in%1.DAT").arg(++runs));
        QVERIFY(writeFile(in, bytes));
    } else {
        PLIX_REQUIRE_SHARED(path, shared);
        in = path;
    }
    LogReader reader(0);
    reader.SetNewFile(in);
    QCOMPARE(reader.ValidateHeader(), 0);
    const qint64 start = reader.GetStartRecordGmtDateTime().toMSecsSinceEpoch();

    const Run whole = convert(output, in, intervalSec);
    QCOMPARE(whole.errors, QStringList());
    // Rows lie on 20-second steps from the first row window's end until the
    // first row; the log book shows their hours and minutes.
    qint64 bookPhase = (start + RowWindow) % 60000;
    QList<Item> all = items(output, whole.output, in, intervalSec, bookPhase);
    QVERIFY(!all.isEmpty());
    if (output == Output::LogBook) {
        // Which of the minute's steps the first row lies on: a range of that
        // one instant gives that row. (A range of another instant lays the
        // grid on itself, and gives a row of other data.)
        int found = 0;
        qint64 phase = bookPhase;
        for (int k = 0; k < 3; ++k) {
            const qint64 p = (bookPhase + k * RowWindow) % 60000;
            const qint64 t = all[0].timeMs - bookPhase + p;
            const Run probe = convert(output, in, intervalSec, utc(t), utc(t));
            if (probe.output.isEmpty() || bookRows(probe.output, p).value(0).text != all[0].text)
                continue;
            ++found;
            phase = p;
        }
        QCOMPARE(found, 1);
        bookPhase = phase;
        all = items(output, whole.output, in, intervalSec, bookPhase);
    }
    for (int i = 1; i < all.size(); ++i)
        QVERIFY2(all[i].timeMs >= all[i - 1].timeMs, qPrintable("back in time at " + timeText(all[i].timeMs)));

    // Ranges that start on the whole output's grid: its start and whole
    // intervals, the first row window's end for the log book.
    const qint64 interval = intervalSec * Second;
    const qint64 origin = output == Output::LogBook ? all[0].timeMs : start;
    const auto grid = [&](qint64 t) { return origin + qRound64(double(t - origin) / interval) * interval; };
    const int n = all.size();
    QList<QPair<qint64, qint64>> ranges = {
        {origin - 3 * interval, all[n / 3].timeMs},                  // from before the start to a point's time
        {grid(all[n / 4].timeMs), grid(all[n / 2].timeMs)},
        {grid(all[n / 2].timeMs), all.last().timeMs + 1000 * interval},
        {grid(all[2 * n / 3].timeMs), grid(all[2 * n / 3].timeMs) + 3 * interval},
        {grid(all[n / 2].timeMs), grid(all[n / 2].timeMs)},          // a single grid time
        {grid(all.last().timeMs) + interval, grid(all.last().timeMs) + 5 * interval},
    };
    // Where the clock jumps, or the points come closer or farther apart.
    for (int i = 1; i < n && ranges.size() < 12; ++i) {
        const qint64 gap = all[i].timeMs - all[i - 1].timeMs;
        if (output != Output::Log && (gap > 3 * interval / 2 || gap < interval / 2)) {
            ranges.append({grid(all[i].timeMs), grid(all[i].timeMs) + 4 * interval});
            ranges.append({grid(all[i - 1].timeMs), grid(all[i].timeMs) + interval});
        }
    }

    for (const auto &range : qAsConst(ranges)) {
        const qint64 from = std::min(range.first, range.second);
        const qint64 to = std::max(range.first, range.second);
        QList<Item> expected;
        for (const Item &i : all)
            if (i.timeMs >= from && i.timeMs <= to)
                expected << i;
        const QString what = timeText(from) + " to " + timeText(to);
        const Run ranged = convert(output, in, intervalSec, utc(from), utc(to));
        if (output == Output::Gpx && !ranged.output.isEmpty()) {
            // The AIS targets: every track of the whole output, with its
            // positions in the range.
            const QMap<QString, QList<Item>> wholeAis = aisTracks(whole.output);
            const QMap<QString, QList<Item>> rangedAis = aisTracks(ranged.output);
            QCOMPARE(rangedAis.keys(), wholeAis.keys());
            for (auto t = wholeAis.cbegin(); t != wholeAis.cend(); ++t) {
                QStringList want, got;
                for (const Item &i : t.value())
                    if (i.timeMs >= from && i.timeMs <= to)
                        want << i.text;
                for (const Item &i : rangedAis[t.key()])
                    got << i.text;
                QVERIFY2(got == want, qPrintable(what + ": AIS " + t.key()));
            }
        }
        if (expected.isEmpty() && output != Output::Gpx) {
            QVERIFY2(ranged.output.isEmpty(), qPrintable(what));
            continue;
        }
        QList<Item> got;
        if (!ranged.output.isEmpty())
            got = output == Output::Csv ? csvRows(ranged.output, expected)
                                        : items(output, ranged.output, in, intervalSec, bookPhase);
        QStringList wantText, gotText;
        for (const Item &i : expected)
            wantText << i.text;
        for (const Item &i : got)
            gotText << i.text;
        QVERIFY2(gotText == wantText,
                 qPrintable(what + ": got " + describe(got) + ", want " + describe(expected)));
    }
}

QTEST_GUILESS_MAIN(TestConverterClocks)
#include "tst_converter_clocks.moc"
