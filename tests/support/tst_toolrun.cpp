// The kit's runner of checking tools: a tool that hangs or cannot start
// fails its test with a message that names it, its arguments and the time
// it had, never an empty one.

#include "tools.h"

#include <QRegularExpression>
#include <QtTest>

class TestToolRun : public QObject
{
    Q_OBJECT
private slots:
    void noResultSaysWhy_data();
    void noResultSaysWhy();
    void finishedToolsResult();
};

void TestToolRun::noResultSaysWhy_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("why");  // how the message begins
    const QString sleep = findTool("sleep");
    QTest::newRow("a tool that outlasts its time")
        << sleep << QStringList{"600"} << 300 << sleep + " 600 did not finish within 0.3 s and was stopped";
    // A script given whole shows its start.
    const QString python = findTool("python3");
    const QString script = "import time\n" + QString(200, '#') + "\ntime.sleep(600)";
    QTest::newRow("a script that outlasts its time")
        << python << QStringList{"-c", script, "a.csv"} << 300
        << python + " -c import time\n" + QString(108, '#') + "... a.csv did not finish within 0.3 s and was stopped";
    QTest::newRow("a tool that is not there")
        << "/nonexistent/checker" << QStringList{"--check", "a.xml"} << ToolTimeoutMs
        << "cannot start /nonexistent/checker --check a.xml: ";
}

void TestToolRun::noResultSaysWhy()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, timeoutMs);
    QFETCH(QString, why);
    QVERIFY(!program.isEmpty());
    // In the test's log too, where a caller does not show the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(why)));
    const ToolRun run = runTool(program, args, QString(), QByteArray(), timeoutMs);
    QVERIFY(!run.ok());
    QVERIFY(!run.started);
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(err.startsWith(why), qPrintable(err));
}

void TestToolRun::finishedToolsResult()
{
    const ToolRun run = runTool(findTool("sh"), {"-c", "cat; echo err >&2; exit 3"}, QString(), "in");
    QVERIFY(run.started);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QByteArray("in"));
    QCOMPARE(run.err, QByteArray("err\n"));
}

QTEST_GUILESS_MAIN(TestToolRun)
#include "tst_toolrun.moc"
