// A recording that cannot be read whole, as a bad sector of a memory card
// leaves it, converted by the conversion driver with a preloaded library
// making the reads of one region fail: every output type asks about it once
// with the reader's text, converts what lies before the bad sector whether
// the recording has its end record or not, and goes on with the next file;
// a read interrupted by a signal (strace) is read again, and the output is
// the undisturbed one.

#include "readfault.h"
#include "testfiles.h"
#include "tools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int FinishMs = 300000;
// 2021-07-01 06:00:00 UTC.
constexpr qint64 T0 = 1625119200000;
constexpr int TypeGpx = 0;
constexpr int TypeCsv = 1;
constexpr int TypeLogBook = 2;
constexpr int TypeLog = 4;
constexpr int SectorBytes = 4096;

struct Run {
    int exitCode = -1;
    QByteArray out;  // the result
    QByteArray err;  // questions and messages
};
} // namespace

class TestReadErrors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyType_data();
    void everyType();
    void badSector_data();
    void badSector();
    void interruptedRead_data();
    void interruptedRead();

private:
    // plix-convert of type `type` from the inputs into `output`, started
    // with `env` (by default the plain one), behind `prefix` (strace).
    Run convert(int type, const QString &output, const QStringList &inputs,
                const QProcessEnvironment &env = readfault::environment(), QStringList prefix = QStringList());
    // What an output says, for comparing the outputs of two inputs: the
    // input's path taken out, a log book's filled content alone.
    QByteArray content(int type, const QString &output, const QString &input);
    // The question about `path` that plix-convert prints.
    static QByteArray question(const QString &path)
    {
        return "question (answered No): File read error:\n\n" + path.toUtf8() + "\n\n";
    }

    QTemporaryDir dir;
    QString card;
    QString good;
};

void TestReadErrors::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QFileInfo(PLIX_CONVERT_PATH).isExecutable());
    card = dir.filePath("card.DAT");
    good = dir.filePath("good.DAT");
    QVERIFY(writeFile(card, readfault::largeRecording(T0).bytes()));
    QVERIFY(readfault::largeRecording(T0 + 3600000).writeTo(good));
}

Run TestReadErrors::convert(int type, const QString &output, const QStringList &inputs,
                            const QProcessEnvironment &env, QStringList prefix)
{
    QStringList args{"--type", QString::number(type), "--mask", "0x1FBFF7"};
    if (type == TypeLogBook)
        args << "--template" << PLIX_DEFAULT_TEMPLATE << "--interval" << "60";
    args << "-o" << output << inputs;
    QProcess p;
    QProcessEnvironment e = env;
    e.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(e);
    prefix << PLIX_CONVERT_PATH;
    const QString program = prefix.takeFirst();
    p.start(program, prefix + args);
    Run run;
    if (!p.waitForFinished(FinishMs)) {
        p.kill();
        p.waitForFinished();
        qWarning("plix-convert %s did not finish in %d s", qPrintable(args.join(' ')), FinishMs / 1000);
        return run;
    }
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

QByteArray TestReadErrors::content(int type, const QString &output, const QString &input)
{
    if (type == TypeLogBook) {
        const ToolRun unzip = runTool(findTool("unzip"), {"-p", output, "content.xml"});
        return unzip.ok() ? unzip.out : QByteArray();
    }
    // A track's segment is named after its first input.
    return readFile(output).replace(input.toUtf8(), "INPUT");
}
void TestReadErrors::everyType_data()
{
    QTest::addColumn<int>("type");
    const char *names[] = {"GPX", "CSV", "log book", "OpenSkipper", "LOG", "CAN log", "devices"};
    for (int type = 0; type < 7; ++type)
        QTest::newRow(names[type]) << type;
}

void TestReadErrors::everyType()
{
    // The conversion driver answers the question with No: the run goes on
    // with the good file and completes.
    QFETCH(int, type);
    const QString output = dir.filePath(QString("every-%1.out").arg(type));
    readfault::BadSector bad;
    bad.at = 800000;
    const Run run = convert(type, output, {card, good}, readfault::environment(card, bad));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err.count(question(card)), 1);
    QCOMPARE(run.err.count("question"), 1);
    QVERIFY2(run.out.startsWith("result: ") && !run.out.startsWith("result: (none)"), run.out.constData());
}

void TestReadErrors::badSector_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("wholeReadFails");
    const QList<QPair<int, const char *>> types{
        {TypeLog, "LOG"}, {TypeGpx, "GPX"}, {TypeCsv, "CSV"}, {TypeLogBook, "log book"}};
    // In the first block the header check reads, in the middle, just before
    // the end record (the last 4 KB of a recording without it), and over the
    // end record (the last 4 KB of a recording with it).
    const QStringList places{"first block", "middle", "before the end record", "end record"};
    for (const auto &t : types) {
        for (const QString &where : places)
            QTest::newRow(qPrintable(QString("%1, %2").arg(t.second, where))) << t.first << where << false;
    }
    // Read in large requests that fail whole: the bytes end a sector before.
    QTest::newRow("LOG, first block, whole reads fail") << TypeLog << "first block" << true;
    QTest::newRow("GPX, middle, whole reads fail") << TypeGpx << "middle" << true;
}

void TestReadErrors::badSector()
{
    // A recording with a bad sector gives what lies before it, with or
    // without its end record, and the user is asked about it once: the
    // messages and points of the same bytes as a recording of their own,
    // whose times are found as for any recording without its end record.
    QFETCH(int, type);
    QFETCH(QString, where);
    QFETCH(bool, wholeReadFails);
    if (type == TypeLogBook) {
        // The log book's content is compared as its archive holds it.
        PLIX_REQUIRE_TOOL(unzip, "unzip");
    }
    const QByteArray withEnd = readfault::largeRecording(T0).bytes();
    const QByteArray withoutEnd = readfault::largeRecording(T0, false).bytes();
    QCOMPARE(withoutEnd, withEnd.left(withoutEnd.size()));
    readfault::BadSector bad;
    bad.length = SectorBytes;
    bad.wholeReadFails = wholeReadFails;
    bad.at = where == "first block"             ? 100000
             : where == "middle"                ? 800000
             : where == "before the end record" ? withoutEnd.size() - SectorBytes
                                                : withEnd.size() - SectorBytes;
    // Whole reads that fail lose the rest of the sector the bad bytes begin in.
    const int readable = int(wholeReadFails ? bad.at - bad.at % 512 : bad.at);
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z]+"), "-");
    QDir(dir.path()).mkpath(tag);
    const QString folder = dir.filePath(tag);
    const QString with = folder + "/with.DAT";
    const QString without = folder + "/without.DAT";
    const QString part = folder + "/part.DAT";
    QVERIFY(writeFile(with, withEnd));
    QVERIFY(writeFile(without, withoutEnd));
    QVERIFY(writeFile(part, withEnd.left(readable)));

    const Run ofPart = convert(type, folder + "/part.out", {part});
    QCOMPARE(ofPart.exitCode, 0);
    QCOMPARE(ofPart.err.count("question"), 0);
    const QByteArray expected = content(type, folder + "/part.out", part);
    QVERIFY(!expected.isEmpty());
    for (const QString &input : {with, without}) {
        const QString output = QFileInfo(input).completeBaseName() + ".out";
        const Run run = convert(type, folder + "/" + output, {input}, readfault::environment(input, bad));
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.err.count(question(input)), 1);
        QCOMPARE(run.err.count("question"), 1);
        QVERIFY2(!run.err.contains("message: "), run.err.constData());
        QCOMPARE(content(type, folder + "/" + output, input), expected);
        if (type == TypeLog) {
            // One line a message: each record before the bad sector, none after.
            const int records = (readable - 14) / 14;
            QCOMPARE(int(readFile(folder + "/" + output).count('\n')), records);
        }
    }
}

void TestReadErrors::interruptedRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("read");
    QTest::newRow("GPX, at the header") << 0 << 1;
    QTest::newRow("GPX, in the middle") << 0 << 8;
    QTest::newRow("LOG, in the middle") << 4 << 8;
}

void TestReadErrors::interruptedRead()
{
    QFETCH(int, type);
    QFETCH(int, read);
    PLIX_REQUIRE_TOOL(strace, "strace");
    const QString plain = dir.filePath(QString("plain-%1").arg(type));
    const QString interrupted = dir.filePath(QString("interrupted-%1-%2").arg(type).arg(read));
    QCOMPARE(convert(type, plain, {card}).exitCode, 0);
    const Run run = convert(type, interrupted, {card}, readfault::environment(),
                            readfault::interruptingCommand(card, read));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.err.contains("question"), run.err.constData());
    QCOMPARE(readFile(interrupted), readFile(plain));
}

QTEST_GUILESS_MAIN(TestReadErrors)
#include "tst_readerrors.moc"
