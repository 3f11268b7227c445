// A date range on recordings whose time messages move the network's clock
// away from the recorder's: a range selects the messages, points and rows
// whose own time, the time the full output gives them, lies in it.

#include "convertertest.h"
#include "datbuilder.h"
#include "externalcheck.h"
#include "gpxtracks.h"
#include "movingclocks.h"
#include "optionmask.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace movingclocks;

namespace {
constexpr qint64 Second = 1000;

// The time of a LOG line, in UTC milliseconds.
qint64 lineTime(const QByteArray &line)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(line.left(23)), "yyyy-MM-dd-HH:mm:ss.zzz");
    t.setTimeSpec(Qt::UTC);
    return t.toMSecsSinceEpoch();
}

QList<QByteArray> lines(const QString &path)
{
    QList<QByteArray> all = readFile(path).split('\n');
    all.removeAll(QByteArray());
    return all;
}

QList<qint64> pointTimes(const QString &gpx)
{
    QList<qint64> times;
    const GpxDocument doc = readGpx(gpx);
    if (!doc.tracks.isEmpty())
        for (const GpxPoint &p : doc.tracks.first().points)
            times << p.timeMs;
    return times;
}
} // namespace

class TestConverterClocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ranges_data();
    void ranges();

private:
    QString input(Clock clock);
    // Runs a conversion; its output, or empty when it left no result.
    QString convert(int type, const QString &in, const QString &name, const QDateTime &from = QDateTime(),
                    const QDateTime &to = QDateTime());
    QTemporaryDir dir;
};

void TestConverterClocks::initTestCase()
{
    QVERIFY(dir.isValid());
}

QString TestConverterClocks::input(Clock clock)
{
    const QString path = dir.filePath(clock == Clock::Jump ? "jump.DAT" : "dst.DAT");
    return QFile::exists(path) || writeFile(path, recording(clock)) ? path : QString();
}

QString TestConverterClocks::convert(int type, const QString &in, const QString &name, const QDateTime &from,
                                     const QDateTime &to)
{
    const QString output = dir.filePath(name);
    ConverterProbe c(type, from, to, output, {in}, 1, OptUnitMask, 1, QString(), 1);
    DialogStandIn dialog(c, Answer::No);
    runLikeDialog(c, dialog);
    return dialog.errors.isEmpty() && dialog.questions.isEmpty() && !c.resultText.isEmpty() ? output : QString();
}

void TestConverterClocks::ranges_data()
{
    QTest::addColumn<Clock>("clock");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("messages");  // in the range, as the full LOG times them
    QTest::addColumn<int>("points");    // the full GPX's points whose whole second lies in it
    // After the jump the last two minutes lie 5 minutes beyond the recorder's end.
    QTest::newRow("jump, the last two minutes")
        << Clock::Jump << at(12, 34, 40, 400) << at(12, 36, 40) << 358 << 119;
    QTest::newRow("jump, 200 ms earlier") << Clock::Jump << at(12, 34, 40, 200) << at(12, 36, 40) << 360 << 119;
    // The range starts in the gap the jump left: the lead-in must stop at the jump.
    QTest::newRow("jump, the first minute after it") << Clock::Jump << at(12, 31, 40) << at(12, 32, 40) << 150 << 51;
    QTest::newRow("jump, before it") << Clock::Jump << at(12, 26, 30) << at(12, 26, 45, 500) << 17 << 5;
    // The offset grows by an hour after 4 minutes.
    QTest::newRow("summer time, after the change") << Clock::Dst << at(15, 30, 40) << at(15, 31, 40) << 180 << 60;
    QTest::newRow("summer time, before it") << Clock::Dst << at(14, 29, 40) << at(14, 30, 40) << 180 << 60;
    QTest::newRow("summer time, the hour skipped") << Clock::Dst << at(14, 31) << at(15, 30) << 0 << 0;
}

void TestConverterClocks::ranges()
{
    QFETCH(Clock, clock);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, messages);
    QFETCH(int, points);
    const QString in = input(clock);
    QVERIFY(!in.isEmpty());
    const QString tag = QString::number(QTest::currentDataTag() ? qHash(QString(QTest::currentDataTag())) : 0);
    const auto inRange = [&](qint64 t) { return t >= from.toMSecsSinceEpoch() && t <= to.toMSecsSinceEpoch(); };

    // The raw outputs: exactly the full output's lines in the range.
    const QString fullLog = convert(FileTypeCanBoat, in, tag + "-full.log");
    QVERIFY(!fullLog.isEmpty());
    QList<QByteArray> expected;
    for (const QByteArray &line : lines(fullLog))
        if (inRange(lineTime(line)))
            expected << line;
    QCOMPARE(expected.size(), messages);
    const QString rangeLog = convert(FileTypeCanBoat, in, tag + "-range.log", from, to);
    QCOMPARE(rangeLog.isEmpty(), messages == 0);
    if (messages > 0)
        QCOMPARE(lines(rangeLog), expected);

    // The track: a point is ranged by its whole second. The range lays its
    // own grid, so a point may take another position of its interval, and
    // one at either end may come or go; none is lost at the start.
    const auto secondInRange = [&](qint64 t) { return inRange(t - t % Second); };
    const QString fullGpx = convert(FileTypeGpx, in, tag + "-full.gpx");
    QVERIFY(!fullGpx.isEmpty());
    QList<qint64> fullTimes;
    for (qint64 t : pointTimes(fullGpx))
        if (secondInRange(t))
            fullTimes << t;
    QCOMPARE(fullTimes.size(), points);
    const QString rangeGpx = convert(FileTypeGpx, in, tag + "-range.gpx", from, to);
    QCOMPARE(rangeGpx.isEmpty(), points == 0);
    if (points == 0)
        return;
    const QList<qint64> times = pointTimes(rangeGpx);
    QVERIFY2(qAbs(times.size() - points) <= 1, qPrintable(QString::number(times.size())));
    QVERIFY(qAbs(times.first() - fullTimes.first()) <= Second);
    for (qint64 t : times)
        QVERIFY2(secondInRange(t), qPrintable(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODateWithMs)));

    // The table: a row for each of those points, at its time.
    const QString rangeCsv = convert(FileTypeCsv, in, tag + "-range.csv", from, to);
    QVERIFY(!rangeCsv.isEmpty());
    QList<QStringList> rows;
    PLIX_READ_CSV(rangeCsv, ',', rows);
    QCOMPARE(rows.size(), times.size() + 1);
    for (int r = 1; r < rows.size(); ++r)
        QCOMPARE(rows[r][0], QDateTime::fromMSecsSinceEpoch(times[r - 1], Qt::UTC).toString("yyyy-MM-dd HH:mm:ss"));
}

QTEST_GUILESS_MAIN(TestConverterClocks)
#include "tst_converter_clocks.moc"
