// The sample recordings in "Test" beside the program: each converts to every
// output type, and what comes out holds the voyage they were made of, read
// back by independent readers. The one cut short is read up to the damage,
// its times rebuilt.

#include "convertertest.h"
#include "externalcheck.h"
#include "gpxtracks.h"
#include "logreader.h"
#include "odtcheck.h"
#include "optionmask.h"
#include "rawcheck.h"
#include "tools.h"
#include "writertest.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString SamplesDir = QStringLiteral(PLIX_SAMPLES_DIR);
const QString DefaultTemplate = QStringLiteral(PLIX_DEFAULT_TEMPLATE);
constexpr int IntervalSeconds = 60;
constexpr uint64_t Everything = OptDataBits | OptAisTracks | OptWaypoints | OptUnitMask;
constexpr int GpxExtended = 1;
constexpr int DecimalPoint = 1;
constexpr int CommaColumns = 1;
constexpr int CanLogRecordBytes = 16;
// The instruments of the voyage: GPS, compass, engine, speed and depth,
// wind, pilot, monitor, AIS receiver, load cell and the requester.
constexpr int Devices = 10;

struct Sample {
    const char *name;
    int minutes;  // of recording
};
const Sample Samples[] = {{"Sail.DAT", 60}, {"CutShort.DAT", 20}};

// The numbers of a result message; the last is the output's size in bytes.
QList<qint64> numbersOf(const QString &text)
{
    QList<qint64> numbers;
    static const QRegularExpression number("\\d+");
    for (auto it = number.globalMatch(text); it.hasNext();)
        numbers << it.next().captured().toLongLong();
    return numbers;
}

int typeArgOf(int type)
{
    switch (type) {
    case FileTypeGpx:
        return GpxExtended;
    case FileTypeCsv:
    case FileTypeDevices:
        return DecimalPoint;
    default:
        return 0;  // the log book's time zone: UTC
    }
}
} // namespace

class TestSamples : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void everyType_data();
    void everyType();
    void cutShortIsReadUpToTheDamage();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestSamples::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestSamples::everyType_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("extension");
    const char *extensions[] = {"gpx", "csv", "odt", "xml", "log", "can", "csv"};
    for (const Sample &s : Samples)
        for (int type = FileTypeGpx; type <= FileTypeDevices; ++type)
            QTest::addRow("%s, type %d", s.name, type) << s.name << s.minutes << type << extensions[type];
}

void TestSamples::everyType()
{
    QFETCH(QString, sample);
    QFETCH(int, minutes);
    QFETCH(int, type);
    QFETCH(QString, extension);
    const QString input = QDir(SamplesDir).filePath(sample);
    QVERIFY2(QFileInfo(input).isFile(), qPrintable(input));
    const QString output = dir->filePath("out." + extension);

    ConverterProbe c(type, QDateTime(), QDateTime(), output, {input}, IntervalSeconds, Everything, typeArgOf(type),
                     DefaultTemplate, CommaColumns);
    DialogStandIn dialog(c, Answer::No);
    runLikeDialog(c, dialog);
    QCOMPARE(dialog.errors + dialog.questions, QStringList());
    const QList<qint64> numbers = numbersOf(c.resultText);
    QVERIFY2(numbers.size() >= 2, qPrintable(c.resultText));
    QCOMPARE(numbers.last(), QFileInfo(output).size());
    const qint64 count = numbers.first();  // points, rows, pages or messages

    switch (type) {
    case FileTypeGpx: {
        // A point a minute and the few AIS targets in reach, each a track.
        QVERIFY2(count >= minutes - 2 && count <= minutes, qPrintable(c.resultText));
        const qint64 vessels = numbers.at(1);
        QVERIFY2(vessels >= 3, qPrintable(c.resultText));
        const GpxDocument doc = readGpx(output);
        QVERIFY2(doc.error.isEmpty(), qPrintable(doc.error));
        QCOMPARE(doc.tracks.size(), 1 + vessels);
        QCOMPARE(doc.tracks.first().points.size(), count);
        PLIX_VERIFY_GPX_VALID(QStringList{output});
        break;
    }
    case FileTypeCsv: {
        QVERIFY2(count >= minutes - 2 && count <= minutes, qPrintable(c.resultText));
        QList<QStringList> rows;
        PLIX_READ_CSV(output, ',', rows);
        QCOMPARE(rows.size(), count + 1);
        for (const char *column : {"Depth", "TWS", "AWS", "STW", "SOG", "Heading", "Engine1_RPM", "Engine2_RPM",
                                   "WaterTemp", "Fuel_1(%)", "Log"})
            QVERIFY2(rows.first().contains(QLatin1String(column)), column);
        break;
    }
    case FileTypeLogBook: {
        // A row a minute, pages of the default template's rows.
        const qint64 records = numbers.at(1);
        QVERIFY2(records >= minutes - 2 && records <= minutes, qPrintable(c.resultText));
        QVERIFY2(count >= 1, qPrintable(c.resultText));
        PLIX_REQUIRE_ODFPY();
        QStringList paragraphs;
        QString error;
        QVERIFY2(odfParagraphs(output, paragraphs, error), qPrintable(error));
        QVERIFY(paragraphs.contains(QStringLiteral("2021-07-01")));
        QVERIFY(!paragraphs.contains(QStringLiteral("H0")));
        break;
    }
    case FileTypeOpenSkipper: {
        QVERIFY2(count > minutes * 60 * 10, qPrintable(c.resultText));
        QCOMPARE(qint64(readFile(output).count("<N2kMsg ")), count);
        const QString wrapped = dir->filePath("wrapped.xml");
        const QString wrapError = wrapOpenSkipper(output, wrapped);
        QVERIFY2(wrapError.isEmpty(), qPrintable(wrapError));
        PLIX_REQUIRE_TOOL(xmllint, "xmllint");
        const ToolRun lint = runTool(xmllint, {"--noout", wrapped});
        QVERIFY2(lint.ok(), lint.err.left(2000).constData());
        break;
    }
    case FileTypeCanBoat:
        QVERIFY2(count > minutes * 60 * 10, qPrintable(c.resultText));
        QCOMPARE(qint64(readFile(output).count("\r\n")), count);
        break;
    case FileTypeCanLog: {
        // A header record, then at least a record a message.
        QVERIFY2(count > minutes * 60 * 10, qPrintable(c.resultText));
        const QByteArray bytes = readFile(output);
        QCOMPARE(bytes.size() % CanLogRecordBytes, 0);
        QVERIFY(bytes.size() / CanLogRecordBytes > count);
        QCOMPARE(bytes.mid(8, 8), QByteArray("PLIX v05"));
        break;
    }
    case FileTypeDevices: {
        QCOMPARE(count, qint64(Devices));
        QList<QStringList> rows;
        PLIX_READ_CSV(output, ',', rows);
        QCOMPARE(rows.size(), Devices + 1);
        for (const QStringList &row : rows)
            QCOMPARE(row.size(), 17);
        break;
    }
    }
}

void TestSamples::cutShortIsReadUpToTheDamage()
{
    // No end record, the last record cut: accepted, marked for repair, its
    // end time and duration rebuilt from the time messages it holds.
    LogReader reader(0);
    reader.SetNewFile(QDir(SamplesDir).filePath("CutShort.DAT"));
    QCOMPARE(reader.ValidateHeader(), 0);
    QVERIFY(reader.needsRepair);
    // The last whole record lies in the recording's last minute (an end
    // time keeps even seconds).
    QVERIFY2(reader.LastRecordTimeGmt().startsWith(QStringLiteral("2021-07-01 07:34:")),
             qPrintable(reader.LastRecordTimeGmt()));
    QVERIFY2(QStringList({"19", "20"}).contains(reader.Duration()), qPrintable(reader.Duration()));
}

QTEST_GUILESS_MAIN(TestSamples)
#include "tst_samples.moc"
