// A run ended from outside, as a logout, Ctrl+C, kill or a file size limit
// ends it, leaves nothing behind: the earlier output stays as it was, and no
// temporary file is left beside it or in the temporary folder. The
// conversions run in the conversion driver, the join in the program itself.

#include "foldertree.h"
#include "testfiles.h"
#include "tools.h"
#include "voyage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

namespace {
constexpr int TypeGpx = 0;
constexpr int TypeLogBook = 2;
constexpr int TypeOpenSkipper = 3;
constexpr int FinishMs = 120000;
// How long the run may take to open what it writes.
constexpr int OpenTimeoutMs = 60000;
// Copies of the recording one run reads: long enough to be caught at work.
constexpr int InputCopies = 4;
const QByteArray Earlier("the earlier output");


// Whether the process holds a file open in `folder`: with a name there, or
// made there without one (the system shows it as "folder/#inode (deleted)").
bool writesIn(qint64 pid, const QString &folder)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget().startsWith(folder + '/'))
            return true;
    }
    return false;
}
} // namespace

class TestKilledRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void killed_data();
    void killed();
    void fileSizeLimit_data();
    void fileSizeLimit();

private:
    // Starts the run: a conversion of `type` (-1: the join) into `output`.
    void start(QProcess &p, int type, bool named, const QString &output, const QStringList &prefix = {});

    QTemporaryDir shared;
    QString recording;
    std::unique_ptr<QTemporaryDir> work;
    QString out;
    QString tmp;
    QString runtime;
};

void TestKilledRun::initTestCase()
{
    QVERIFY(shared.isValid());
    QVERIFY(QFileInfo(PLIX_CONVERT_PATH).isExecutable());
    QVERIFY(QFileInfo(PLIXCONV_PATH).isExecutable());
    recording = shared.filePath("voyage.DAT");
    Voyage v;
    v.bytes = 6 << 20;
    QVERIFY(writeVoyage(recording, v));
}

void TestKilledRun::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    out = work->filePath("out");
    tmp = work->filePath("tmp");
    runtime = work->filePath("runtime");
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(tmp) && QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestKilledRun::start(QProcess &p, int type, bool named, const QString &output, const QStringList &prefix)
{
    QStringList inputs;
    for (int i = 0; i < InputCopies; ++i)
        inputs << recording;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The run's scratch files go to a folder of the test's own.
    env.insert("TMPDIR", tmp);
    // Qt's own runtime folder would otherwise be made there.
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QStringList args;
    QString program;
    if (type < 0) {
        program = PLIXCONV_PATH;
        args << "/join" << inputs << output;
    } else {
        program = PLIX_CONVERT_PATH;
        args << "--type" << QString::number(type) << "--interval" << "1" << "--mask" << "0x1FBFF7";
        if (type == TypeLogBook)
            args << "--template" << PLIX_DEFAULT_TEMPLATE << "--interval" << "60";
        if (named)
            args << "--named-temporary";
        args << "-o" << output << inputs;
    }
    if (!prefix.isEmpty()) {
        args.prepend(program);
        program = prefix.first();
        args = prefix.mid(1) + args;
    }
    p.start(program, args);
}

void TestKilledRun::killed_data()
{
    QTest::addColumn<int>("type");     // -1: the join
    QTest::addColumn<bool>("named");   // a hidden temporary name, as without unnamed files
    QTest::addColumn<int>("signal");
    const struct {
        const char *name;
        int signal;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGKILL", SIGKILL}};
    for (const auto &s : signals_) {
        QTest::addRow("OpenSkipper, %s", s.name) << TypeOpenSkipper << false << s.signal;
        QTest::addRow("join, %s", s.name) << -1 << false << s.signal;
        if (s.signal != SIGKILL)  // nothing can remove a name when the program is killed
            QTest::addRow("OpenSkipper, hidden name, %s", s.name) << TypeOpenSkipper << true << s.signal;
    }
    QTest::newRow("GPX, SIGTERM") << TypeGpx << false << int(SIGTERM);
    QTest::newRow("GPX, hidden name, SIGTERM") << TypeGpx << true << int(SIGTERM);
    QTest::newRow("log book, SIGTERM") << TypeLogBook << false << int(SIGTERM);
}

void TestKilledRun::killed()
{
    QFETCH(int, type);
    QFETCH(bool, named);
    QFETCH(int, signal);
    const bool join = type < 0;
    // The join never replaces; a conversion has an earlier output to keep.
    const QString output = QDir(out).filePath(join ? "joined.DAT" : "track.out");
    if (!join)
        QVERIFY(writeFile(output, Earlier));
    const QStringList before = folderEntries(out);
    QProcess p;
    start(p, type, named, output);
    QVERIFY(p.waitForStarted());
    // At work: the log book writes its pages to the temporary folder first.
    const QString watched = type == TypeLogBook ? tmp : out;
    QElapsedTimer waited;
    waited.start();
    while (!writesIn(p.processId(), watched)) {
        // Waiting a moment also lets the process tell that it ended.
        if (p.waitForFinished(1))
            QFAIL(qPrintable("the run ended before it could be stopped: " + p.readAllStandardError()));
        QVERIFY2(waited.elapsed() < OpenTimeoutMs, "the run never opened its output");
    }
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    // Ended by the signal, as the one who sent it expects.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(out), before);
    if (!join)
        QCOMPARE(readFile(output), Earlier);
    QCOMPARE(folderEntries(tmp), QStringList());
}

void TestKilledRun::fileSizeLimit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("named");
    QTest::newRow("OpenSkipper") << TypeOpenSkipper << false;
    QTest::newRow("OpenSkipper, hidden name") << TypeOpenSkipper << true;
    QTest::newRow("GPX") << TypeGpx << false;
}

void TestKilledRun::fileSizeLimit()
{
    // A write beyond the size limit fails and is reported like a full disk:
    // the program is not ended without a word.
    PLIX_REQUIRE_TOOL(prlimit, "prlimit");
    QFETCH(int, type);
    QFETCH(bool, named);
    const QString output = QDir(out).filePath("track.out");
    QVERIFY(writeFile(output, Earlier));
    QProcess p;
    start(p, type, named, output, {prlimit, "--fsize=1000000"});
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(p.readAllStandardError().contains("message: Error writing to output file"), "no message");
    QCOMPARE(folderEntries(out), QStringList{"track.out"});
    QCOMPARE(readFile(output), Earlier);
    QCOMPARE(folderEntries(tmp), QStringList());
}

QTEST_GUILESS_MAIN(TestKilledRun)
#include "tst_killedrun.moc"
