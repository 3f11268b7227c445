// The raw-data outputs of the real recordings, checked by tools nobody here
// wrote: canboat's analyzer decodes every LOG line like the capture line it
// came from, a python reader reassembles the CAN log into the LOG's
// messages, xmllint reads the OpenSkipper file, python's csv module the
// device list, whose product texts must match the analyzer's decoding.
#include "converter.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "rawcheck.h"
#include "shareddata.h"
#include "tools.h"
#include "writertest.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestConverterRawShared : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordings_data();
    void recordings();
    void rangeAtTheEnds_data();
    void rangeAtTheEnds();

private:
    QString convert(int type, const QString &input, const QString &name, const QDateTime &from = QDateTime(),
                    const QDateTime &to = QDateTime());
    QTemporaryDir dir;
};

void TestConverterRawShared::initTestCase()
{
    QVERIFY(dir.isValid());
}

QString TestConverterRawShared::convert(int type, const QString &input, const QString &name, const QDateTime &from,
                                        const QDateTime &to)
{
    const QString output = dir.filePath(name);
    ConverterProbe c(type, from, to, output, {input}, 1, 0, 1, QString(), 1);
    DialogStandIn dialog(c, Answer::No);
    runLikeDialog(c, dialog);
    if (!dialog.errors.isEmpty() || c.resultText.isEmpty())
        return QString();
    return output;
}

void TestConverterRawShared::recordings_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("susteranna") << "susteranna";
    QTest::newRow("dirona") << "dirona";
}

void TestConverterRawShared::recordings()
{
    QFETCH(QString, name);
    PLIX_REQUIRE_SHARED(input, "data/" + name + ".DAT");
    PLIX_REQUIRE_SHARED(capture, "data/captures/" + name + "-actisense-serial.raw");
    const QString log = convert(FileTypeCanBoat, input, name + ".log");
    const QString canLog = convert(FileTypeCanLog, input, name + ".can");
    const QString xml = convert(FileTypeOpenSkipper, input, name + ".xml");
    const QString devices = convert(FileTypeDevices, input, name + ".csv");
    QVERIFY(!log.isEmpty() && !canLog.isEmpty() && !xml.isEmpty() && !devices.isEmpty());

    // The OpenSkipper file: its lines inside one root element.
    const QString wrappedPath = dir.filePath(name + "-wrapped.xml");
    const QString wrapError = wrapOpenSkipper(xml, wrappedPath);
    QVERIFY2(wrapError.isEmpty(), qPrintable(wrapError));
    QCOMPARE(readFile(xml).count("<N2kMsg "), readFile(log).count("\r\n"));

    PLIX_REQUIRE_TOOL(python, "python3");
    const ToolRun can = runRawCheck(python, {"canlog", canLog, log, fastPacketPgns()});
    QVERIFY2(can.ok(), can.err.constData());
    qInfo("CAN log: %s", can.out.trimmed().constData());

    PLIX_REQUIRE_TOOL(xmllint, "xmllint");
    const ToolRun lint = runTool(xmllint, {"--noout", wrappedPath});
    QVERIFY2(lint.ok(), lint.err.left(2000).constData());

    PLIX_REQUIRE_ANALYZER(node);
    const ToolRun lines = runRawCheck(python, {"log", capture, log, node, canboatAnalyzer()});
    QVERIFY2(lines.ok(), lines.err.left(4000).constData());
    qInfo("LOG: %s", lines.out.trimmed().constData());
    const ToolRun rows = runRawCheck(python, {"devices", devices, capture, node, canboatAnalyzer()});
    QVERIFY2(rows.ok(), rows.err.left(4000).constData());
    qInfo("device list: %s", rows.out.trimmed().constData());
}

namespace {
// Five minutes and a part, the system time sent by a clock `skewMs` off the
// recorder's, whose end record keeps the recorder's time.
QByteArray skewedRecording(qint64 skewMs)
{
    DatBuilder b;
    b.start(T0);
    for (int second = 0; second < 330; ++second) {
        b.advance(150).message(126992, DatBuilder::systemTime126992(b.clockMs() + skewMs), 3);
        b.advance(850).message(129025, DatBuilder::position129025(50.1, -1.5), 3);
    }
    b.finish();
    return b.bytes();
}

// The time of a LOG line, in UTC milliseconds.
qint64 lineTime(const QByteArray &line)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(line.left(23)), "yyyy-MM-dd-HH:mm:ss.zzz");
    t.setTimeSpec(Qt::UTC);
    return t.toMSecsSinceEpoch();
}
} // namespace

void TestConverterRawShared::rangeAtTheEnds_data()
{
    QTest::addColumn<QString>("name");   // a shared recording, or "ahead"/"behind" for a clock 3 s off
    for (const char *name : {"susteranna", "dirona", "dirona-noend", "ahead", "behind"})
        QTest::newRow(name) << QString(name);
}

void TestConverterRawShared::rangeAtTheEnds()
{
    // A range over the first or the last seconds of a recording gives just
    // the messages the full LOG holds in it, whatever clock timed them.
    QFETCH(QString, name);
    QString input;
    if (name == "ahead" || name == "behind") {
        input = dir.filePath(name + ".DAT");
        QVERIFY(writeFile(input, skewedRecording(name == "ahead" ? 3000 : -3000)));
    } else {
        input = sharedFile("data/" + name + ".DAT");
        if (input.isEmpty())
            PLIX_CHECKER_MISSING("shared file missing: data/" + name + ".DAT");
    }
    const QString full = convert(FileTypeCanBoat, input, name + "-full.log");
    QVERIFY(!full.isEmpty());
    QList<QByteArray> lines = readFile(full).split('\n');
    lines.removeAll(QByteArray());
    QVERIFY(lines.size() > 100);
    const qint64 first = lineTime(lines.first());
    const qint64 last = lineTime(lines.last());
    const struct {
        const char *edge;
        qint64 from;
        qint64 to;
    } ranges[] = {{"first", first - 10000, first + 3500}, {"last", last - 3500, last + 10000}};
    for (const auto &r : ranges) {
        QByteArray expected;
        for (const QByteArray &line : qAsConst(lines)) {
            const qint64 t = lineTime(line);
            if (t >= r.from && t <= r.to)
                expected += line + '\n';
        }
        const QString ranged = convert(FileTypeCanBoat, input, name + "-" + r.edge + ".log", utc(r.from), utc(r.to));
        QVERIFY2(!ranged.isEmpty(), r.edge);
        QCOMPARE(readFile(ranged), expected);
    }
}

QTEST_GUILESS_MAIN(TestConverterRawShared)
#include "tst_converter_raw_shared.moc"
