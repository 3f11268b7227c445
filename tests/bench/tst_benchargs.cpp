// A benchmark program or script given a command line it does not know (an
// option it does not take, a word for a number, one argument too many)
// prints its usage and ends with an error before it writes anything: an
// option is never taken for the name of a file to fill.

#include "foldertree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Refusing takes no time; a program that ran instead is stopped.
constexpr int RefusalMs = 60000;

// The built programs by name.
QString programPath(const QString &name)
{
    static const QHash<QString, QString> paths = [] {
        QHash<QString, QString> all;
        for (const QString &entry : QStringLiteral(PLIX_BENCH_PROGRAMS).split(QLatin1Char(','))) {
            const int at = entry.indexOf(QLatin1Char('='));
            all.insert(entry.left(at), entry.mid(at + 1));
        }
        return all;
    }();
    return paths.value(name);
}

// Whether `p` ended of itself, as a refusal does at once; one that ran
// instead is stopped.
bool endsAtOnce(QProcess &p)
{
    if (p.waitForFinished(RefusalMs))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}
} // namespace

class TestBenchArgs : public QObject
{
    Q_OBJECT
private slots:
    void programsRefuse_data();
    void programsRefuse();
    void scriptsRefuse_data();
    void scriptsRefuse();
};

void TestBenchArgs::programsRefuse_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");  // on the error output
    const struct {
        const char *program;
        QStringList args;
    } rows[] = {
        {"make_bench_recording", {"--help"}},
        {"make_bench_recording", {"-h"}},
        {"make_bench_recording", {"--bogus", "out.DAT"}},
        {"make_bench_recording", {"out.DAT", "--help"}},
        {"make_bench_recording", {"out.DAT", "12x"}},
        {"make_bench_recording", {"out.DAT", "0"}},
        {"make_bench_recording", {"out.DAT", "-5"}},
        {"make_bench_recording", {"out.DAT", "1", "extra"}},
        {"make_bench_recording", {"--sparse", "--sparse", "out.DAT"}},
        {"make_bench_recording", {"out.DAT", "--real"}},
        {"make_bench_recording", {"--real", "capture.DAT", "--sparse", "out.DAT"}},
        {"bench_reader", {"--help"}},
        {"bench_reader", {"1x"}},
        {"bench_reader", {"1", "2"}},
        {"bench_walk", {"--help"}},
        {"bench_walk", {}},
        {"bench_walk", {"a.DAT", "b.DAT"}},
        {"bench_csvprune", {"--help"}},
        {"bench_csvprune", {"table.csv", "many"}},
        {"bench_handlers", {"--help"}},
        {"bench_handlers", {"a.DAT", "x"}},
        {"bench_handlers", {"a.DAT", "1", "2"}},
        {"bench_logbook", {"--help"}},
        {"bench_logbook", {"week"}},
        {"bench_logbook", {"0"}},
        {"bench_pagefiles", {"--help"}},
        {"bench_pagefiles", {"1", "2"}},
        {"bench_xmlwriter", {"--help"}},
        {"bench_xmlwriter", {"1e6"}},
    };
    for (const auto &r : rows)
        QTest::addRow("%s %s", r.program, qPrintable(r.args.join(' ')))
            << programPath(r.program) << r.args << QString("usage: ") + r.program;
    // A file name whose bytes are no text in the system's encoding (UTF-8):
    // refused, never taken for the name its text would give another file.
    QTest::newRow("make_bench_recording out\\377.DAT 1")
        << QString("/bin/sh")
        << QStringList{"-c", "exec \"$0\" \"$(printf 'out\\377.DAT')\" 1", programPath("make_bench_recording")}
        << "usage: make_bench_recording";
    // The conversion driver's own parser knows its options.
    QTest::newRow("plix-convert --bogus")
        << programPath("plix-convert") << QStringList{"--bogus", "--type", "3", "-o", "out.xml", "in.DAT"}
        << "Unknown option";
}

void TestBenchArgs::programsRefuse()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    QVERIFY(!program.isEmpty());
    // Where it would write: its working folder and the temporary folder.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString here = work.filePath("here");
    const QString tmp = work.filePath("tmp");
    QVERIFY(QDir().mkpath(here) && QDir().mkpath(tmp));
    QProcess p;
    p.setWorkingDirectory(here);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start(program, args);
    QVERIFY2(endsAtOnce(p), "it ran instead of refusing");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(p.exitCode() != 0);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(says), qPrintable(err));
    QCOMPARE(folderEntries(here), QStringList());
    QCOMPARE(folderEntries(tmp), QStringList());
}

void TestBenchArgs::scriptsRefuse_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("args");
    const struct {
        const char *script;
        QStringList args;
    } rows[] = {
        {"bench/bench_commit.sh", {"--help"}},      {"bench/bench_commit.sh", {"12x"}},
        {"bench/bench_commit.sh", {"1", "2"}},      {"bench/bench_convert.sh", {"--help"}},
        {"bench/bench_convert.sh", {"--dense"}},    {"bench/bench_convert.sh", {"--sparse", "--sparse"}},
        {"bench/bench_convert.sh", {"100", "--sparse"}}, {"bench/bench_range.sh", {"--help"}},
        {"bench/bench_range.sh", {"5", "x"}},       {"bench/bench_range.sh", {"1", "2", "3"}},
        {"bench/bench_rangedtrack.sh", {"--help"}}, {"bench/bench_rangedtrack.sh", {"0"}},
        {"scripts/test", {"--help"}},               {"scripts/fuzz", {"60"}},
        {"scripts/screens", {"--help"}},
    };
    for (const auto &r : rows)
        QTest::addRow("%s %s", r.script, qPrintable(r.args.join(' '))) << QString(r.script) << r.args;
}

void TestBenchArgs::scriptsRefuse()
{
    // A copy of the script alone in a tree of its own: one that went on
    // instead of refusing would build or install nothing there, and fail
    // without its usage.
    QFETCH(QString, script);
    QFETCH(QStringList, args);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString copy = top.filePath(script);
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    QVERIFY(QFile::copy(QDir(PLIX_SOURCE_DIR).filePath(script), copy));
    const QStringList before = folderTree(top.path());
    QProcess p;
    p.setWorkingDirectory(top.path());
    p.start(copy, args);
    QVERIFY2(endsAtOnce(p), "it ran instead of refusing");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.startsWith("usage: " + script), qPrintable(err));
    QCOMPARE(folderTree(top.path()), before);
}

QTEST_GUILESS_MAIN(TestBenchArgs)
#include "tst_benchargs.moc"
