// A run ended from outside, as a logout, Ctrl+C, kill or a file size limit
// ends it, leaves nothing behind: the earlier output and the earlier
// repaired copies stay as they were, and no temporary file is left beside
// them or in the temporary folder; what a kill leaves (SIGKILL, on a memory
// card) the next run removes; and a signal removes nothing the run did not
// make. The conversions run in the conversion driver, the join in the
// program itself.

#include "bytepaths.h"
#include "cardmount.h"
#include "hardlink.h"
#include "foldertree.h"
#include "nativepath.h"
#include "openfiles.h"
#include "privatemount.h"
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

#include <sys/stat.h>
#include <functional>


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


// The names in `folder` that a run marked as its own (hidden, ".plix-").
QStringList markedIn(const QString &folder)
{
    return folderEntries(folder).filter(QRegularExpression("^\\..*\\.plix-"));
}

// Waits while the run goes on until `ready` holds; false when the run ended
// first (its messages in `why`) or it took too long.
bool waitAtWork(QProcess &p, const std::function<bool()> &ready, QByteArray &why)
{
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        // Waiting a moment also lets the process tell that it ended.
        if (p.waitForFinished(1)) {
            why = "the run ended before it could be stopped: " + p.readAllStandardError();
            return false;
        }
        if (waited.elapsed() > OpenTimeoutMs) {
            why = "the run never got there";
            return false;
        }
    }
    return true;
}
} // namespace

// One run of the conversion driver, or of the program's join.
struct Run {
    Run(int type, const QString &output, const QStringList &options = {}, const QStringList &inputs = {})
        : type(type), output(output), options(options), inputs(inputs)
    {
    }
    int type;                    // -1: the join
    QString output;
    QStringList options;         // the driver's, after the test's usual ones
    QStringList inputs;          // none: InputCopies copies of the recording
    QString tmp;                 // TMPDIR; none: the test's own
    QString workDir;             // none: the test's
    QStringList prefix;          // a program that runs it, with its arguments
    QStringList env;             // VARIABLE=value, added to the test's
};

// The environment that has the call shim (callshim.c) slow or hold the
// calls `call` on paths that hold `match`, and make `mark` when it does.
QStringList shim(const QString &call, const QString &match, const QString &mark, const QStringList &more = {})
{
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    return QStringList{"LD_PRELOAD=" PLIX_CALLSHIM,
                       // The sanitizer's runtime comes after the shim.
                       "ASAN_OPTIONS=" + asan + ":verify_asan_link_order=0", "PLIX_SHIM_CALL=" + call,
                       "PLIX_SHIM_MATCH=" + match, "PLIX_SHIM_MARK=" + mark}
           + more;
}

// The entries of the archive at `path`, sorted, as python3's zipfile reads them.
QStringList archiveEntries(const QString &path)
{
    const ToolRun run = runTool(findTool("python3"),
                                {"-c", "import sys, zipfile; print('\\n'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))",
                                 path});
    return run.ok() ? QString::fromUtf8(run.out).trimmed().split('\n') : QStringList();
}

// Files a template gets beside the program's own (manyEntriesTemplate).
constexpr int ManyEntries = 200;

// A log book template whose unpacking takes a while: the program's own,
// with ManyEntries small files in a folder "extra", at `path`.
bool manyEntriesTemplate(const QString &zip, const QString &path, const QString &scratch)
{
    for (int i = 0; i < ManyEntries; ++i) {
        if (!writeFile(QDir(scratch).filePath(QStringLiteral("extra/f%1.txt").arg(i)), QByteArray::number(i)))
            return false;
    }
    return QFile::copy(PLIX_DEFAULT_TEMPLATE, path) && runTool(zip, {"-q", "-r", path, "extra"}, scratch).ok();
}

// The driver's option for the hidden name, as file systems without files
// without a name have it, or none.
QStringList hiddenName(bool named)
{
    return named ? QStringList{"--named-temporary"} : QStringList();
}

class TestKilledRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void killed_data();
    void killed();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void killedOnACard_data();
    void killedOnACard();
    void logBookPacking_data();
    void logBookPacking();
    void signalAtTemplateMessage();
    void killedKeepsRepairedCopies();
    void outputArgumentNotText();
    void inPlaceWriteWaits_data();
    void inPlaceWriteWaits();
    void conversionThreadOverflow();
    void liveRunNotSwept_data();
    void liveRunNotSwept();
    void logBookUnpacking();
    void copiesNamedWithTheOutput();
    void eachFolderListedOnce();

private:
    void start(QProcess &p, const Run &run);

    QTemporaryDir shared;
    QString recording;
    QString shortRecording;  // one that a run converts in a moment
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
    shortRecording = shared.filePath("short.DAT");
    Voyage s;
    s.seconds = 180;
    s.aisTargets = 1;
    QVERIFY(writeVoyage(shortRecording, s));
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

void TestKilledRun::cleanup()
{
    // Names that are no valid text are beyond QTemporaryDir.
    if (work)
        removeTreeAt(QFile::encodeName(work->path()));
    work.reset();
}

void TestKilledRun::start(QProcess &p, const Run &run)
{
    QStringList inputs = run.inputs;
    if (inputs.isEmpty()) {
        for (int i = 0; i < InputCopies; ++i)
            inputs << recording;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The run's scratch files go to a folder of the test's own.
    env.insert("TMPDIR", run.tmp.isEmpty() ? tmp : run.tmp);
    // Qt's own runtime folder would otherwise be made there.
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString &setting : run.env)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    p.setProcessEnvironment(env);
    if (!run.workDir.isEmpty())
        p.setWorkingDirectory(run.workDir);
    QStringList args;
    QString program;
    if (run.type < 0) {
        program = PLIXCONV_PATH;
        args << "/join" << inputs << run.output;
    } else {
        program = PLIX_CONVERT_PATH;
        args << "--type" << QString::number(run.type) << "--interval" << "1" << "--mask" << "0x1FBFF7";
        if (run.type == TypeLogBook)
            args << "--template" << PLIX_DEFAULT_TEMPLATE << "--interval" << "60";
        args << run.options << "-o" << run.output << inputs;
    }
    if (!run.prefix.isEmpty()) {
        args.prepend(program);
        program = run.prefix.first();
        args = run.prefix.mid(1) + args;
    }
    p.start(program, args);
}

void TestKilledRun::killed_data()
{
    QTest::addColumn<int>("type");     // -1: the join
    QTest::addColumn<bool>("named");   // a hidden temporary name, as without unnamed files
    QTest::addColumn<int>("signal");
    // Those a logout, Ctrl+C and kill send, and others that end a program
    // unless it catches them.
    const struct {
        const char *name;
        int signal;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},   {"SIGKILL", SIGKILL},
                    {"SIGUSR1", SIGUSR1}, {"SIGALRM", SIGALRM}, {"SIGXCPU", SIGXCPU}, {"SIGPIPE", SIGPIPE}};
    for (const auto &s : signals_) {
        QTest::addRow("OpenSkipper, %s", s.name) << TypeOpenSkipper << false << s.signal;
        QTest::addRow("join, %s", s.name) << -1 << false << s.signal;
        if (s.signal != SIGKILL)  // nothing can remove a name when the program is killed (killedOnACard)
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
    start(p, {type, output, hiddenName(named)});
    QVERIFY(p.waitForStarted());
    // At work: the new output written into, under a hidden name or without
    // one (the earlier output, held open since the start, does not count);
    // the log book writes its pages to the temporary folder first.
    const auto atWork = [&] {
        if (type == TypeLogBook)
            return unnamedIn(p.processId(), tmp) >= 0;
        if (!named)
            return unnamedIn(p.processId(), out) > 0;
        const QStringList marked = markedIn(out);
        return !marked.isEmpty() && QFileInfo(QDir(out).filePath(marked.first())).size() > 0;
    };
    QByteArray why;
    QVERIFY2(waitAtWork(p, atWork, why), why.constData());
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
    Run run{type, output, hiddenName(named)};
    run.prefix = QStringList{prlimit, "--fsize=1000000"};
    start(p, run);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(p.readAllStandardError().contains("message: Error writing to output file"), "no message");
    QCOMPARE(folderEntries(out), QStringList{"track.out"});
    QCOMPARE(readFile(output), Earlier);
    QCOMPARE(folderEntries(tmp), QStringList());
}

void TestKilledRun::killedOnACard_data()
{
    QTest::addColumn<QString>("card");  // the card's file system; none: the disk, hidden names asked for
    QTest::addColumn<int>("type");      // -1: the join
    QTest::addColumn<int>("signal");
    for (const char *card : {"FAT", "exFAT"}) {
        QTest::addRow("%s, SIGKILL", card) << card << TypeOpenSkipper << int(SIGKILL);
        QTest::addRow("%s, SIGTERM", card) << card << TypeOpenSkipper << int(SIGTERM);
        QTest::addRow("%s, join, SIGKILL", card) << card << -1 << int(SIGKILL);
    }
    QTest::newRow("hidden name on the disk, SIGKILL") << "" << TypeOpenSkipper << int(SIGKILL);
}

void TestKilledRun::killedOnACard()
{
    // A memory card's file system has no files without a name: the output
    // is written under a hidden name that carries the run's mark. A signal
    // removes it; a kill cannot, and the next run that writes into that
    // folder finds the run dead and removes it.
    QFETCH(QString, card);
    QFETCH(int, type);
    QFETCH(int, signal);
    std::unique_ptr<PrivateMount> mount;
    QString folder = out;
    const QStringList options = hiddenName(card.isEmpty());
    if (!card.isEmpty()) {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a card's file system");
        const QString mountPoint = work->filePath("card");
        QVERIFY(QDir().mkpath(mountPoint));
        for (const QString &tool : cardTools(card)) {
            if (findTool(tool).isEmpty())
                PLIX_CHECKER_MISSING("tool not installed: " + tool);
        }
        mount = mountCard(card, mountPoint, work->filePath("card.img"));
        QVERIFY2(mount->active(), qPrintable(mount->error()));
        folder = mount->path();
    }
    // The join never replaces; a conversion has an earlier output to keep.
    const bool join = type < 0;
    const QString output = QDir(folder).filePath(join ? "joined.DAT" : "track.out");
    const QStringList kept = join ? QStringList() : QStringList{"track.out"};
    if (!join)
        QVERIFY(writeFile(output, Earlier));
    QProcess p;
    start(p, {type, output, options});
    QVERIFY(p.waitForStarted());
    // At work: its hidden file there, written into.
    QByteArray why;
    QVERIFY2(waitAtWork(p,
                        [&] {
                            const QStringList marked = markedIn(folder);
                            return marked.size() == 1 && QFileInfo(QDir(folder).filePath(marked[0])).size() > 0;
                        },
                        why),
             why.constData());
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    if (!join)
        QCOMPARE(readFile(output), Earlier);
    if (signal != SIGKILL) {
        QCOMPARE(folderEntries(folder), kept);
        return;
    }
    QCOMPARE(markedIn(folder).size(), 1);
    // Another output of the next run of its kind, into that folder.
    const QString nextName = join ? "next.DAT" : "next.out";
    QProcess next;
    start(next, {type, QDir(folder).filePath(nextName), options, {shortRecording, shortRecording}});
    QVERIFY(next.waitForFinished(FinishMs));
    QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0, next.readAllStandardError().constData());
    QCOMPARE(folderEntries(folder), QStringList{nextName} + kept);
    if (!join)
        QCOMPARE(readFile(output), Earlier);
}

void TestKilledRun::logBookPacking_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestKilledRun::logBookPacking()
{
    // The log book packs its document from the template unpacked into a
    // folder of the run's own in the temporary folder. A signal while it
    // packs removes that folder; a kill leaves it, and the next log book
    // run removes it.
    QFETCH(int, signal);
    const QString output = QDir(out).filePath("book.odt");
    QVERIFY(writeFile(output, Earlier));
    // Held while it packs: at its third open of the content, which the
    // packing reads (the unpacking and the copy of the new content wrote it).
    const QString hold = work->filePath("hold");
    const QString held = work->filePath("held");
    QVERIFY(::mkfifo(QFile::encodeName(hold).constData(), 0600) == 0);
    Run run{TypeLogBook, output, {}, {shortRecording}};
    run.env = shim("open", "content.xml", held, {"PLIX_SHIM_SKIP=2", "PLIX_SHIM_HOLD=" + hold});
    QProcess p;
    start(p, run);
    QByteArray why;
    QVERIFY2(waitAtWork(p, [&] { return QFileInfo::exists(held); }, why), why.constData());
    // Packing: the template unpacked, and the document being written.
    QCOMPARE(markedIn(tmp).size(), 1);
    QVERIFY(unnamedIn(p.processId(), out) > 0);
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(out), QStringList{"book.odt"});
    QCOMPARE(readFile(output), Earlier);
    if (signal != SIGKILL) {
        QCOMPARE(folderEntries(tmp), QStringList());
        return;
    }
    // The template's folder, and the lock file that said its run was alive.
    QCOMPARE(markedIn(tmp).size(), 1);
    QCOMPARE(folderEntries(tmp).filter(QRegularExpression("^\\.plix-[0-9a-f]+\\.lock$")).size(), 1);
    QCOMPARE(folderEntries(tmp).size(), 2);
    QProcess next;
    start(next, {TypeLogBook, QDir(out).filePath("next.odt"), {}, {shortRecording}});
    QVERIFY(next.waitForFinished(FinishMs));
    QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0, next.readAllStandardError().constData());
    QCOMPARE(folderEntries(tmp), QStringList());
    QCOMPARE(folderEntries(out), (QStringList{"book.odt", "next.odt"}));
}

void TestKilledRun::signalAtTemplateMessage()
{
    // A temporary folder that takes no new folder (full): the log book
    // cannot unpack its template and says so. A signal (a logout) while the
    // message is shown removes nothing the run did not make: not the working
    // folder, nor anything in it.
    if (::geteuid() != 0)
        QSKIP("needs root to mount a file system of its own");
    PLIX_REQUIRE_TOOL(unshare, "unshare");
    const QString mountPoint = work->filePath("full");
    QVERIFY(QDir().mkpath(mountPoint));
    // Room for one file, the run's scratch file, and then for nothing.
    PrivateMount full(mountPoint, "mount -t tmpfs -o nr_inodes=2,size=1m tmpfs \"$MP\"", "umount \"$MP\"");
    QVERIFY2(full.active(), qPrintable(full.error()));
    const QString home = work->filePath("home");
    QVERIFY(QDir().mkpath(home));
    const QString canary = QDir(home).filePath("canary");
    QVERIFY(writeFile(canary, "canary"));
    QProcess p;
    Run run{TypeLogBook, "book.odt", {"--hold-messages"}, {shortRecording}};
    run.tmp = full.path();
    run.workDir = home;
    start(p, run);
    QVERIFY(p.waitForStarted());
    QByteArray shown;
    QByteArray why;
    QVERIFY2(waitAtWork(p,
                        [&] {
                            shown += p.readAllStandardError();
                            return shown.contains("message: Unable to process template file:");
                        },
                        why),
             (why + shown).constData());
    QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(home), QStringList{"canary"});
    QCOMPARE(readFile(canary), QByteArray("canary"));
    QCOMPARE(folderEntries(full.path()), QStringList());
}

void TestKilledRun::killedKeepsRepairedCopies()
{
    // With "/fixdate" every input gets a repaired copy, made once the input
    // was read and named only with the output. Killed while a later input
    // is read, the first copy made: every earlier copy stays as it was, and
    // no copy is new.
    const QString in1 = work->filePath("in1");
    const QString in2 = work->filePath("in2");
    QVERIFY(QDir().mkpath(in1) && QDir().mkpath(in2));
    const QString a = QDir(in1).filePath("a.DAT");
    const QString b = QDir(in2).filePath("b.DAT");
    QVERIFY(QFile::copy(recording, a) && QFile::copy(recording, b));
    QVERIFY(writeFile(QDir(in1).filePath("a.R.DAT"), "older copy of a"));
    QVERIFY(writeFile(QDir(in2).filePath("b.R.DAT"), "older copy of b"));
    const QString output = QDir(out).filePath("track.out");
    QVERIFY(writeFile(output, Earlier));
    QProcess p;
    start(p, {TypeOpenSkipper, output, {"--fixdate"}, {a, b, b, b}});
    QVERIFY(p.waitForStarted());
    QByteArray why;
    // Reading the later input: the first copy is made.
    QVERIFY2(waitAtWork(p, [&] { return holdsOpen(p.processId(), b); }, why), why.constData());
    QCOMPARE(::kill(pid_t(p.processId()), SIGKILL), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(readFile(QDir(in1).filePath("a.R.DAT")), QByteArray("older copy of a"));
    QCOMPARE(readFile(QDir(in2).filePath("b.R.DAT")), QByteArray("older copy of b"));
    QCOMPARE(folderEntries(in1), (QStringList{"a.DAT", "a.R.DAT"}));
    QCOMPARE(folderEntries(in2), (QStringList{"b.DAT", "b.R.DAT"}));
    QCOMPARE(readFile(output), Earlier);
    QCOMPARE(folderEntries(out), QStringList{"track.out"});
}

void TestKilledRun::outputArgumentNotText()
{
    // An output argument whose bytes are not valid text (a folder named in
    // Latin-1 on a UTF-8 system) names no file the driver can take: it is
    // refused, and nothing is written there nor where its text would lead.
    const QByteArray folder = QFile::encodeName(out);
    const QByteArray named = folder + "/T\xf6rn";
    // The text's own bytes, and the folder's name read as text.
    const QByteArray textFolder = QFile::encodeName(argumentText(named.constData()));
    const QByteArray readFolder = folder + "/T\xef\xbf\xbdrn";
    QVERIFY(makeFolderAt(named) && makeFolderAt(readFolder));
    QVERIFY(textFolder == readFolder || makeFolderAt(textFolder));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OUT", out);
    p.setProcessEnvironment(env);
    p.start("/bin/sh", {"-c", "exec \"$0\" --type 0 -o \"$OUT/T$(printf '\\366')rn/track.gpx\" \"$1\"",
                        PLIX_CONVERT_PATH, shortRecording});
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QByteArray shown = p.readAllStandardError();
    QVERIFY2(shown.startsWith("message: Unable to open output file:\n"), shown.constData());
    for (const QByteArray &f : {named, textFolder, readFolder})
        QCOMPARE(entriesAt(f), QList<QByteArray>());
}

void TestKilledRun::inPlaceWriteWaits_data()
{
    // A request to end (a logout, kill) and the signals of a fault sent from
    // outside, which are requests too.
    QTest::addColumn<int>("signal");
    const struct {
        const char *name;
        int signal;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGABRT", SIGABRT},
                    {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS}, {"SIGTRAP", SIGTRAP},
                    {"SIGSYS", SIGSYS},   {"SIGFPE", SIGFPE}, {"SIGILL", SIGILL}};
    for (const auto &s : signals_)
        QTest::newRow(s.name) << s.signal;
}

void TestKilledRun::inPlaceWriteWaits()
{
    // An output with a second name is written into in place at its commit.
    // A signal that comes while its bytes are copied (slowed here, longer
    // than a fault waits) ends the run only once the copy is done: the file
    // holds the whole new output, never new bytes followed by old ones.
    QFETCH(int, signal);
    const QString whole = work->filePath("whole.xml");
    QProcess reference;
    start(reference, {TypeOpenSkipper, whole, {}, {shortRecording}});
    QVERIFY(reference.waitForFinished(FinishMs) && reference.exitCode() == 0);
    const QByteArray expected = readFile(whole);
    QVERIFY(expected.size() > 6 * 4096);
    const QString output = QDir(out).filePath("track.xml");
    const QString second = QDir(out).filePath("second.xml");
    QVERIFY(writeFile(output, Earlier) && hardLink(output, second));
    const QString mark = work->filePath("copying");
    Run run{TypeOpenSkipper, output, {}, {shortRecording}};
    run.env = shim("copy", "/out/track.xml", mark,
                   {"PLIX_SHIM_CHUNK=" + QString::number(expected.size() / 6 + 1), "PLIX_SHIM_SLEEP_MS=600"});
    QProcess p;
    start(p, run);
    QByteArray why;
    QVERIFY2(waitAtWork(p, [&] { return QFileInfo::exists(mark); }, why), why.constData());
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QVERIFY(readFile(output) == expected);
    QVERIFY(readFile(second) == expected);
    QCOMPARE(folderEntries(out), (QStringList{"second.xml", "track.xml"}));
    QCOMPARE(folderEntries(tmp), QStringList());
}

void TestKilledRun::conversionThreadOverflow()
{
    // The conversion thread overflows its stack (a small one here, and no
    // signal stack from the sanitizer): the run's hidden output still goes
    // before the program ends.
    const QString output = QDir(out).filePath("track.out");
    QVERIFY(writeFile(output, Earlier));
    Run run{TypeGpx, output, {"--named-temporary", "--thread-stack", "16"}, {shortRecording}};
    run.env = QStringList{"ASAN_OPTIONS=" + qEnvironmentVariable("ASAN_OPTIONS") + ":use_sigaltstack=0"};
    QProcess p;
    start(p, run);
    QVERIFY(p.waitForFinished(FinishMs));
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        QSKIP("the conversion does not overflow a stack of 16 KB in this build");
    QVERIFY(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0);
    QCOMPARE(folderEntries(out), QStringList{"track.out"});
    QCOMPARE(readFile(output), Earlier);
}

namespace {
// The processes whose parent is `pid`, from /proc.
QStringList childrenOf(qint64 pid)
{
    QStringList children;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = readFile("/proc/" + entry + "/stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children << entry;
    }
    return children;
}
} // namespace

void TestKilledRun::liveRunNotSwept_data()
{
    // Two runs at once, the later one writing into the folder where the
    // earlier one has its unfinished names, while what they see of their
    // processes, clocks and machine differs: a time namespace, a sandbox's
    // pid namespace without a /proc of its own, a cloned machine.
    QTest::addColumn<QString>("apart");
    QTest::addColumn<int>("type");  // of the earlier run
    for (const char *apart : {"time namespace", "pid namespace", "boot id"}) {
        QTest::addRow("OpenSkipper, %s", apart) << QString(apart) << TypeOpenSkipper;
        QTest::addRow("log book, %s", apart) << QString(apart) << TypeLogBook;
    }
}

void TestKilledRun::liveRunNotSwept()
{
    // The later run finds the earlier one's lock held and leaves its names
    // alone; the earlier run completes whole.
    if (::geteuid() != 0)
        QSKIP("needs root for namespaces of its own");
    PLIX_REQUIRE_TOOL(unshare, "unshare");
    PLIX_REQUIRE_TOOL(nsenter, "nsenter");
    PLIX_REQUIRE_TOOL(python3, "python3");
    QFETCH(QString, apart);
    QFETCH(int, type);
    const bool book = type == TypeLogBook;
    // What the earlier run makes when nothing comes between.
    const QString whole = work->filePath(book ? "whole.odt" : "whole.xml");
    QProcess reference;
    start(reference, {type, whole, {}, {shortRecording}});
    QVERIFY(reference.waitForFinished(FinishMs) && reference.exitCode() == 0);
    // The earlier run, held while its names are there: the OpenSkipper run
    // at its question about an input it cannot read, its hidden output
    // written into; the log book at the copy of its content into the
    // unpacked template.
    const QString bad = work->filePath("bad.DAT");
    QVERIFY(writeFile(bad, "no recording"));
    const QString output = QDir(out).filePath(book ? "book.odt" : "track.xml");
    Run earlier{type, output, {"--named-temporary", "--hold-messages"}, {shortRecording}};
    const QString hold = work->filePath("hold");
    const QString held = work->filePath("held");
    if (book) {
        QVERIFY(::mkfifo(QFile::encodeName(hold).constData(), 0600) == 0);
        earlier.env = shim("open", "content.xml", held, {"PLIX_SHIM_SKIP=1", "PLIX_SHIM_HOLD=" + hold});
    } else {
        earlier.inputs << bad;
    }
    // Its own process, which goes when the test's ends.
    if (apart == "time namespace")
        earlier.prefix = QStringList{unshare, "--time", "--kill-child", "--boottime", "100000"};
    else if (apart == "pid namespace")
        earlier.prefix = QStringList{unshare, "--pid", "--kill-child"};
    QProcess p;
    start(p, earlier);
    QByteArray shown;
    QByteArray why;
    const QString folder = book ? tmp : out;
    QVERIFY2(waitAtWork(p,
                        [&] {
                            shown += p.readAllStandardError();
                            return book ? QFileInfo::exists(held) : shown.contains("question");
                        },
                        why),
             (why + shown).constData());
    const QStringList names = markedIn(folder);
    QCOMPARE(names.size(), 1);
    // The later run, writing into that folder.
    Run later{TypeOpenSkipper, QDir(folder).filePath("later.xml"), {"--named-temporary"}, {shortRecording}};
    if (apart == "pid namespace") {
        // In the earlier run's pid namespace: unshare's child.
        const QStringList children = childrenOf(p.processId());
        QCOMPARE(children.size(), 1);
        later.prefix = QStringList{nsenter, "--target", children.first(), "--pid"};
    } else if (apart == "boot id") {
        const QString bootId = work->filePath("boot_id");
        QVERIFY(writeFile(bootId, "00000000-0000-4000-8000-000000000001\n"));
        later.prefix = QStringList{unshare, "--mount", "--propagation", "private", "/bin/sh", "-c",
                                   "mount --bind \"$0\" /proc/sys/kernel/random/boot_id && exec \"$@\"", bootId};
    }
    QProcess q;
    start(q, later);
    QVERIFY(q.waitForFinished(FinishMs));
    QVERIFY2(q.exitStatus() == QProcess::NormalExit && q.exitCode() == 0, q.readAllStandardError().constData());
    QCOMPARE(markedIn(folder), names);
    // Let go, the earlier run completes whole.
    if (book) {
        QFile fifo(hold);
        QVERIFY(fifo.open(QIODevice::WriteOnly) && fifo.write("x") == 1);
    } else {
        QVERIFY(p.write("\n") == 1);
    }
    QVERIFY(p.waitForFinished(FinishMs));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, (shown + p.readAllStandardError()).constData());
    if (book)
        QCOMPARE(archiveEntries(output), archiveEntries(whole));
    else
        QVERIFY(readFile(output) == readFile(whole));
    QCOMPARE(markedIn(folder), QStringList());
}

void TestKilledRun::logBookUnpacking()
{
    // SIGTERM while the log book unpacks its template (each file made and
    // removed slowly here): the removal waits for the file being unpacked,
    // and no file is unpacked after it, so nothing is left.
    PLIX_REQUIRE_TOOL(zip, "zip");
    const QString templatePath = work->filePath("many.odt");
    QVERIFY(manyEntriesTemplate(zip, templatePath, work->filePath("entries")));
    const QString output = QDir(out).filePath("book.odt");
    QVERIFY(writeFile(output, Earlier));
    Run run{TypeLogBook, output, {"--template", templatePath}, {shortRecording}};
    run.env = shim("open,unlink,mkdir", "plixconv-template", work->filePath("slowed"), {"PLIX_SHIM_SLEEP_MS=10"});
    QProcess p;
    start(p, run);
    QByteArray why;
    QVERIFY2(waitAtWork(p,
                        [&] {
                            const QStringList marked = markedIn(tmp);
                            return marked.size() == 1
                                   && QDir(QDir(tmp).filePath(marked.first()) + "/extra").entryList(QDir::Files).size()
                                          >= ManyEntries / 8;
                        },
                        why),
             why.constData());
    QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(folderEntries(tmp), QStringList());
    QCOMPARE(readFile(output), Earlier);
    QCOMPARE(folderEntries(out), QStringList{"book.odt"});
}

void TestKilledRun::copiesNamedWithTheOutput()
{
    // The output and its repaired copies take their names in one step that
    // a signal does not cut: one that comes once the output has its name
    // (while its folder is synced, slowed here) waits for the copy's, and
    // the run never leaves a new output beside the copy of the one before.
    const QString in = work->filePath("in");
    QVERIFY(QDir().mkpath(in));
    const QString input = QDir(in).filePath("a.DAT");
    QVERIFY(QFile::copy(shortRecording, input));
    const QString olderCopy = QDir(in).filePath("a.R.DAT");
    QVERIFY(writeFile(olderCopy, "older copy of a"));
    const QString output = QDir(out).filePath("track.xml");
    QVERIFY(writeFile(output, Earlier));
    const QString mark = work->filePath("syncing");
    Run run{TypeOpenSkipper, output, {"--fixdate"}, {input}};
    run.env = shim("sync", out + "$", mark, {"PLIX_SHIM_SLEEP_MS=1000"});
    QProcess p;
    start(p, run);
    QByteArray why;
    QVERIFY2(waitAtWork(p, [&] { return QFileInfo::exists(mark); }, why), why.constData());
    QVERIFY(readFile(output) != Earlier);
    QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
    QVERIFY(p.waitForFinished(FinishMs));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QVERIFY(readFile(olderCopy).startsWith(readFile(input).left(14)));
    QCOMPARE(folderEntries(in), (QStringList{"a.DAT", "a.R.DAT"}));
    QCOMPARE(folderEntries(out), QStringList{"track.xml"});
}

void TestKilledRun::eachFolderListedOnce()
{
    // A run looks through each folder it writes into for what dead runs
    // left there once, however many files it writes there: a folder of
    // recordings that all get repaired copies, with the output among them.
    PLIX_REQUIRE_TOOL(strace, "strace");
    constexpr int Inputs = 12;
    const QString in = work->filePath("in");
    QVERIFY(QDir().mkpath(in));
    QStringList inputs;
    for (int i = 0; i < Inputs; ++i) {
        inputs << QDir(in).filePath(QStringLiteral("a%1.DAT").arg(i));
        QVERIFY(QFile::copy(shortRecording, inputs.last()));
    }
    const QString log = work->filePath("strace.log");
    Run run{TypeOpenSkipper, QDir(in).filePath("track.xml"), {"--fixdate", "--named-temporary"}, inputs};
    // The leak check of a sanitized build cannot run under a tracer.
    run.prefix = QStringList{strace, "-f", "-y", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=getdents64",
                             "-o", log};
    QProcess p;
    start(p, run);
    QVERIFY(p.waitForFinished(FinishMs));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
    QCOMPARE(folderEntries(in).size(), 2 * Inputs + 1);
    // A listing ends where the folder has no more entries to give.
    int listings = 0;
    const QByteArray folder = '<' + QFile::encodeName(QFileInfo(in).canonicalFilePath()) + '>';
    for (const QByteArray &line : readFile(log).split('\n')) {
        if (line.contains("getdents64(") && line.contains(folder + ",") && line.trimmed().endsWith("= 0"))
            ++listings;
    }
    QCOMPARE(listings, 1);
}

QTEST_GUILESS_MAIN(TestKilledRun)
#include "tst_killedrun.moc"
