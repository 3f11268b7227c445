// The examples that the manual quotes from the program are what the program
// gives for the sample recording beside it, Sail.DAT, with the choices the
// manual names: a change of the program or of the sample that changes one
// fails here until the manual says it again.

#include "convertertest.h"
#include "optionmask.h"
#include "testfiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString SamplesDir = QStringLiteral(PLIX_SAMPLES_DIR);
const QString DefaultTemplate = QStringLiteral(PLIX_DEFAULT_TEMPLATE);
const QString ManualSource = QStringLiteral(PLIX_MANUAL_SOURCE);
constexpr int OneAMinute = 60;
constexpr int Gpx11 = 0;
const QString Ellipsis = QStringLiteral("...");

// The manual as a reader sees it, whatever the line breaks of its source:
// every run of white space one blank.
QString manualText()
{
    return QString::fromUtf8(readFile(ManualSource)).simplified();
}

// The text that `pattern` matches in the manual; its first group when it has one.
QString quoted(const QString &manual, const char *pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(QLatin1String(pattern)).match(manual);
    return match.captured(match.lastCapturedIndex());
}

// Whether `line` is a whole line of the file's text, whose lines end with "\r\n".
bool hasLine(const QByteArray &text, const QString &line)
{
    return !line.isEmpty() && ('\n' + text).contains('\n' + line.toUtf8() + "\r\n");
}

struct Run {
    QString result;
    QString output;
    QStringList messages;  // errors and questions: none expected
};

// The sample Sail.DAT converted as the wizard would, at one point, row or
// record a minute.
Run convertSail(const QTemporaryDir &dir, int type, const char *extension, uint64_t options, int typeArgument)
{
    Run run;
    run.output = dir.filePath(QStringLiteral("Sail.") + QLatin1String(extension));
    ConverterProbe c(type, QDateTime(), QDateTime(), run.output, {QDir(SamplesDir).filePath(QStringLiteral("Sail.DAT"))},
                     OneAMinute, options, typeArgument, DefaultTemplate, 0);
    DialogStandIn dialog(c, Answer::No);
    runLikeDialog(c, dialog);
    run.result = c.resultText;
    run.messages = dialog.errors + dialog.questions;
    return run;
}
} // namespace

class TestManual : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void track();
    void logBook();
    void templateReport();
    void rawLines_data();
    void rawLines();

private:
    QTemporaryDir dir;
    QString manual;
};

void TestManual::initTestCase()
{
    QVERIFY(dir.isValid());
    manual = manualText();
    QVERIFY2(!manual.isEmpty(), qPrintable(ManualSource));
}

void TestManual::track()
{
    // Chapter 2.6: a GPX 1.1 track with AIS tracks and every group of data;
    // chapter 4.1: a note of its points, in the units the wizard starts with.
    const Run run = convertSail(dir, FileTypeGpx, "gpx", OptDataBits | OptAisTracks | DefaultUnits, Gpx11);
    QCOMPARE(run.messages, QStringList());
    QVERIFY2(manual.contains(QLatin1Char('"') + run.result + QLatin1Char('"')), qPrintable(run.result));
    const QByteArray gpx = readFile(run.output);
    const QString note = quoted(manual, "\"(TWS [^\"]*)\"");
    const QRegularExpression noteLine(QStringLiteral("[>\\n]") + QRegularExpression::escape(note) +
                                      QStringLiteral("\\r\\n"));
    QVERIFY2(!note.isEmpty() && QString::fromUtf8(gpx).contains(noteLine), qPrintable(note));
    QVERIFY(manual.contains(QLatin1String("\"My Vessel Track\"")));
    QVERIFY(gpx.contains("<name>My Vessel Track</name>"));
}

void TestManual::logBook()
{
    // Chapter 4.3.5: the default template at one row a minute (the output's
    // size is left out there).
    const Run run = convertSail(dir, FileTypeLogBook, "odt", DefaultUnits, 0);
    QCOMPARE(run.messages, QStringList());
    const QString filled = run.result.left(run.result.indexOf(QLatin1String(" Output file size")));
    QVERIFY2(manual.contains(QLatin1Char('"') + filled + QLatin1Char('"')), qPrintable(run.result));
}

void TestManual::templateReport()
{
    // Chapter 4.3.6: the report of the default template, a line "..." for
    // the lines left out, and the template's path where it was installed.
    QString report;
    Converter check(FileTypeLogBook, QDateTime(), QDateTime(), QString(), {}, OneAMinute, 0, 0, QString(), 0);
    QVERIFY(check.ParseTemplate(DefaultTemplate, &report));
    QStringList real = report.split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(real.size() > 2);
    real[1] = QFileInfo(real[1]).fileName();

    const QStringList source = QString::fromUtf8(readFile(ManualSource)).split(QLatin1Char('\n'));
    const QRegularExpression firstLine(QStringLiteral("^    \\d+ macro sets are found in template:$"));
    int at = source.indexOf(firstLine);
    QVERIFY(at >= 0);
    QStringList quotedLines;
    for (; at < source.size() && (source[at].startsWith(QLatin1String("    ")) || source[at].isEmpty()); ++at) {
        if (!source[at].isEmpty())
            quotedLines << source[at].mid(4);
    }
    QVERIFY(quotedLines.size() > 2);
    quotedLines[1] = QFileInfo(quotedLines[1]).fileName();
    // Each quoted line is the report's next line, or, after "...", a later one.
    int next = 0;
    bool skipping = false;
    for (const QString &line : qAsConst(quotedLines)) {
        if (line == Ellipsis) {
            skipping = true;
            continue;
        }
        const int found = skipping ? real.indexOf(line, next) : (real.value(next) == line ? next : -1);
        QVERIFY2(found >= 0, qPrintable(line + QLatin1String(" not next in the report:\n") + real.join('\n')));
        next = found + 1;
        skipping = false;
    }
    // A missing row macro is explained with the count a template that lacks
    // XSOG7 would give: a line of the report's own.
    QVERIFY(manual.contains(QLatin1String("\"XSOGn (SOG): 7\"")));
    QVERIFY(real.contains(QStringLiteral("XSOGn (SOG): %1").arg(check.macroSets)));
}

void TestManual::rawLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("pattern");  // the manual's quoted line
    QTest::newRow("OpenSkipper") << int(FileTypeOpenSkipper) << "xml" << "<N2kMsg [^<]*>[0-9A-F]*</N2kMsg>";
    QTest::newRow("CanBoat") << int(FileTypeCanBoat) << "log" << "\\d{4}-\\d\\d-\\d\\d-[\\d:.]+,[0-9a-f,]+";
}

void TestManual::rawLines()
{
    // Chapters 4.4 and 4.5: a line of each text format.
    QFETCH(int, type);
    QFETCH(QString, extension);
    QFETCH(QString, pattern);
    const QString line = quoted(manual, qPrintable(pattern));
    QVERIFY(!line.isEmpty());
    const Run run = convertSail(dir, type, qPrintable(extension), DefaultUnits, 0);
    QCOMPARE(run.messages, QStringList());
    QVERIFY2(hasLine(readFile(run.output), line), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestManual)
#include "tst_manual.moc"
