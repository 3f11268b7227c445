// The whole program as a sailor uses it, on the real X11 platform plugin:
// the wizard driven through its widgets by clicks and typing, from the
// intro page over both real recordings to the final page, once for each
// output type, with the real worker thread behind the progress dialog.
// Each output is then read by the program made to read it: xmllint and
// gpsbabel for the GPX, python's csv for the tables, canboat's analyzer
// and the capture the recordings came from for the raw data, unzip, odfpy
// and LibreOffice for the log book.

#include "externalcheck.h"
#include "filedialoganswer.h"
#include "modalanswer.h"
#include "odtcheck.h"
#include "progressdialog.h"
#include "rawcheck.h"
#include "shareddata.h"
#include "tools.h"
#include "urlrecorder.h"
#include "wizardfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <map>

namespace {
// The recordings in the order the file page lists them: by the time of
// their last record.
const char *const Recordings[] = {"dirona", "susteranna"};
constexpr int RunTimeoutMs = 120000;

// The wizard's choices for one output type.
struct Row {
    int type;
    const char *extension;
    const char *summaryName;  // as the summary page names the type
};

QString templateFolder()
{
    return QFileInfo(QStringLiteral(PLIX_DEFAULT_TEMPLATE)).absolutePath();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first number of the result message that counts what was saved.
qint64 savedCount(const QString &result)
{
    static const QRegularExpression first("^(\\d+) ");
    const QRegularExpressionMatch m = first.match(result);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

qint64 reportedSize(const QString &result)
{
    static const QRegularExpression size("Output file size is (\\d+) bytes\\.");
    const QRegularExpressionMatch m = size.match(result);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// A click where a person clicks: on the indicator of a check or radio
// button (a wide one is blind beyond its text), else in the middle.
void click(QAbstractButton *button)
{
    QVERIFY(button->isVisible() && button->isEnabled());
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

void check(QAbstractButton *button)
{
    if (!button->isChecked())
        click(button);
    QVERIFY(button->isChecked());
}

// A time on a date-time field's display.
const char DateTimeShown[] = "yyyy.MM.dd HH:mm:ss";
// How far inside the offered range the typed one starts and ends.
constexpr qint64 RangeInsetSeconds = 30;

// A capture time ("...T...Z" or "...-...", with or without milliseconds)
// in UTC.
QDateTime captureTime(const QByteArray &line)
{
    QString stamp = QString::fromLatin1(line.left(line.indexOf(',')));
    if (stamp.endsWith(QLatin1Char('Z')))
        stamp.chop(1);
    if (stamp.size() > 10 && stamp[10] == QLatin1Char('-'))
        stamp[10] = QLatin1Char('T');
    QDateTime t = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Replaces the text of a field as typed.
void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// A date-time field typed into as a person does: a double click on the
// year selects it, then the digits of the date and time fill one part
// after another (a full part moves on to the next).
void typeDateTime(QDateTimeEdit *field, const QDateTime &value)
{
    QVERIFY(field->isVisible() && field->isEnabled());
    auto *text = field->findChild<QLineEdit *>();
    QVERIFY(text);
    const QPoint year(8, text->height() / 2);
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, year);
    QTest::mouseDClick(text, Qt::LeftButton, Qt::NoModifier, year);
    QCOMPARE(field->currentSection(), QDateTimeEdit::YearSection);
    QTest::keyClicks(field, value.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")));
    QCOMPARE(field->text(), value.toUTC().toString(QLatin1String(DateTimeShown)));
    QCOMPARE(field->dateTime(), value);
}

// A combo box's entry chosen with the keyboard.
void chooseEntry(QComboBox *combo, int index)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), index);
}

// Watches the modal progress dialog while a run blocks the test in it: it
// catches the dialog as it is shown, since a fast run may open and close it
// between two looks, and then follows every value of its bar.
class ProgressWatch : public QObject
{
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<ProgressDialog *>(watched)) {
                shown = true;
                modal = dialog->windowModality() == Qt::WindowModal;
                if (auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"))) {
                    highest = qMax(highest, bar->value());
                    connect(bar, &QProgressBar::valueChanged, this,
                            [this](int value) { highest = qMax(highest, value); });
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

    bool shown = false;
    bool modal = false;
    int highest = 0;
};
} // namespace

Q_DECLARE_METATYPE(Row)

class TstWizardEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyType_data();
    void everyType();

private:
    void drive(Wizard &w, const Row &row, const QString &output);
    bool inRange(const QDateTime &t) const { return t.isValid() && rangeStart <= t && t <= rangeEnd; }
    // A track point counts by its whole second (one at 30.2 s is inside a
    // range that ends at 30 s).
    bool secondInRange(QDateTime t) const
    {
        t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        return inRange(t);
    }
    void checkGpx(const QString &output, const QString &result);
    void checkCsv(const QString &output, const QString &result);
    void checkBook(const QString &output, const QString &result);
    void checkOpenSkipper(const QString &output);
    void checkLog(const QString &output);
    void checkCanLog(const QString &output);
    void checkDevices(const QString &output);

    QTemporaryDir dir;
    QString dataFolder;
    QString capture;  // both captures, in the order of the recordings
    qint64 captureLines = 0;
    // The first and last time of each recording (the capture's times as
    // the recorder stamped them: never earlier than the one before).
    QDateTime recordingFirst[2];
    QDateTime recordingLast[2];
    // The range typed on the output page.
    QDateTime rangeStart;
    QDateTime rangeEnd;
    std::map<int, QString> outputs;  // by type, for the checks that compare two outputs
};

void TstWizardEndToEnd::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    useTestSettingsScope();
    QVERIFY(dir.isValid());
    QByteArray captures;
    int recording = 0;
    for (const char *name : Recordings) {
        PLIX_REQUIRE_SHARED(dat, QStringLiteral("data/%1.DAT").arg(QLatin1String(name)));
        PLIX_REQUIRE_SHARED(raw, QStringLiteral("data/captures/%1-actisense-serial.raw").arg(QLatin1String(name)));
        dataFolder = QFileInfo(dat).absolutePath();
        const QByteArray lines = readAll(raw);
        for (const QByteArray &line : lines.split('\n')) {
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            const QDateTime t = captureTime(line);
            QVERIFY2(t.isValid(), line.constData());
            if (!recordingFirst[recording].isValid())
                recordingFirst[recording] = t;
            if (!recordingLast[recording].isValid() || t > recordingLast[recording])
                recordingLast[recording] = t;
            ++captureLines;
        }
        captures += lines;
        if (!captures.endsWith('\n'))
            captures += '\n';
        ++recording;
    }
    QVERIFY(recordingLast[0] < recordingFirst[1]);
    capture = dir.filePath("captures.raw");
    QFile f(capture);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(captures) == captures.size() && f.flush());
    QVERIFY(QFileInfo::exists(QStringLiteral(PLIX_DEFAULT_TEMPLATE)));
}

void TstWizardEndToEnd::everyType_data()
{
    QTest::addColumn<Row>("row");
    QTest::newRow("GPX") << Row{0, "gpx", "GPX (GPS exchange format), tracks"};
    QTest::newRow("CSV") << Row{1, "csv", "CSV (comma separated values), spreadsheet"};
    QTest::newRow("log book") << Row{2, "odt", "ODT (open document text), log book"};
    QTest::newRow("OpenSkipper") << Row{3, "xml", "OpenSkipper XML file"};
    QTest::newRow("LOG") << Row{4, "log", "CanBoat / Signal K LOG file"};
    QTest::newRow("CAN log") << Row{5, "can", "CAN Log (PLIX v5)"};
    QTest::newRow("devices") << Row{6, "csv", "NMEA 2000 Devices List"};
}

void TstWizardEndToEnd::everyType()
{
    QFETCH(Row, row);
    QElapsedTimer clock;
    clock.start();
    const QString output = dir.filePath(QStringLiteral("type%1.%2").arg(row.type).arg(QLatin1String(row.extension)));

    // A first start: no settings; the log book template is the one beside
    // the program.
    storeSettings({});
    Wizard w(templateFolder());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A box the run did not expect is cancelled and reported below.
    ModalAnswer boxes;
    boxes.answer(QMessageBox::Cancel);
    drive(w, row, output);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(int(boxes.seen().size()), 0);

    // The final page: the result, and the output handed to the desktop.
    QCOMPARE(w.currentId(), int(Wizard::IdFinal));
    const QString result = w.resultText;
    QVERIFY2(savedCount(result) > 0, qPrintable(result));
    QCOMPARE(reportedSize(result), QFileInfo(output).size());
    QCOMPARE(w.page(Wizard::IdFinal)->findChild<QLabel *>(QStringLiteral("label"))->text(),
             "The job is succesfully finished. " + result);
    {
        UrlRecorder urls;
        click(w.page(Wizard::IdFinal)->findChild<QPushButton *>(QStringLiteral("openOutput")));
        QCOMPARE(urls.urls, QList<QUrl>{QUrl::fromLocalFile(output)});
    }
    click(w.button(QWizard::FinishButton));
    QTRY_VERIFY(!w.isVisible());
    qInfo("%s: %s (%lld ms through the wizard)", QTest::currentDataTag(), qPrintable(result),
          qint64(clock.elapsed()));
    outputs[row.type] = output;

    switch (row.type) {
    case 0:
        checkGpx(output, result);
        break;
    case 1:
        checkCsv(output, result);
        break;
    case 2:
        checkBook(output, result);
        break;
    case 3:
        checkOpenSkipper(output);
        break;
    case 4:
        checkLog(output);
        break;
    case 5:
        checkCanLog(output);
        break;
    default:
        checkDevices(output);
        break;
    }
    qInfo("%s: checked after %lld ms", QTest::currentDataTag(), qint64(clock.elapsed()));
}

void TstWizardEndToEnd::drive(Wizard &w, const Row &row, const QString &output)
{
    QAbstractButton *next = w.button(QWizard::NextButton);

    // Intro.
    QCOMPARE(w.currentId(), int(Wizard::IdIntro));
    click(next);

    // Files: both recordings in one add action.
    QCOMPARE(w.currentId(), int(Wizard::IdFiles));
    QWizardPage *files = w.currentPage();
    QVERIFY(!next->isEnabled());
    {
        TypingFileDialog dialog(dataFolder, QStringLiteral("\"susteranna.DAT\" \"dirona.DAT\""));
        click(widget<QPushButton>(files, "pushButton_add"));
        QVERIFY(dialog.shown);
        QVERIFY(dialog.acceptEnabled);
    }
    auto *table = widget<QTableWidget>(files, "tableWidget");
    QCOMPARE(table->rowCount(), 2);
    QStringList listed;
    for (const char *name : Recordings)
        listed << QDir(dataFolder).filePath(QLatin1String(name) + QStringLiteral(".DAT"));
    QCOMPARE(w.files, listed);
    QVERIFY(w.filesStart.isValid() && w.filesEnd.isValid());
    click(next);

    // Type.
    QCOMPARE(w.currentId(), int(Wizard::IdType));
    chooseEntry(widget<QComboBox>(w.currentPage(), "comboBox"), row.type);
    click(next);

    // Output: the name through the save dialog, the interval, the range of
    // the recordings, knots and metres.
    QCOMPARE(w.currentId(), int(Wizard::IdOutput));
    QWizardPage *page = w.currentPage();
    {
        HookedFileDialog dialog(output);
        click(widget<QPushButton>(page, "browseButton"));
        QCOMPARE(dialog.calls, 1);
        QCOMPARE(dialog.request.defaultSuffix, QLatin1String(row.extension));
    }
    QCOMPARE(widget<QLineEdit>(page, "fnameEdit")->text(), output);
    auto *interval = widget<QSpinBox>(page, "spinBox");
    QCOMPARE(interval->isEnabled(), row.type <= 2);
    if (row.type == 2) {
        typeInto(interval, QStringLiteral("1"));
        chooseEntry(widget<QComboBox>(page, "timeBox"), 1);  // minutes
        QCOMPARE(w.timeInterval, qint64(60));
    } else if (row.type < 2) {
        typeInto(interval, QStringLiteral("10"));
        QCOMPARE(w.timeInterval, qint64(10));
    }
    check(widget<QRadioButton>(page, "radioInt"));
    // The fields offer the recordings' first and last minute; a narrower
    // range is typed, inside the first recording to inside the last.
    auto *startField = widget<QDateTimeEdit>(page, "dateStart");
    auto *endField = widget<QDateTimeEdit>(page, "dateEnd");
    QCOMPARE(startField->dateTime(), w.filesStart);
    QCOMPARE(endField->dateTime(), w.filesEnd);
    QVERIFY(startField->isEnabled());
    rangeStart = w.filesStart.addSecs(RangeInsetSeconds);
    rangeEnd = w.filesEnd.addSecs(-RangeInsetSeconds);
    QVERIFY2(recordingFirst[0] < rangeStart && rangeStart < recordingLast[0],
             qPrintable(rangeStart.toString(Qt::ISODate)));
    QVERIFY2(recordingFirst[1] < rangeEnd && rangeEnd < recordingLast[1], qPrintable(rangeEnd.toString(Qt::ISODate)));
    typeDateTime(startField, rangeStart);
    typeDateTime(endField, rangeEnd);
    if (QTest::currentTestFailed())
        return;
    check(widget<QRadioButton>(page, "radioKnots"));
    check(widget<QRadioButton>(page, "radioMeters"));
    QVERIFY(next->isEnabled());
    click(next);
    QCOMPARE(w.rangeStart, rangeStart);
    QCOMPARE(w.rangeEnd, rangeEnd);

    // The type's own page.
    switch (row.type) {
    case 0:
        QCOMPARE(w.currentId(), int(Wizard::IdGpx));
        chooseEntry(widget<QComboBox>(w.currentPage(), "schema_comboBox"), 2);  // Garmin V3
        for (const char *box : {"wpt_checkBox", "checkBox_depth", "checkBox_wind", "speed_checkBox",
                                "water_checkBox", "aisfleet_checkBox"})
            check(widget<QCheckBox>(w.currentPage(), box));
        click(next);
        break;
    case 1:
    case 6:
        QCOMPARE(w.currentId(), int(Wizard::IdCsv));
        check(widget<QRadioButton>(w.currentPage(), "radioButton_2"));  // dot
        check(widget<QRadioButton>(w.currentPage(), "radioButton_5"));  // comma
        if (row.type == 1) {
            for (const char *box : {"checkBox_depth", "checkBox_wind", "speed_checkBox", "rpm_checkBox"})
                check(widget<QCheckBox>(w.currentPage(), box));
        }
        click(next);
        break;
    case 2: {
        QCOMPARE(w.currentId(), int(Wizard::IdBook));
        page = w.currentPage();
        QCOMPARE(widget<QLineEdit>(page, "fileEdit")->text(), QStringLiteral(PLIX_DEFAULT_TEMPLATE));
        QVERIFY2(next->isEnabled(), qPrintable(widget<QTextEdit>(page, "textEdit")->toPlainText()));
        typeInto(widget<QSpinBox>(page, "timezone"), QStringLiteral("2"));
        click(next);
        QCOMPARE(w.timezoneMin, 120);
        break;
    }
    default:
        break;
    }

    // Summary, then the run behind the progress dialog.
    QCOMPARE(w.currentId(), int(Wizard::IdCheck));
    const QString summary = widget<QTextEdit>(w.currentPage(), "textEdit")->toPlainText();
    QVERIFY2(summary.startsWith(QStringLiteral("Output file format: ") + QLatin1String(row.summaryName)),
             qPrintable(summary));
    for (const QString &line : {QStringLiteral("Output file: ") + output, QStringLiteral("Number of input files: 2"),
                                QStringLiteral("Process data in range from ")})
        QVERIFY2(summary.contains(line), qPrintable(summary));
    QCOMPARE(summary.contains(QStringLiteral("knots (speed), meters (depth)")), row.type <= 2);

    ProgressWatch progress;
    click(next);  // returns once the run has ended
    QTRY_VERIFY_WITH_TIMEOUT(w.currentId() == int(Wizard::IdFinal) || !w.findChild<ProgressDialog *>(),
                             RunTimeoutMs);
    QVERIFY(progress.shown);
    QVERIFY(progress.modal);
    QVERIFY(progress.highest >= 1);
}

void TstWizardEndToEnd::checkGpx(const QString &output, const QString &result)
{
    const QByteArray gpx = readAll(output);
    const int points = gpx.count("<trkpt ");
    QVERIFY(points > 0);
    // The waypoints asked for, and the own track beside the AIS targets'.
    QVERIFY(gpx.contains("<wpt "));
    QVERIFY(gpx.contains("<name>My Vessel Track</name>"));
    QVERIFY2(result.contains(QRegularExpression(" vessels with AIS was added\\.")), qPrintable(result));
    PLIX_VERIFY_GPX_VALID(QStringList{output});

    // gpsbabel reads every track point, from both recording days.
    PLIX_REQUIRE_TOOL(gpsbabel, "gpsbabel");
    const ToolRun read = runTool(gpsbabel, {"-t", "-i", "gpx", "-f", output, "-o", "unicsv", "-F", "-"});
    QVERIFY2(read.ok(), read.err.constData());
    const QList<QByteArray> lines = read.out.trimmed().split('\n');
    QCOMPARE(lines.size() - 1, points);
    QVERIFY(read.out.contains("2016/02/28"));
    QVERIFY(read.out.contains("2016/04/09"));
    // Every track point, the vessel's and the AIS targets', inside the range.
    // (A name cell may hold commas in quotes: the date and time are found
    // by their form.)
    QVERIFY2(lines.first().trimmed().endsWith(",Date,Time"), lines.first().constData());
    static const QRegularExpression dateTime(",(\\d{4}/\\d\\d/\\d\\d,\\d\\d:\\d\\d:\\d\\d(\\.\\d{1,3})?)$");
    for (int i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = dateTime.match(QString::fromUtf8(lines[i].trimmed()));
        QVERIFY2(m.hasMatch(), lines[i].constData());
        QDateTime t = QDateTime::fromString(m.captured(1), m.capturedLength(2) ? QStringLiteral("yyyy/MM/dd,HH:mm:ss.zzz")
                                                                                : QStringLiteral("yyyy/MM/dd,HH:mm:ss"));
        t.setTimeSpec(Qt::UTC);
        QVERIFY2(secondInRange(t), lines[i].constData());
    }
    // And every point's time in the file, the waypoints' too.
    static const QRegularExpression pointTime("<time>([^<]+)</time>");
    int times = 0;
    for (auto it = pointTime.globalMatch(QString::fromUtf8(gpx.mid(gpx.indexOf("</metadata>")))); it.hasNext(); ++times) {
        const QString stamp = it.next().captured(1);
        QVERIFY2(secondInRange(QDateTime::fromString(stamp, Qt::ISODateWithMs)), qPrintable(stamp));
    }
    QVERIFY(times >= points);
}

void TstWizardEndToEnd::checkCsv(const QString &output, const QString &result)
{
    QList<QStringList> rows;
    PLIX_READ_CSV(output, ',', rows);
    QCOMPARE(rows.size(), savedCount(result) + 1);
    const QStringList header = rows.takeFirst();
    QCOMPARE(header.mid(0, 3), (QStringList{"Time", "Latitude", "Longitude"}));
    QVERIFY(header.size() > 3);
    QStringList days;
    for (const QStringList &row : rows) {
        QCOMPARE(row.size(), header.size());
        // Whole seconds: the range starts and ends on one.
        QDateTime t = QDateTime::fromString(row[0], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        t.setTimeSpec(Qt::UTC);
        QVERIFY2(inRange(t), qPrintable(row.join(',')));
        bool lat = false;
        row[1].toDouble(&lat);
        QVERIFY2(lat, qPrintable(row.join(',')));
        days << row[0].left(10);
    }
    days.removeDuplicates();
    QCOMPARE(days.size(), 2);
}

void TstWizardEndToEnd::checkBook(const QString &output, const QString &result)
{
    QVERIFY2(result.contains(QStringLiteral(" template(s) are filled by ")), qPrintable(result));
    PLIX_REQUIRE_TOOL(unzip, "unzip");
    const ToolRun test = runTool(unzip, {"-t", output});
    QVERIFY2(test.ok(), test.out.constData());

    PLIX_REQUIRE_ODFPY();
    QStringList paragraphs;
    QString error;
    QVERIFY2(odfParagraphs(output, paragraphs, error), qPrintable(error));
    QVERIFY(paragraphs.contains(QStringLiteral("2016-02-28")));
    QVERIFY(paragraphs.contains(QStringLiteral("GMT+02")));
    QVERIFY(!paragraphs.contains(QStringLiteral("XDATE")));
    QVERIFY(!paragraphs.contains(QStringLiteral("H0")));

    PLIX_REQUIRE_OFFICE();
    QStringList pages;
    QVERIFY2(printedPages(output, dir.filePath("print"), pages, error), qPrintable(error));
    QVERIFY(!pages.isEmpty());
    const QString printed = pages.join('\f');
    QVERIFY2(printed.contains(QLatin1String("2016-02-28")), qPrintable(printed));
    QVERIFY(!printed.contains(QLatin1String("XDATE")));
    QVERIFY(!printed.contains(QLatin1String("XAUL")));
    // A filled row: its hour and minute, then the position in degrees and minutes.
    static const QRegularExpression filledRow("\\b(\\d\\d)\\s+(\\d\\d)\\s+\\d\\d\\s+\\d\\d\\s+\\d{3}\\s+\\d{3}\\s+\\d\\d\\s+\\d{3}\\b");
    QVERIFY2(printed.contains(filledRow), qPrintable(printed));
    // Each filled row's minute (local time, two hours east) overlaps the
    // range within one of the recordings.
    for (auto it = filledRow.globalMatch(printed); it.hasNext();) {
        const QRegularExpressionMatch row = it.next();
        const QTime local(row.captured(1).toInt(), row.captured(2).toInt());
        bool inside = false;
        for (int r = 0; r < 2; ++r) {
            const QDateTime minute = QDateTime(recordingFirst[r].date(), local, Qt::UTC).addSecs(-2 * 3600);
            inside = inside || (minute.addSecs(59) >= qMax(rangeStart, recordingFirst[r]) &&
                                minute <= qMin(rangeEnd, recordingLast[r]));
        }
        QVERIFY2(inside, qPrintable(row.captured(0)));
    }
}

void TstWizardEndToEnd::checkOpenSkipper(const QString &output)
{
    QVERIFY(readAll(output).count("<N2kMsg ") > 0);
    const QString wrapped = dir.filePath("openskipper-wrapped.xml");
    const QString error = wrapOpenSkipper(output, wrapped);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PLIX_REQUIRE_TOOL(xmllint, "xmllint");
    const ToolRun lint = runTool(xmllint, {"--noout", wrapped});
    QVERIFY2(lint.ok(), lint.err.left(2000).constData());
}

void TstWizardEndToEnd::checkLog(const QString &output)
{
    // The OpenSkipper file of the same run holds the same messages.
    if (outputs.count(3))
        QCOMPARE(readAll(outputs[3]).count("<N2kMsg "), readAll(output).count("\r\n"));
    PLIX_REQUIRE_TOOL(python, "python3");
    PLIX_REQUIRE_ANALYZER(node);
    // Each LOG line is a capture line of the same time inside the range;
    // the range leaves capture lines out at both ends.
    const ToolRun lines = runRawCheck(python, {"log", capture, output, node, canboatAnalyzer(),
                                                QString::number(rangeStart.toMSecsSinceEpoch()),
                                                QString::number(rangeEnd.toMSecsSinceEpoch())});
    QVERIFY2(lines.ok(), lines.err.left(4000).constData());
    qInfo("LOG: %s", lines.out.trimmed().constData());
    static const QRegularExpression counts("^(\\d+) lines matched, \\d+ decoded alike, \\d+ capture lines not recorded, "
                                           "(\\d+) before the range, (\\d+) after it, (\\d+) in the captures$");
    const QRegularExpressionMatch m = counts.match(QString::fromLatin1(lines.out.trimmed()));
    QVERIFY2(m.hasMatch(), lines.out.constData());
    const qint64 matched = m.captured(1).toLongLong();
    QCOMPARE(matched, qint64(readAll(output).count("\r\n")));
    QVERIFY(matched > 0);
    QCOMPARE(m.captured(4).toLongLong(), captureLines);
    QVERIFY(matched < captureLines);
    QVERIFY(m.captured(2).toLongLong() > 0);
    QVERIFY(m.captured(3).toLongLong() > 0);
}

void TstWizardEndToEnd::checkCanLog(const QString &output)
{
    QVERIFY2(outputs.count(4), "the LOG row runs first: the CAN log is compared with it");
    PLIX_REQUIRE_TOOL(python, "python3");
    const ToolRun can = runRawCheck(python, {"canlog", output, outputs[4], fastPacketPgns()});
    QVERIFY2(can.ok(), can.err.constData());
    qInfo("CAN log: %s", can.out.trimmed().constData());
}

void TstWizardEndToEnd::checkDevices(const QString &output)
{
    PLIX_REQUIRE_TOOL(python, "python3");
    PLIX_REQUIRE_ANALYZER(node);
    const ToolRun rows = runRawCheck(python, {"devices", output, capture, node, canboatAnalyzer()});
    QVERIFY2(rows.ok(), rows.err.left(4000).constData());
    qInfo("device list: %s", rows.out.trimmed().constData());
}

QTEST_MAIN(TstWizardEndToEnd)
#include "tst_wizard_endtoend.moc"
