// A recording that cannot be read to its end, as a bad sector of a memory
// card or a card reader pulled out leaves it, converted by the conversion
// driver with strace making its reads fail: every output type asks about it
// with the reader's text and goes on with the next file; a read interrupted
// by a signal is read again, and the output is the undisturbed one.

#include "readfault.h"
#include "testfiles.h"
#include "tools.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int FinishMs = 120000;
// 2021-07-01 06:00:00 UTC.
constexpr qint64 T0 = 1625119200000;
constexpr int TypeLogBook = 2;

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
    void interruptedRead_data();
    void interruptedRead();

private:
    // plix-convert of type `type` from the inputs into `output`, the reads of
    // `card` failing as `fault` says (none: no strace).
    Run convert(int type, const QString &output, const QStringList &inputs, const QString &card = QString(),
                const readfault::Fault &fault = readfault::Fault());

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

Run TestReadErrors::convert(int type, const QString &output, const QStringList &inputs, const QString &faulty,
                            const readfault::Fault &fault)
{
    QStringList args{"--type", QString::number(type), "--mask", "0x1FBFF7"};
    if (type == TypeLogBook)
        args << "--template" << PLIX_DEFAULT_TEMPLATE << "--interval" << "60";
    args << "-o" << output << inputs;
    QStringList command{PLIX_CONVERT_PATH};
    if (!faulty.isEmpty())
        command = readfault::command(faulty, fault) + command;
    QProcess p;
    QProcessEnvironment env = readfault::environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    const QString program = command.takeFirst();
    p.start(program, command + args);
    Run run;
    if (!p.waitForFinished(FinishMs)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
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
    PLIX_REQUIRE_TOOL(strace, "strace");
    const QString output = dir.filePath(QString("every-%1.out").arg(type));
    const Run run = convert(type, output, {card, good}, card);
    QCOMPARE(run.exitCode, 0);
    const QByteArray question = "question (answered No): File read error:\n\n" + card.toUtf8() + "\n\n";
    QCOMPARE(run.err.count(question), 1);
    QCOMPARE(run.err.count("question"), 1);
    QVERIFY2(run.out.startsWith("result: ") && !run.out.startsWith("result: (none)"), run.out.constData());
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
    readfault::Fault fault;
    fault.fromRead = read;
    fault.onward = false;
    fault.error = "EINTR";
    const Run run = convert(type, interrupted, {card}, card, fault);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.err.contains("question"), run.err.constData());
    QCOMPARE(readFile(interrupted), readFile(plain));
}

QTEST_GUILESS_MAIN(TestReadErrors)
#include "tst_readerrors.moc"
