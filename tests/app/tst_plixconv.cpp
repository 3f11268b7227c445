// PlixConv run as a process, offscreen, on the path that shows no window:
// the join. The starts that open the wizard run on X11 (tst_wizard_xcb).

#include "bookmacros.h"
#include "filteredtraffic.h"
#include "joinfiles.h"
#include "logreader.h"
#include "tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace joinfiles;

namespace {
const qint64 T0 = utcMs(2021, 7, 3, 18, 30, 0);
constexpr int ProcessTimeoutMs = 120000;

// A copy of the program in the folder, with "filters.ini" beside it; empty on failure.
QString programWithFilters(const QTemporaryDir &dir, const QByteArray &filters)
{
    const QString program = dir.filePath("PlixConv");
    QFile ini(dir.filePath("filters.ini"));
    if (!dir.isValid() || !QFile::copy(PLIXCONV_PATH, program)
        || !QFile::setPermissions(program, QFile::permissions(PLIXCONV_PATH)) || !ini.open(QIODevice::WriteOnly)
        || ini.write(filters) != filters.size() || !ini.flush())
        return QString();
    return program;
}

} // namespace

class TestPlixConv : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void join();
    void filtersBesideProgram();
    void filterKeepsJoinedTimes();
    void manualBesideProgram();
    void manualContents();

private:
    // Exit code of the program, or -1 when it crashed or hung.
    int run(const QString &program, const QStringList &arguments);
    QString save(const QByteArray &bytes, const QString &name);
    QTemporaryDir m_dir;
    DatBuilder m_first = recording(T0, 3);
    DatBuilder m_second = recording(T0 + 86400000, 2, -4);
};

void TestPlixConv::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(PLIXCONV_PATH).isExecutable());
}

int TestPlixConv::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(ProcessTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString TestPlixConv::save(const QByteArray &bytes, const QString &name)
{
    return saveFile(m_dir, name, bytes);
}

void TestPlixConv::join()
{
    // Paths are UTF-8 on the command line.
    const QString a = save(m_first.bytes(), QString::fromUtf8("première.DAT"));
    const QString b = save(m_second.bytes(), QString::fromUtf8("zweite Fahrt.DAT"));
    const QString out = m_dir.filePath(QString::fromUtf8("verbunden-ö.DAT"));
    QCOMPARE(run(PLIXCONV_PATH, {"/join", a, b, out}), 0);
    QCOMPARE(readFile(out), expectedJoin({m_first.bytes(), m_second.bytes()}, 5, endFatOf(m_second)));
}

void TestPlixConv::filtersBesideProgram()
{
    // The join reads through the record filter of "filters.ini" beside the program.
    QTemporaryDir programDir;
    const QString program = programWithFilters(programDir, "FILTER_MODE=BLOCK\nFILTER_1=1FD0200\nMASK_1=1FFFF00\n");
    QVERIFY(!program.isEmpty()); // blocks PGN 130306

    const QString a = save(m_first.bytes(), "filtered-first.DAT");
    const QString b = save(m_second.bytes(), "filtered-second.DAT");
    const QString out = m_dir.filePath("filtered.DAT");
    QCOMPARE(run(program, {"/join", a, b, out}), 0);
    // The wind that ends each input is left out, its time is not: 5 minutes.
    QCOMPARE(readFile(out), expectedJoin({m_first.bytes(), m_second.bytes()}, 5, endFatOf(m_second), 130306));
}

void TestPlixConv::filterKeepsJoinedTimes()
{
    // A filter that keeps only headings and system times drops every minute
    // gap record: the join still gives each kept message its time.
    QTemporaryDir programDir;
    const QString program = programWithFilters(programDir, filteredtraffic::HeadingsAndTimes);
    QVERIFY(!program.isEmpty());

    const QString a = save(filteredtraffic::pairsEveryTenMinutes(T0, false).bytes(), "pairs.DAT");
    const QString b = save(filteredtraffic::everyOtherMessage(T0 + 51 * 60000, 40000, 6).bytes(), "after.DAT");
    const QString plain = m_dir.filePath("joined-plain.DAT");
    const QString filtered = m_dir.filePath("joined-filtered.DAT");
    QCOMPARE(run(PLIXCONV_PATH, {"/join", a, b, plain}), 0);
    QCOMPARE(run(program, {"/join", a, b, filtered}), 0);
    const QString noFilters = m_dir.filePath("no-such-folder/filters.ini");
    QCOMPARE(filteredtraffic::messageLines(filtered, noFilters, false),
             filteredtraffic::messageLines(plain, noFilters, true));
    LogReader plainReader(0, noFilters);
    plainReader.SetNewFile(plain);
    LogReader filteredReader(0, noFilters);
    filteredReader.SetNewFile(filtered);
    QCOMPARE(plainReader.ValidateHeader(), int(HeaderUsable));
    QCOMPARE(filteredReader.ValidateHeader(), int(HeaderUsable));
    QCOMPARE(filteredReader.Duration(), plainReader.Duration());
    QCOMPARE(filteredReader.LastRecordTimeGmt(), plainReader.LastRecordTimeGmt());
}

void TestPlixConv::manualBesideProgram()
{
    // The build renders the manual beside the program, where Help looks first.
    const QString manual = QFileInfo(PLIXCONV_PATH).absolutePath() + "/PlixConv.pdf";
    QFile pdf(manual);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    PLIX_REQUIRE_TOOL(pdftotext, "pdftotext");
    const ToolRun text = runTool(pdftotext, {manual, "-"});
    QVERIFY(text.ok());
    // Its text is real text: numbered chapters, the log book templates where
    // the output type page points ("chapter 4.3"), switches and the join.
    for (const char *words : {"1 Getting started", "2 A conversion, step by step", "3 Recordings", "4 Outputs",
                              "4.3 Log book templates", "4.3.4 The units macro", "5 Command line",
                              "6 Messages and what to do about them", "/anypgn", "/repair", "/fixdate",
                              "PlixConv /join first.DAT second.DAT", "filters.ini"})
        QVERIFY2(text.out.contains(words), words);
    // Every macro a template may hold is described, the row macros with
    // their index written as n.
    for (const MacroInfo &macro : pageMacros)
        QVERIFY2(text.out.contains(macro.name), macro.name);
    for (const MacroInfo &macro : rowMacros)
        QVERIFY2(text.out.contains(QByteArray(macro.name) + 'n'), macro.name);
}

void TestPlixConv::manualContents()
{
    // The contents, on the first page, give each chapter and section the
    // page where its heading stands, alone on its line.
    const QString manual = QFileInfo(PLIXCONV_PATH).absolutePath() + "/PlixConv.pdf";
    PLIX_REQUIRE_TOOL(pdftotext, "pdftotext");
    const ToolRun text = runTool(pdftotext, {"-layout", manual, "-"});
    QVERIFY(text.ok());
    const QStringList pages = QString::fromUtf8(text.out).split(QLatin1Char('\f'));
    QVERIFY(pages.size() > 2);
    const QRegularExpression entry(QStringLiteral("^ *(\\d(\\.\\d+)? \\S.*\\S) {2,}(\\d+)$"),
                                   QRegularExpression::MultilineOption);
    int entries = 0;
    for (auto it = entry.globalMatch(pages.first()); it.hasNext(); ++entries) {
        const QRegularExpressionMatch m = it.next();
        const QString heading = m.captured(1);
        QStringList foundOn;
        for (int page = 1; page < pages.size(); ++page) {
            for (const QString &line : pages[page].split(QLatin1Char('\n')))
                if (line.trimmed() == heading)
                    foundOn << QString::number(page + 1);
        }
        QCOMPARE(foundOn, QStringList{m.captured(3)});
    }
    // The six chapters and their sections.
    QVERIFY2(entries >= 30, qPrintable(QString::number(entries)));
}

QTEST_GUILESS_MAIN(TestPlixConv)
#include "tst_plixconv.moc"
