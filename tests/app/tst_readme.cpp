// Every command the README and the maintainers' page show is one that
// exists: the scripts and benchmark scripts, the benchmark programs, the
// conversion driver's options, the program's switches and the variables the
// scripts read.

#include "program.h"
#include "recordformat.h"
#include "repairflags.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {
const QString SourceDir = QStringLiteral(PLIX_SOURCE_DIR);
const QString ConvertPath = QStringLiteral(PLIX_CONVERT_PATH);
const QStringList Pages = {QStringLiteral("README.md"), QStringLiteral("docs/DEVELOPING.md")};

QString page(const QString &name)
{
    return QString::fromUtf8(readFile(QDir(SourceDir).filePath(name)));
}

// Every distinct first capture of `pattern` in the pages.
QStringList found(const QString &pattern)
{
    QSet<QString> all;
    const QRegularExpression re(pattern);
    for (const QString &name : Pages)
        for (auto m = re.globalMatch(page(name)); m.hasNext();)
            all.insert(m.next().captured(1));
    QStringList list(all.begin(), all.end());
    list.sort();
    return list;
}

// The text of every file of `folder` in the source tree, for names it uses.
QString folderText(const QString &folder)
{
    QString text;
    QDir dir(QDir(SourceDir).filePath(folder));
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files))
        text += QString::fromUtf8(readFile(f.filePath()));
    return text;
}
} // namespace

class TestReadme : public QObject
{
    Q_OBJECT
private slots:
    void pagesExist();
    void scripts();
    void benchmarkPrograms();
    void driverOptions();
    void programSwitches();
    void variables();
};

void TestReadme::pagesExist()
{
    for (const QString &name : Pages)
        QVERIFY2(!page(name).isEmpty(), qPrintable(name));
    // The user's page stays a user's page: about two screens.
    QVERIFY(page("README.md").count('\n') < 150);
}

void TestReadme::scripts()
{
    const QStringList paths = found(QStringLiteral("(?<![\\w/-])((?:scripts|bench|\\.ci)/[\\w.-]+)"));
    QVERIFY(paths.contains("scripts/run") && paths.contains("scripts/test"));
    for (const QString &path : paths) {
        // Source files named in the layout are no commands.
        if (path.endsWith(".cpp") || path.endsWith(".h") || path.endsWith(".txt"))
            continue;
        const QFileInfo f(QDir(SourceDir).filePath(path));
        QVERIFY2(f.isFile() && f.isExecutable(), qPrintable(path));
    }
}

void TestReadme::benchmarkPrograms()
{
    const QString cmake = QString::fromUtf8(readFile(QDir(SourceDir).filePath("bench/CMakeLists.txt")));
    const QStringList programs = found(QStringLiteral("build-bench/bench/([\\w-]+)"));
    QVERIFY(!programs.isEmpty());
    for (const QString &program : programs)
        QVERIFY2(cmake.contains(QRegularExpression("add_executable\\(" + QRegularExpression::escape(program) + "\\b")),
                 qPrintable(program));
}

void TestReadme::driverOptions()
{
    QProcess help;
    help.start(ConvertPath, {"--help"});
    QVERIFY(help.waitForFinished());
    const QString known = QString::fromUtf8(help.readAllStandardOutput());
    QVERIFY(known.contains("--type"));
    int seen = 0;
    const QRegularExpression option("(--[a-z][a-z-]*)");
    for (const QString &name : Pages) {
        for (const QString &line : page(name).split('\n')) {
            const int at = line.indexOf("plix-convert");
            if (at < 0)
                continue;
            for (auto m = option.globalMatch(line.mid(at)); m.hasNext(); ++seen) {
                const QString o = m.next().captured(1);
                QVERIFY2(known.contains(QRegularExpression(QRegularExpression::escape(o) + "\\b")),
                         qPrintable(name + ": " + o));
            }
        }
    }
    QVERIFY(seen > 5);
}

void TestReadme::programSwitches()
{
    const QStringList switches = found(QStringLiteral("PlixConv (/[a-z]+)"));
    QVERIFY(switches.contains("/join"));
    for (const QString &s : switches) {
        if (s == "/join") {
            QVERIFY(isJoinCommand({"PlixConv", s, "a.DAT", "b.DAT", "out.DAT"}));
            continue;
        }
        doAnypgn = doRepair = doForce = false;
        applySwitches({"PlixConv", s});
        QVERIFY2(doAnypgn || doRepair || doForce, qPrintable(s));
        doAnypgn = doRepair = doForce = false;
    }
}

void TestReadme::variables()
{
    const QString scriptsText = folderText("scripts") + folderText("bench") + folderText(".ci");
    for (const QString &variable : found(QStringLiteral("\\b(PLIX_[A-Z_]+)(?=[=`\\s])"))) {
        // Build options go to CMake, not to the scripts.
        if (variable == "PLIX_SHARED_DIR")
            continue;
        QVERIFY2(scriptsText.contains(variable), qPrintable(variable));
    }
}

QTEST_GUILESS_MAIN(TestReadme)
#include "tst_readme.moc"
