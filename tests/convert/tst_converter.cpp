/*
 * Tests the Converter by running it much as the dialog would. Each test builds input recordings
 * with DatBuilder in a temporary directory that is new for every test, and makes a ConverterProbe
 * through makeConverter. It runs the probe with runLikeDialog and a DialogStandIn that gives one
 * fixed answer to every question and records progress values, questions and errors. The test then
 * checks those records, the output file, resultText and the control flags. The read-error tests
 * run twice: the parent writes a large recording and reruns the test in a child where reads of
 * that file fail at a chosen offset; only in the child is readfault::childFile() non-empty.
 */
#include "converter.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "filesizelimit.h"
#include "hardlink.h"
#include "optionmask.h"
#include "readfault.h"
#include "repairflags.h"
#include "tools.h"
#include "writertest.h"

#include <QEventLoop>
#include <QLocale>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {
// Interval in seconds that makeConverter uses by default; the constructor turns seconds into
// intervalMs.
constexpr int OneSecond = 1;
// A GPX typeArg that construction expects back, unchanged, as writerFormat.
constexpr int FormatGarmin = 2;

// Tail of every skip question the tests compare; each question is
// "<reason>:\r\n\r\n<path>\r\n\r\n" followed by this text.
const QString SkipQuestion = QStringLiteral("Do you want to skip error messages? Press Cancel to abort operation.");

// Exact error expected when a run ends with no data; the output path comes after the blank line,
// and the tests that expect it also check that the output file is gone.
QString trackNoData(const QString &output)
{
    return "No points was added to the vessel track and no AIS targets are processed. "
           "Output file contains no data and will be deleted:\r\n\r\n"
           + output;
}

// A recording of `minutes` minutes from `startMs` with system times and positions.
QString recording(const QTemporaryDir &dir, const QString &name, qint64 startMs, int minutes = 3)
{
    DatBuilder b;
    b.start(startMs);
    // With the default 3 minutes the loop runs for second = 0, 10, ..., 170, which is 18 steps of
    // 100 + 100 + 9800 = 10000 ms, so 18 positions 10 s apart; questions expects 17 points from
    // such a file.
    for (int second = 0; second < minutes * 60; second += 10) {
        b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(100).message(129025, DatBuilder::position129025(50.1, -1.5), 3);
        b.advance(9800);
    }
    // save writes the finished recording into dir under name and returns its path, which is what
    // the tests pass as an input.
    b.finish();
    return b.save(dir, name);
}

// Readable, but without any time: its start cannot be known.
QString timelessRecording(const QTemporaryDir &dir, const QString &name)
{
    DatBuilder b;
    // One position and no system time (126992), so nothing in the file gives the converter its
    // start time.
    b.start(T0).advance(100).message(129025, DatBuilder::position129025(50.1, -1.5)).advance(1000);
    b.endRecord(b.clockMs() % 60000, 0, 0);
    return b.save(dir, name);
}

QString badSignature(const QTemporaryDir &dir, const QString &name)
{
    DatBuilder b;
    // A single frame behind an unsupported signature; questions expects this file to be reported
    // as an unsupported format or a corrupted file.
    b.signature(0, "PLIX v03").frame(10, DatBuilder::canId(127250), QByteArray(8, '\1')).finish();
    return b.save(dir, name);
}

// Fills in the constructor's defaults: no time range, OptUnitMask options, a one-second interval,
// no template and column separator 1. The caller owns the returned object; every test wraps it in
// a unique_ptr.
ConverterProbe *makeConverter(int type, const QString &output, const QStringList &files, int typeArg = 0,
                              const QDateTime &from = QDateTime(), const QDateTime &to = QDateTime(),
                              uint64_t bits = OptUnitMask, int intervalSec = OneSecond)
{
    return new ConverterProbe(type, from, to, output, files, intervalSec, bits, typeArg, QString(), 1);
}
} // namespace

// Each private slot is one test, or its "_data" table of rows; QtTest calls init before each test
// and each row.
class TestConverter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void idleConverter();
    void construction_data();
    void construction();
    void intervalIn64Bits();
    void inRange_data();
    void inRange();
    void maskAdjustment_data();
    void maskAdjustment();
    void emptyInputList_data();
    void emptyInputList();
    void questions_data();
    void questions();
    void skipErrorsAlreadySet();
    void readError_data();
    void readError();
    void rangeNearAReadError();
    void stopDuringFile();
    void skippedWithoutWord_data();
    void skippedWithoutWord();
    void rangeInsidePartialMinute_data();
    void rangeInsidePartialMinute();
    void writerFailure_data();
    void writerFailure();
    void outputIsAnInput_data();
    void outputIsAnInput();
    void previousOutputStays_data();
    void previousOutputStays();
    void intervalRefused_data();
    void intervalRefused();
    void unknownType_data();
    void unknownType();

private:
    // Replaced in init, so every test and row starts in an empty directory; destroying the
    // previous QTemporaryDir removes it with its files.
    std::unique_ptr<QTemporaryDir> dir;
    // Default output path inside dir; no file exists there until a converter or a test writes one.
    QString output;
};

void TestConverter::init()
{
    // The assignment destroys the previous test's directory before this one is checked.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Nothing is created here; tests that expect no output check that this path does not exist.
    output = dir->filePath("out.gpx");
}

void TestConverter::idleConverter()
{
    // A default-made Converter has no flags, no macro sets and no result, and with no range it
    // accepts any time, even epoch 0.
    Converter c;
    QCOMPARE(flagsOf(c), 0);
    QCOMPARE(c.macroSets, 0);
    QVERIFY(c.resultText.isEmpty());
    QVERIFY(c.inRange(utc(0)));
}

void TestConverter::construction_data()
{
    // Each row pairs a type, typeArg and columnSeparator with the writer settings the constructor
    // must derive from them.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("typeArg");
    QTest::addColumn<int>("columnSeparator");
    QTest::addColumn<int>("writerFormat");
    QTest::addColumn<QChar>("decimalSep");
    QTest::addColumn<bool>("semicolon");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<int>("timezoneMin");

    const QChar point('.');
    const QChar comma(',');
    // GPX passes typeArg straight through as writerFormat; CSV and devices always get writer
    // format 4.
    QTest::newRow("GPX: flavour") << 0 << FormatGarmin << 0 << FormatGarmin << point << false << QString() << 0;
    // Under the German default set in construction, typeArg 0 takes the locale's decimal comma. In
    // these rows semicolon is true for CSV and devices exactly where columnSeparator is 0.
    QTest::newRow("CSV: locale's decimal") << 1 << 0 << 0 << 4 << comma << true << QString() << 0;
    QTest::newRow("CSV: point, commas") << 1 << 1 << 1 << 4 << point << false << QString() << 0;
    QTest::newRow("CSV: comma") << 1 << 2 << 7 << 4 << comma << false << QString() << 0;
    QTest::newRow("CSV: any other value is a comma") << 1 << -1 << 0 << 4 << comma << true << QString() << 0;
    QTest::newRow("devices: as CSV") << 6 << 1 << 0 << 4 << point << true << QString() << 0;
    // Only the log book keeps the template file, and its typeArg of 120 becomes timezoneMin.
    QTest::newRow("log book") << 2 << 120 << 0 << 0 << point << false << QString("book.odt") << 120;
    QTest::newRow("raw: arguments ignored") << 4 << 2 << 0 << 0 << point << false << QString() << 0;
}

void TestConverter::construction()
{
    QFETCH(int, type);
    QFETCH(int, typeArg);
    QFETCH(int, columnSeparator);
    // The locale's separator: a German default has a decimal comma.
    const QLocale previous;
    // The default locale is changed only around the constructor, so the decimal separator must be
    // read there. Restoring it straight afterwards keeps the German default out of later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ConverterProbe c(type, QDateTime(), QDateTime(), output, {"a.DAT"}, OneSecond, OptDepth, typeArg,
                     QStringLiteral("book.odt"), columnSeparator);
    QLocale::setDefault(previous);
    QCOMPARE(c.fileType, type);
    QTEST(c.writerFormat, "writerFormat");
    QTEST(c.decimalSep, "decimalSep");
    QTEST(c.semicolon, "semicolon");
    QTEST(c.templateFile, "templateFile");
    QTEST(c.timezoneMin, "timezoneMin");
    // The options come back exactly as given: the constructor does not adjust the mask, run() does
    // (see maskAdjustment).
    QCOMPARE(c.optionBits, uint64_t(OptDepth));
    QCOMPARE(flagsOf(c), 0);
}

void TestConverter::intervalIn64Bits()
{
    // The wizard's longest interval, 9999 hours, overflows 32-bit milliseconds.
    ConverterProbe c(FileTypeGpx, QDateTime(), QDateTime(), output, {}, 9999 * 3600, 0, 0, QString(), 0);
    // 9999 * 3600 = 35996400 s still fits an int; times 1000 it is 35996400000 ms, far above the
    // 32-bit limit of about 2147483647.
    QCOMPARE(c.intervalMs, qint64(35996400000));
}

void TestConverter::inRange_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<qint64>("t");
    QTest::addColumn<bool>("in");

    // A one-hour range from T0; both of its ends count as inside.
    const QDateTime from = utc(T0);
    const QDateTime to = utc(T0 + 3600000);
    // A range applies only when both ends are valid; a single end leaves every time in range, even
    // a day away.
    QTest::newRow("no range") << QDateTime() << QDateTime() << qint64(0) << true;
    QTest::newRow("start only is no range") << from << QDateTime() << T0 - 86400000 << true;
    QTest::newRow("end only is no range") << QDateTime() << to << T0 + 86400000 << true;
    QTest::newRow("1 ms before the start") << from << to << T0 - 1 << false;
    QTest::newRow("at the start") << from << to << T0 << true;
    QTest::newRow("inside") << from << to << T0 + 1800000 << true;
    QTest::newRow("at the end") << from << to << T0 + 3600000 << true;
    QTest::newRow("1 ms after the end") << from << to << T0 + 3600001 << false;
    // Reversed ends give an empty range rather than being swapped.
    QTest::newRow("end before start: nothing") << to << from << T0 + 1800000 << false;
    // Ends in another zone are the same instants.
    QTest::newRow("zone of the ends: at the start")
        << QDateTime(QDate(2021, 7, 1), QTime(8, 0), Qt::OffsetFromUTC, 7200) << to << T0 << true;
    QTest::newRow("zone of the ends: before the start")
        << QDateTime(QDate(2021, 7, 1), QTime(8, 0), Qt::OffsetFromUTC, 7200) << to << T0 - 1 << false;
}

void TestConverter::inRange()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(qint64, t);
    // A plain Converter is enough here, because inRange is checked without running anything.
    Converter c(FileTypeGpx, from, to, output, {}, OneSecond, 0, 0, QString(), 0);
    // The same instant is checked three ways: as a UTC QDateTime, as raw milliseconds, and as a
    // QDateTime at UTC-5; all three must agree.
    QTEST(c.inRange(utc(t)), "in");
    QTEST(c.inRange(t), "in");
    // The time's own zone does not matter either.
    QTEST(c.inRange(utc(t).toOffsetFromUtc(-5 * 3600)), "in");
}

void TestConverter::maskAdjustment_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint64>("before");
    QTest::addColumn<quint64>("after");

    // Every option bit these tests use, set together, so the rows show which bits run() clears for
    // each type.
    const quint64 all = OptUnitMask | OptDepth | OptAisTracks | OptWaypoints | OptNewPageAtMidnight;
    const quint64 noAisNoWaypoints = all & ~quint64(OptAisTracks | OptWaypoints);
    QTest::newRow("GPX keeps everything") << 0 << all << all;
    // CSV (1) and devices (6) lose OptAisTracks and OptWaypoints; GPX (0) and CAN log (5) keep all
    // bits.
    QTest::newRow("CSV drops AIS tracks and waypoints") << 1 << all << noAisNoWaypoints;
    QTest::newRow("devices drop AIS tracks and waypoints") << 6 << all << noAisNoWaypoints;
    QTest::newRow("CAN log keeps everything") << 5 << all << all;
}

void TestConverter::maskAdjustment()
{
    QFETCH(int, type);
    QFETCH(quint64, before);
    std::unique_ptr<ConverterProbe> c(makeConverter(type, output, {}, 0, QDateTime(), QDateTime(), before));
    // run() is called directly with no inputs; only the mask left after it is checked.
    c->run();
    QTEST(quint64(c->optionBits), "after");
}

void TestConverter::emptyInputList_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("GPX") << 0;
    QTest::newRow("CSV") << 1;
}

void TestConverter::emptyInputList()
{
    QFETCH(int, type);
    // With no inputs, nothing is read and no progress is ever sent.
    std::unique_ptr<ConverterProbe> c(makeConverter(type, output, {}));
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QVERIFY(dialog.progress.isEmpty());
    // The run still ends with the no-data error. It also sets FlagStop, and resultText stays
    // empty.
    QCOMPARE(dialog.errors, QStringList{trackNoData(output)});
    QVERIFY(dialog.questions.isEmpty());
    QVERIFY(!QFile::exists(output));
    QVERIFY(c->resultText.isEmpty());
    QVERIFY(flagsOf(*c) & FlagStop);
}

void TestConverter::questions_data()
{
    // Three unreadable files come first, then a good one; a single answer is given to every
    // question.
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("questionsAsked");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<int>("flags");

    // Three unreadable files, then a good one.
    QTest::newRow("Yes: no more questions") << Answer::Yes << 1 << true << int(FlagSkipErrors);
    QTest::newRow("No: every file asks") << Answer::No << 3 << true << 0;
    QTest::newRow("Cancel: stops before the next file") << Answer::Cancel << 1 << false << int(FlagStop);
}

void TestConverter::questions()
{
    QFETCH(Answer, answer);
    QFETCH(bool, converted);
    // Never created, so it fails to open.
    const QString missing = dir->filePath("missing.DAT");
    const QString wrongFormat = badSignature(*dir, "v03.DAT");
    const QString tooSmall = dir->filePath("small.DAT");
    // Opening a temporary QFile for writing creates a zero-length file, which is reported as too
    // small.
    QVERIFY(QFile(tooSmall).open(QIODevice::WriteOnly));
    const QString good = recording(*dir, "good.DAT", T0);
    // The order of the inputs sets the order of the questions checked below.
    std::unique_ptr<ConverterProbe> c(makeConverter(FileTypeGpx, output, {missing, wrongFormat, tooSmall, good}));
    DialogStandIn dialog(*c, answer);
    runLikeDialog(*c, dialog);

    QTEST(int(dialog.questions.size()), "questionsAsked");
    QCOMPARE(dialog.questions.first(), "Unable to open the file:\r\n\r\n" + missing + "\r\n\r\n" + SkipQuestion);
    if (dialog.questions.size() == 3) {
        QCOMPARE(dialog.questions[1],
                 "Unsupported file format or file is corrupted:\r\n\r\n" + wrongFormat + "\r\n\r\n" + SkipQuestion);
        QCOMPARE(dialog.questions[2], "File is too small:\r\n\r\n" + tooSmall + "\r\n\r\n" + SkipQuestion);
    }
    QVERIFY(dialog.errors.isEmpty());
    QTEST(flagsOf(*c), "flags");
    // Skipped files advance the bar like read ones; a stop leaves it where it is.
    QCOMPARE(dialog.progress.first(), 1);
    QCOMPARE(dialog.progress[1], 25);
    QCOMPARE(dialog.progress.last(), converted ? 100 : 25);
    // The good file after the skipped ones is converted as if it were alone:
    // a point for each of its positions but the last, whose window the end
    // of the recording leaves unfinished.
    QCOMPARE(QFile::exists(output), converted);
    // recording() writes 18 positions, so 17 points.
    QCOMPARE(c->resultText.startsWith("17 points are saved to vessel's track, data of 0 vessels with AIS was added."),
             converted);
    QCOMPARE(c->resultText.isEmpty(), !converted);
}

void TestConverter::skipErrorsAlreadySet()
{
    // Neither a.DAT nor b.DAT exists.
    std::unique_ptr<ConverterProbe> c(
        makeConverter(FileTypeCsv, output, {dir->filePath("a.DAT"), dir->filePath("b.DAT")}));
    {
        // controlFlags is shared with the running converter and is changed only under flagsMutex,
        // just as a Yes answer would set it.
        QMutexLocker lock(&c->flagsMutex);
        c->controlFlags |= FlagSkipErrors;
    }
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QVERIFY(dialog.questions.isEmpty());
    // With errors skipped, the two missing files are passed over in silence and still move the
    // bar: 1, then 50 and 100 for two files.
    QCOMPARE(dialog.progress, (QList<int>{1, 50, 100}));
    QCOMPARE(dialog.errors, QStringList{trackNoData(output)});
}

void TestConverter::readError_data()
{
    // A file with a bad sector, then a good one; an earlier output at the
    // output path. The question names the file with the reader's text.
    QTest::addColumn<int>("type");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("skipping");  // errors already skipped in this run
    QTest::addColumn<QString>("repair"); // "", "/repair" or "/fixdate"
    QTest::addColumn<int>("at");         // where the bad sector lies
    QTest::addColumn<int>("goodReads");  // the reads of it that still pass
    // Every row puts the bad sector at the same place in the large recording, except "at the
    // header", which puts it at offset 0.
    QTest::newRow("GPX, Yes") << int(FileTypeGpx) << Answer::Yes << false << "" << 800000 << 0;
    QTest::newRow("GPX, No") << int(FileTypeGpx) << Answer::No << false << "" << 800000 << 0;
    QTest::newRow("GPX, Cancel") << int(FileTypeGpx) << Answer::Cancel << false << "" << 800000 << 0;
    QTest::newRow("GPX, errors skipped") << int(FileTypeGpx) << Answer::No << true << "" << 800000 << 0;
    QTest::newRow("GPX, at the header") << int(FileTypeGpx) << Answer::No << false << "" << 0 << 0;
    QTest::newRow("CSV, No") << int(FileTypeCsv) << Answer::No << false << "" << 800000 << 0;
    QTest::newRow("OpenSkipper, No") << int(FileTypeOpenSkipper) << Answer::No << false << "" << 800000 << 0;
    QTest::newRow("LOG, No") << int(FileTypeCanBoat) << Answer::No << false << "" << 800000 << 0;
    QTest::newRow("LOG, Cancel") << int(FileTypeCanBoat) << Answer::Cancel << false << "" << 800000 << 0;
    QTest::newRow("CAN log, No") << int(FileTypeCanLog) << Answer::No << false << "" << 800000 << 0;
    QTest::newRow("devices, No") << int(FileTypeDevices) << Answer::No << false << "" << 800000 << 0;
    // Damaged by the failure, the file is not copied as if it were whole.
    QTest::newRow("LOG, /repair") << int(FileTypeCanBoat) << Answer::No << false << "/repair" << 800000 << 0;
    // The recovery scan that "/fixdate" runs first meets it too.
    QTest::newRow("LOG, /fixdate") << int(FileTypeCanBoat) << Answer::No << false << "/fixdate" << 800000 << 0;
    // A weak sector that passes the conversion's read and the recovery scan,
    // and fails only when the copy is read: the copy goes all the same.
    QTest::newRow("LOG, /fixdate, failing in the copy")
        << int(FileTypeCanBoat) << Answer::No << false << "/fixdate" << 800000 << 2;
}

void TestConverter::readError()
{
    QFETCH(int, type);
    QFETCH(Answer, answer);
    QFETCH(bool, skipping);
    QFETCH(QString, repair);
    QFETCH(int, at);
    QFETCH(int, goodReads);
    // Empty in the parent process. There the test only prepares the file and reruns this same row
    // in a child, and the child's result decides the verdict.
    const QString unreadable = readfault::childFile();
    if (unreadable.isEmpty()) {
        const QString card = dir->filePath("card.DAT");
        QVERIFY(writeFile(card, readfault::largeRecording(T0).bytes()));
        readfault::BadSector bad;
        bad.at = at;
        bad.goodReads = goodReads;
        QVERIFY(readfault::runTestInChild(card, bad));
        return;
    }
    // In the child, where the reads of that file fail.
    const QByteArray before("the output of an earlier run");
    // An earlier output at the path: a cancelled run must leave it byte for byte, a completed run
    // must replace it.
    QVERIFY(writeFile(output, before));
    const QString good = recording(*dir, "good.DAT", T0 + 3600000);
    // doRepair and doForce are globals that the converter reads. They are reset straight after the
    // run so later rows and tests do not inherit them.
    doRepair = !repair.isEmpty();
    doForce = repair == "/fixdate";
    // The good file starts an hour after T0, and typeArg 1 is passed for every type.
    std::unique_ptr<ConverterProbe> c(makeConverter(type, output, {unreadable, good}, 1));
    if (skipping) {
        QMutexLocker lock(&c->flagsMutex);
        c->controlFlags |= FlagSkipErrors;
    }
    DialogStandIn dialog(*c, answer);
    runLikeDialog(*c, dialog);
    doRepair = doForce = false;

    QCOMPARE(dialog.questions,
             skipping ? QStringList() : QStringList{"File read error:\r\n\r\n" + unreadable + "\r\n\r\n" + SkipQuestion});
    QVERIFY2(dialog.errors.isEmpty(), qPrintable(dialog.errors.join('\n')));
    // Whatever the answer, no repaired copy of the unreadable file is left behind.
    QVERIFY(!QFileInfo::exists(Converter::repairedCopyPath(unreadable)));
    if (answer == Answer::Cancel) {
        QVERIFY(c->resultText.isEmpty());
        QCOMPARE(readFile(output), before);
        return;
    }
    // The run goes on with the next file, and completes.
    QVERIFY(!c->resultText.isEmpty());
    QVERIFY(readFile(output) != before);
    // FlagSkipErrors ends up set if it was set before the run or if the answer was Yes, and stays
    // clear otherwise.
    QCOMPARE(flagsOf(*c) & FlagSkipErrors, skipping || answer == Answer::Yes ? int(FlagSkipErrors) : 0);
    // Of the two, only the good one is copied, with "/fixdate".
    if (!repair.isEmpty())
        QVERIFY(c->resultText.endsWith(repair == "/fixdate" ? " 1 file(s) are repaired." : " 0 file(s) are repaired."));
}

void TestConverter::rangeNearAReadError()
{
    // A range in the last two minutes of a 20-minute recording: the range
    // check walks its messages to the last, and meets a bad sector there.
    // What lies before the failure is still read after the check's jump
    // back: the messages from the range's start up to the failure.
    const QDateTime from = utc(T0 + 18 * 60000 + 10000);
    const QDateTime to = utc(T0 + 86400000);
    // Converts one file with the range to a CAN boat log, answers No to any question, requires no
    // errors, and returns the questions asked.
    const auto convert = [&](const QString &in, const QString &out, QStringList &questions) {
        std::unique_ptr<ConverterProbe> c(makeConverter(FileTypeCanBoat, out, {in}, 0, from, to));
        DialogStandIn dialog(*c, Answer::No);
        runLikeDialog(*c, dialog);
        QCOMPARE(dialog.errors, QStringList());
        questions = dialog.questions;
    };
    const QString unreadable = readfault::childFile();
    if (unreadable.isEmpty()) {
        const QString card = dir->filePath("card.DAT");
        QVERIFY(writeFile(card, readfault::largeRecording(T0).bytes()));
        // What the range holds when every read passes, for the child.
        QStringList questions;
        // The reference, whole.log, is written beside card.DAT, where the child finds it through
        // the directory of childFile().
        convert(card, dir->filePath("whole.log"), questions);
        QCOMPARE(questions, QStringList());
        // Some 30 s before the recording's end.
        readfault::BadSector bad;
        bad.at = 1650000;
        QVERIFY(readfault::runTestInChild(card, bad));
        return;
    }
    QStringList questions;
    convert(unreadable, output, questions);
    // In the child the read failure is asked about once, and the run then keeps what it read.
    QCOMPARE(questions, QStringList{"File read error:\r\n\r\n" + unreadable + "\r\n\r\n" + SkipQuestion});
    const QList<QByteArray> cut = readFile(output).split('\n');
    const QList<QByteArray> all = readFile(QFileInfo(unreadable).dir().filePath("whole.log")).split('\n');
    // The cut output must be substantial (over 1000 lines) but shorter than the reference.
    QVERIFY2(cut.size() > 1000 && cut.size() < all.size(), qPrintable(QString("%1 of %2").arg(cut.size()).arg(all.size())));
    // Every element of the cut output but its last, which the comparison leaves out, must equal
    // the reference line for line.
    QCOMPARE(cut.mid(0, cut.size() - 1), all.mid(0, cut.size() - 1));
}

void TestConverter::stopDuringFile()
{
    // The Cancel button while the first file is read: the file is left at
    // the next window, the loop stops before the next file, nothing more is
    // said and the output goes.
    const QString good = recording(*dir, "good.DAT", T0);
    // The second file is missing, so a question would show that the loop went on to it.
    std::unique_ptr<ConverterProbe> c(makeConverter(FileTypeGpx, output, {good, dir->filePath("missing.DAT")}));
    QList<int> progress;
    // stopAtProgress records each progress value and stops the converter at the first value above
    // 1.
    stopAtProgress(*c, [](int value) { return value > 1; }, progress);
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    // 1, the first value inside the file, then the file's end: the file was
    // left at the first poll after the stop.
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.first(), 1);
    QVERIFY(progress[1] > 1 && progress[1] < 50);
    QCOMPARE(progress.last(), 50);
    QVERIFY(dialog.questions.isEmpty());
    QVERIFY(dialog.errors.isEmpty());
    // A stopped run deletes its output without saying anything.
    QVERIFY(!QFile::exists(output));
    QVERIFY(c->resultText.isEmpty());
}

void TestConverter::skippedWithoutWord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");

    // The recordings either have no start time at all, or lie wholly outside the range.
    QTest::newRow("no start time") << "timeless" << QDateTime() << QDateTime();
    // The recordings cover T0 to T0 + 3 min, so a range ending an hour before T0, or starting two
    // hours after it, holds none of their data.
    QTest::newRow("range before the recording") << "good" << utc(T0 - 7200000) << utc(T0 - 3600000);
    QTest::newRow("range after the recording") << "good" << utc(T0 + 7200000) << utc(T0 + 9000000);
}

void TestConverter::skippedWithoutWord()
{
    QFETCH(QString, kind);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QStringList inputs;
    for (const QString name : {"a.DAT", "b.DAT"})
        inputs << (kind == "good" ? recording(*dir, name, T0) : timelessRecording(*dir, name));
    std::unique_ptr<ConverterProbe> c(makeConverter(FileTypeCsv, output, inputs, 0, from, to));
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QVERIFY(dialog.questions.isEmpty());
    // Such files are skipped without a question, still move the bar to 50 and 100, and the run
    // ends with the no-data error.
    QCOMPARE(dialog.errors, QStringList{trackNoData(output)});
    QCOMPARE(dialog.progress, (QList<int>{1, 50, 100}));
    QVERIFY(!QFile::exists(output));
}

void TestConverter::rangeInsidePartialMinute_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QString>("result");

    const auto at = [](int h, int m, int s) { return QDateTime(QDate(2021, 7, 1), QTime(h, m, s), Qt::UTC); };
    // The results are regular expressions anchored at the start of resultText; devices expect 1
    // message where the other types expect 11.
    const QString points = "^11 points are saved";
    const QString rows = "^11 data rows are saved";
    const QString messages = "^11 messages are saved";
    const QString device = "^1 messages are saved";
    const struct {
        int type;
        const char *name;
        QString result;
    } types[] = {{FileTypeGpx, "GPX", points},           {FileTypeCsv, "CSV", rows},
                 {FileTypeOpenSkipper, "XML", messages}, {FileTypeCanBoat, "LOG", messages},
                 {FileTypeCanLog, "CAN log", messages},  {FileTypeDevices, "devices", device}};
    // Each type gets two rows, each with a 10-second range inside a recording that is not a whole
    // number of minutes long.
    for (const auto &t : types) {
        // Three whole minutes and ten seconds: the range lies after the last of them.
        QTest::addRow("last partial minute, %s", t.name)
            << t.type << at(12, 26, 40) << at(12, 29, 50) << at(12, 29, 10) << at(12, 29, 20) << t.result;
        // One whole minute and 55 seconds: the range lies before the whole minute that ends it.
        QTest::addRow("first partial minute, %s", t.name)
            << t.type << at(12, 27, 15) << at(12, 29, 10) << at(12, 27, 20) << at(12, 27, 30) << t.result;
    }
}

void TestConverter::rangeInsidePartialMinute()
{
    QFETCH(int, type);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QString, result);
    // One position a second; the time comes from a system time at the start.
    DatBuilder b;
    b.start(start);
    // The single system time sits at the start; the positions that follow get their times from it.
    b.message(126992, DatBuilder::systemTime126992(b.clockMs()));
    // One position per second with both ends included; for the first row, 12:26:40 to 12:29:50
    // gives 191 positions, and the inclusive range 12:29:10 to 12:29:20 holds 11 of them.
    for (qint64 t = start.toMSecsSinceEpoch(); t <= end.toMSecsSinceEpoch(); t += 1000)
        b.advance(t - b.clockMs()).message(129025, DatBuilder::position129025(50.1, -1.5));
    b.finish();
    const QString input = b.save(*dir, "partial.DAT");
    std::unique_ptr<ConverterProbe> c(makeConverter(type, output, {input}, 0, from, to));
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    // Neither an error nor a question may come up; the result text alone shows what the range
    // kept.
    QCOMPARE(dialog.errors + dialog.questions, QStringList());
    QVERIFY2(c->resultText.contains(QRegularExpression(result)), qPrintable(c->resultText));
}

void TestConverter::writerFailure_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("usableFile");
    QTest::newRow("GPX") << 0 << true;
    QTest::newRow("CSV") << 1 << true;
    // With the range moved two hours past T0, no file holds data in range, and the output must
    // still be refused at the start.
    QTest::newRow("GPX, every file out of range") << 0 << false;
}

void TestConverter::writerFailure()
{
    // An output that cannot be created is refused at the start, as a plain
    // open of its path would be, before anything is read: with or without a
    // usable file, no progress, no "no data" message, no result.
    QFETCH(int, type);
    QFETCH(bool, usableFile);
    // The parent folder does not exist, so the file cannot be created.
    const QString unwritable = dir->filePath("no such folder/out.gpx");
    // Two recordings, 10 minutes apart, each 3 minutes long.
    const QStringList inputs{recording(*dir, "a.DAT", T0), recording(*dir, "b.DAT", T0 + 600000)};
    const QDateTime from = utc(usableFile ? T0 : T0 + 7200000);
    std::unique_ptr<ConverterProbe> c(makeConverter(type, unwritable, inputs, 0, from, from.addSecs(3600)));
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    QCOMPARE(dialog.errors, QStringList{"Unable to open output file:\r\n" + unwritable});
    QVERIFY(dialog.progress.isEmpty());
    QVERIFY(c->resultText.isEmpty());
}

void TestConverter::outputIsAnInput_data()
{
    QTest::addColumn<QString>("how");
    // Four ways to name input.DAT as the output: its own path, a path through sub/.., a symbolic
    // link, and a hard link.
    QTest::newRow("same path") << "same";
    QTest::newRow("through a detour") << "detour";
    QTest::newRow("through a link") << "link";
    QTest::newRow("another name of the file") << "hard link";
}

void TestConverter::outputIsAnInput()
{
    QFETCH(QString, how);
    const QString first = recording(*dir, "first.DAT", T0);
    const QString input = recording(*dir, "input.DAT", T0 + 600000);
    const QByteArray before = readFile(input);
    // sub is needed for the detour path to resolve and gives the links a place to live.
    QVERIFY(QDir(dir->path()).mkdir("sub"));
    QString out = input;
    if (how == "detour")
        out = dir->filePath("sub/../input.DAT");
    else if (how == "link")
        QVERIFY(QFile::link(input, out = dir->filePath("sub/out.gpx")));
    else if (how == "hard link")
        QVERIFY(hardLink(input, out = dir->filePath("sub/out.gpx")));
    // The same path is tried for all six types, and input.DAT must come through each attempt
    // unchanged.
    for (int type : {FileTypeGpx, FileTypeCsv, FileTypeOpenSkipper, FileTypeCanBoat, FileTypeCanLog, FileTypeDevices}) {
        std::unique_ptr<ConverterProbe> c(makeConverter(type, out, {first, input}));
        DialogStandIn dialog(*c, Answer::No);
        runLikeDialog(*c, dialog);
        // The refusal comes before any reading, so the first input is not read either and no
        // progress is sent.
        QCOMPARE(dialog.errors, QStringList{"Unable to open output file:\r\n" + out});
        QVERIFY(dialog.progress.isEmpty());
        QVERIFY(c->resultText.isEmpty());
        QCOMPARE(readFile(input), before);
    }
}

void TestConverter::previousOutputStays_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("ending");
    const struct {
        int type;
        const char *name;
    } types[] = {{FileTypeGpx, "GPX"},          {FileTypeCsv, "CSV"},        {FileTypeOpenSkipper, "OpenSkipper"},
                 {FileTypeCanBoat, "LOG"}, {FileTypeCanLog, "CAN log"}, {FileTypeDevices, "devices"}};
    for (const auto &t : types) {
        // Four endings for each of the six types: a finished run, no data in range, a write that
        // hits a size limit, and a stop.
        for (const char *ending : {"complete", "no data", "disk full", "stop"})
            QTest::addRow("%s, %s", t.name, ending) << t.type << QString(ending);
    }
}

void TestConverter::previousOutputStays()
{
    // A complete run replaces the file at the output path; however else it
    // ends, that file is the one from before. Nothing of the run is left
    // beside it.
    QFETCH(int, type);
    QFETCH(QString, ending);
    QVERIFY(QDir(dir->path()).mkdir("out"));
    const QString previous = dir->filePath("out/previous.out");
    const QByteArray before("the output of an earlier run");
    {
        QFile f(previous);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }
    // A 100-minute recording: 100 * 60 / 10 = 600 positions, so the output gets far longer than
    // the earlier file.
    const QString input = recording(*dir, "in.DAT", T0, 100);
    const bool noData = ending == "no data";
    // For "no data", the range is one to two hours before the recording, so nothing falls inside
    // it.
    std::unique_ptr<ConverterProbe> c(makeConverter(type, previous, {input}, 0, noData ? utc(T0 - 7200000) : QDateTime(),
                                                    noData ? utc(T0 - 3600000) : QDateTime()));
    QList<int> progress;
    if (ending == "stop")
        stopAtProgress(*c, [](int value) { return value > 1; }, progress);
    DialogStandIn dialog(*c, Answer::No);
    {
        // The size limit lasts only until this block ends, straight after the run, and is active
        // only for "disk full".
        std::optional<FileSizeLimit> full;
        if (ending == "disk full") {
            full.emplace(100);
            QVERIFY(full->active());
        }
        runLikeDialog(*c, dialog);
    }
    // Hidden and system entries are listed too, so any file the run left beside previous.out would
    // show here.
    const QStringList entries
        = QDir(dir->filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{"previous.out"});
    if (ending == "complete") {
        QVERIFY2(dialog.errors.isEmpty(), qPrintable(dialog.errors.join('\n')));
        // The result reports the size of the file now at the output path.
        QVERIFY(c->resultText.contains(QString(" %1 bytes").arg(QFileInfo(previous).size())));
        QVERIFY(readFile(previous) != before);
        return;
    }
    if (ending == "stop") {
        QVERIFY(dialog.errors.isEmpty());
    } else {
        QCOMPARE(dialog.errors.size(), 1);
        // Every ending but a stop gives one error: the no-data text, or the write error for a full
        // disk.
        const char *text = noData ? "No " : "Error writing to output file";
        QVERIFY2(dialog.errors.first().startsWith(text), qPrintable(dialog.errors.first()));
    }
    QVERIFY(c->resultText.isEmpty());
    QCOMPARE(readFile(previous), before);
}

void TestConverter::intervalRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("intervalSec");
    // Zero and negative intervals, down to the smallest int, are all refused.
    QTest::newRow("GPX, 0") << 0 << 0;
    QTest::newRow("GPX, negative") << 0 << -5;
    QTest::newRow("CSV, 0") << 1 << 0;
    QTest::newRow("CSV, most negative") << 1 << std::numeric_limits<int>::min();
}

void TestConverter::intervalRefused()
{
    QFETCH(int, type);
    QFETCH(int, intervalSec);
    const QString good = recording(*dir, "good.DAT", T0);
    std::unique_ptr<ConverterProbe> c(
        makeConverter(type, output, {good}, 0, QDateTime(), QDateTime(), OptUnitMask, intervalSec));
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    // The interval is refused before any file is read: one error, no progress and no output.
    QCOMPARE(dialog.errors,
             QStringList{"Time interval between points or records should be at least one second."});
    QVERIFY(dialog.progress.isEmpty());
    QVERIFY(!QFile::exists(output));
    QVERIFY(c->resultText.isEmpty());
}

void TestConverter::unknownType_data()
{
    QTest::addColumn<int>("type");
    // Both values lie outside the type numbers used in this file.
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
}

void TestConverter::unknownType()
{
    QFETCH(int, type);
    const QString good = recording(*dir, "good.DAT", T0);
    std::unique_ptr<ConverterProbe> c(makeConverter(type, output, {good}));
    DialogStandIn dialog(*c, Answer::No);
    runLikeDialog(*c, dialog);
    // With an unknown type, the run sends only the first progress value and then ends without an
    // error, a question, an output or a result.
    QCOMPARE(dialog.progress, QList<int>{1});
    QVERIFY(dialog.errors.isEmpty());
    QVERIFY(dialog.questions.isEmpty());
    QVERIFY(!QFile::exists(output));
    QVERIFY(c->resultText.isEmpty());
}

// Runs the tests without a GUI application; the moc include below is needed because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(TestConverter)
#include "tst_converter.moc"
