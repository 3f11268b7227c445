// The raw-data outputs of the real recordings, checked by tools nobody here
// wrote: canboat's analyzer decodes every LOG line like the capture line it
// came from, a python reader reassembles the CAN log into the LOG's
// messages, xmllint reads the OpenSkipper file, python's csv module the
// device list, whose product texts must match the analyzer's decoding.
#include "converter.h"
#include "convertertest.h"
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

private:
    QString convert(int type, const QString &input, const QString &name);
    QTemporaryDir dir;
};

void TestConverterRawShared::initTestCase()
{
    QVERIFY(dir.isValid());
}

QString TestConverterRawShared::convert(int type, const QString &input, const QString &name)
{
    const QString output = dir.filePath(name);
    ConverterProbe c(type, QDateTime(), QDateTime(), output, {input}, 1, 0, 1, QString(), 1);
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

QTEST_GUILESS_MAIN(TestConverterRawShared)
#include "tst_converter_raw_shared.moc"
