/*
 * Tests the output page: how it restores the time interval and units from settings, composes the
 * unit bits, decides when it is complete, validates before leaving, picks the next page for each
 * file type, clears names with another type's extension, takes the date range from the input
 * files, and sets up the save dialog behind the browse button. Most tests set Wizard members such
 * as fileType, filesStart, filesEnd and filesChanged, then call initializePage, isComplete,
 * validatePage or nextId directly in the order the wizard would; nextThroughTheWizard drives the
 * wizard's own Next instead. nextId is the step that writes outputFile, timeInterval, optionBits,
 * the range and the preferences.
 */
#include "filedialoganswer.h"
#include "modalanswer.h"
#include "optionmask.h"
#include "pageoutput.h"
#include "wizardfixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// qobject_cast gives null if the page at IdOutput is not a PageOutput.
PageOutput *outputPage(Wizard &w)
{
    return qobject_cast<PageOutput *>(w.page(Wizard::IdOutput));
}

} // namespace

class TstPageOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useTestSettingsScope(); }

    void restoresInterval_data()
    {
        // Each row holds the value stored under TimeInterval, the expected spin value, the unit
        // index (0 seconds, 1 minutes, 2 hours) and the interval in seconds. The largest unit that
        // divides the value exactly is chosen: 7200 is 2 hours, while 5400 is not a whole number
        // of hours and becomes 90 minutes.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("7200 is 2 hours") << QVariant(7200) << 2 << 2 << qint64(7200);
        QTest::newRow("5400 is 90 minutes") << QVariant(5400) << 90 << 1 << qint64(5400);
        QTest::newRow("90 is 90 seconds") << QVariant(90) << 90 << 0 << qint64(90);
        QTest::newRow("3600 is 1 hour") << QVariant(3600) << 1 << 2 << qint64(3600);
        QTest::newRow("60 is 1 minute") << QVariant(60) << 1 << 1 << qint64(60);
        // Zero, a missing value, negative values and text all give 1 second.
        QTest::newRow("0 keeps 1 second") << QVariant(0) << 1 << 0 << qint64(1);
        QTest::newRow("absent keeps 1 second") << QVariant() << 1 << 0 << qint64(1);
        QTest::newRow("-5 shows 1 second") << QVariant(-5) << 1 << 0 << qint64(1);
        QTest::newRow("-7200 shows 1 hour") << QVariant(-7200) << 1 << 0 << qint64(1);
        // 20000 seconds is 333.33 minutes, not a whole number, so it stays in seconds and is
        // clamped to the spin limit of 9999.
        QTest::newRow("20000 clamps to 9999 seconds") << QVariant(20000) << 9999 << 0 << qint64(9999);
        // 9999 hours is 35996400 seconds, the largest interval the widgets allow; 20000 hours
        // keeps the hour unit but is clamped to 9999.
        QTest::newRow("9999 hours") << QVariant(qlonglong(9999) * 3600) << 9999 << 2 << qint64(35996400);
        QTest::newRow("20000 hours clamp") << QVariant(qlonglong(20000) * 3600) << 9999 << 2 << qint64(35996400);
        // 10^12 seconds divides into neither whole minutes nor whole hours, so it stays in seconds
        // and is clamped to 9999.
        QTest::newRow("beyond an int clamps") << QVariant(qlonglong(1000000000000)) << 9999 << 0 << qint64(9999);
        QTest::newRow("text is nothing stored") << QVariant(QStringLiteral("ten")) << 1 << 0 << qint64(1);
    }
    void restoresInterval()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, value);
        QFETCH(int, unit);
        QFETCH(qint64, seconds);
        auto w = makeWizardStoring(QStringLiteral("TimeInterval"), stored);
        PageOutput *page = outputPage(*w);
        QCOMPARE(widget<QSpinBox>(page, "spinBox")->value(), value);
        QCOMPARE(widget<QComboBox>(page, "timeBox")->currentIndex(), unit);
        // getTimeInterval reads the widgets back, and the wizard's timeInterval must already hold
        // the same value straight after construction.
        QCOMPARE(page->getTimeInterval(), seconds);
        QCOMPARE(w->timeInterval, seconds);
    }

    void restoresUnits_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<qulonglong>("composed");
        // metric lists the buttons expected when no unit bit is set, that is, the choice in each
        // group that carries no bit.
        const QStringList metric = {"radioMs", "radioMeters", "radioKm", "radioFar", "radioPSI", "radioGal"};
        // With nothing stored every unit bit is assumed; knots and mph both have bits, knots wins,
        // and the word written back lacks OptMph.
        QTest::newRow("absent: knots win over mph")
            << QVariant() << QStringList{"radioKnots", "radioFeets", "radioNM", "radioCelsius", "radioKPA", "radioLiter"}
            << qulonglong(OptUnitMask & ~uint64_t(OptMph));
        QTest::newRow("no bits") << QVariant(0) << metric << qulonglong(0);
        QTest::newRow("mph alone")
            << QVariant(qulonglong(OptMph)) << QStringList{"radioMph", "radioMeters", "radioKm"} << qulonglong(OptMph);
        QTest::newRow("feet and litres")
            << QVariant(qulonglong(OptFeet | OptLiters)) << QStringList{"radioMs", "radioFeets", "radioLiter", "radioPSI"}
            << qulonglong(OptFeet | OptLiters);
        // Only bits inside the unit mask are used, so the high bits and OptDepth are dropped and
        // only OptKpa remains.
        QTest::newRow("data and high bits ignored")
            << QVariant(qulonglong(0xFFFFFFFF00000000ull | OptDepth | OptKpa))
            << QStringList{"radioMs", "radioKPA", "radioMeters"} << qulonglong(OptKpa);
        QTest::newRow("text is nothing stored")
            << QVariant(QStringLiteral("metric")) << QStringList{"radioKnots", "radioFeets"}
            << qulonglong(OptUnitMask & ~uint64_t(OptMph));
    }
    void restoresUnits()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, checked);
        QFETCH(qulonglong, composed);
        auto w = makeWizardStoring(QStringLiteral("Units"), stored);
        PageOutput *page = outputPage(*w);
        for (const QString &name : checked)
            QVERIFY2(widget<QRadioButton>(page, name.toLatin1().constData())->isChecked(), qPrintable(name));
        // Bits and text left by a format page are set first; nextId must replace optionBits with
        // the unit bits alone and empty optionsText.
        w->optionBits = OptDepth | OptWaypoints;
        w->optionsText = QStringLiteral("left from a format page");
        page->nextId();
        QCOMPARE(qulonglong(w->optionBits), composed);
        QVERIFY(w->optionsText.isEmpty());
        QCOMPARE(w->prefs.value(QStringLiteral("Units")).toULongLong(), composed);
    }

    void composesUnitsFromButtons()
    {
        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        // Of these six choices only mph carries a bit, so the word is OptMph alone.
        for (const char *name : {"radioMph", "radioMeters", "radioKm", "radioFar", "radioPSI", "radioGal"})
            widget<QRadioButton>(page, name)->setChecked(true);
        page->nextId();
        QCOMPARE(qulonglong(w->optionBits), qulonglong(OptMph));
        // Switching to knots and Celsius replaces the mph bit rather than adding to it.
        widget<QRadioButton>(page, "radioKnots")->setChecked(true);
        widget<QRadioButton>(page, "radioCelsius")->setChecked(true);
        page->nextId();
        QCOMPARE(qulonglong(w->optionBits), qulonglong(OptKnots | OptCelsius));
    }

    void completeness_data()
    {
        // For types 0 and 2 the range must be at least one interval: 60 s over 60 s passes, 59 s
        // fails. Type 3 needs only a non-empty range, even a reversed one. Type 6 passes a
        // 1-second range against a 60-second interval.
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("interval");  // seconds
        QTest::addColumn<qint64>("range");     // seconds from start to end
        QTest::addColumn<bool>("complete");
        for (int type : {0, 2}) {
            const QByteArray t = QByteArray::number(type);
            QTest::newRow("type " + t + ": one interval") << type << qint64(60) << qint64(60) << true;
            QTest::newRow("type " + t + ": a second short") << type << qint64(60) << qint64(59) << false;
            QTest::newRow("type " + t + ": empty range") << type << qint64(60) << qint64(0) << false;
            QTest::newRow("type " + t + ": end before start") << type << qint64(60) << qint64(-3600) << false;
            QTest::newRow("type " + t + ": 9999 hours") << type << qint64(35996400) << qint64(35996400) << true;
            QTest::newRow("type " + t + ": 9999 hours short") << type << qint64(35996400) << qint64(35996399) << false;
        }
        QTest::newRow("type 3: shorter than the interval") << 3 << qint64(3600) << qint64(1) << true;
        QTest::newRow("type 3: end before start") << 3 << qint64(3600) << qint64(-10) << true;
        QTest::newRow("type 3: empty range") << 3 << qint64(3600) << qint64(0) << false;
        QTest::newRow("type 6: one second") << 6 << qint64(60) << qint64(1) << true;
    }
    void completeness()
    {
        QFETCH(int, type);
        QFETCH(qint64, interval);
        QFETCH(qint64, range);
        QFETCH(bool, complete);
        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        w->fileType = type;
        // The start is fixed and the end is the start plus range, so a negative range puts the end
        // before the start.
        const QDateTime start(QDate(2024, 6, 1), QTime(12, 0));
        w->filesStart = start;
        w->filesEnd = start.addSecs(range);
        // filesChanged makes initializePage load the files' start and end into the date editors.
        w->filesChanged = true;
        page->initializePage();
        // Whole-hour intervals are entered in hours so 35996400 fits the spin box's limit of 9999;
        // all other intervals are entered in seconds.
        const bool hours = interval % 3600 == 0;
        widget<QComboBox>(page, "timeBox")->setCurrentIndex(hours ? 2 : 0);
        widget<QSpinBox>(page, "spinBox")->setValue(int(hours ? interval / 3600 : interval));
        QCOMPARE(w->timeInterval, interval);
        widget<QLineEdit>(page, "fnameEdit")->setText(QStringLiteral("/tmp/out.x"));
        // The spy checks that choosing radioInt emits completeChanged, the signal QWizard uses to
        // refresh the Next button.
        QSignalSpy changed(page, &QWizardPage::completeChanged);
        widget<QRadioButton>(page, "radioInt")->setChecked(true);
        QVERIFY(changed.count() > 0);
        QVERIFY(widget<QDateTimeEdit>(page, "dateStart")->isEnabled());
        QCOMPARE(page->isComplete(), complete);

        // All data needs only a name.
        widget<QRadioButton>(page, "radioAll")->setChecked(true);
        QVERIFY(!widget<QDateTimeEdit>(page, "dateStart")->isEnabled());
        QVERIFY(page->isComplete());
        // Even with all data chosen, clearing the name makes the page incomplete.
        widget<QLineEdit>(page, "fnameEdit")->clear();
        QVERIFY(!page->isComplete());
    }

    void logBookInterval_data()
    {
        // Type 2 needs an interval that is a whole number of minutes: 60 s, 120 s, 2 minutes and 1
        // hour pass, while 30 s and 90 s fail with one box. Types 0 and 1 accept 30 s and 90 s.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("passes");
        QTest::newRow("30 s") << 2 << 30 << 0 << false;
        QTest::newRow("90 s") << 2 << 90 << 0 << false;
        QTest::newRow("60 s") << 2 << 60 << 0 << true;
        QTest::newRow("120 s") << 2 << 120 << 0 << true;
        QTest::newRow("2 min") << 2 << 2 << 1 << true;
        QTest::newRow("1 h") << 2 << 1 << 2 << true;
        QTest::newRow("GPX 30 s") << 0 << 30 << 0 << true;
        QTest::newRow("CSV 90 s") << 1 << 90 << 0 << true;
    }
    void logBookInterval()
    {
        QFETCH(int, type);
        QFETCH(int, value);
        QFETCH(int, unit);
        QFETCH(bool, passes);
        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        w->fileType = type;
        widget<QComboBox>(page, "timeBox")->setCurrentIndex(unit);
        widget<QSpinBox>(page, "spinBox")->setValue(value);
        ModalAnswer boxes;
        // Ok is queued only where a box is expected, and pending() of 0 afterwards shows the
        // queued answer was used up.
        if (!passes)
            boxes.answer(QMessageBox::Ok);
        QCOMPARE(page->validatePage(), passes);
        QCOMPARE(boxes.pending(), 0);
        if (passes) {
            QVERIFY(boxes.seen().empty());
            return;
        }
        QCOMPARE(int(boxes.seen().size()), 1);
        const SeenBox &box = boxes.seen().front();
        QCOMPARE(box.title, QStringLiteral("Wrong interval between records"));
        QCOMPARE(box.text, QStringLiteral("Time interval between log book records should be multiple of one minute. "
                                          "Please, correct time interval."));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // An existing folder is no output file, whatever the type; a file in it,
    // an existing file and a new name are.
    void folderRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");  // "DIR" is a folder that exists
        QTest::addColumn<bool>("refused");
        QTest::newRow("folder, GPX") << 0 << "DIR" << true;
        QTest::newRow("folder with a slash, CSV") << 1 << "DIR/" << true;
        // old.gpx is created as a folder, so a name that looks like a track can still be a folder.
        QTest::newRow("folder named like a track") << 0 << "DIR/old.gpx" << true;
        // link is made to point at the temporary folder itself.
        QTest::newRow("folder through a link, CAN log") << 5 << "DIR/link" << true;
        QTest::newRow("folder, log book with a wrong interval too") << 2 << "DIR" << true;
        QTest::newRow("the root, devices") << 6 << "/" << true;
        QTest::newRow("new file in the folder") << 0 << "DIR/new.gpx" << false;
        QTest::newRow("existing file") << 4 << "DIR/file.log" << false;
        QTest::newRow("new file in a new folder") << 3 << "DIR/missing/out.xml" << false;
    }
    void folderRefused()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("old.gpx")));
        // The link points at its own containing folder, so DIR/link reaches the folder through the
        // link.
        QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
        QFile file(dir.filePath(QStringLiteral("file.log")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The DIR placeholder in each row is replaced by the real temporary path.
        name.replace(QLatin1String("DIR"), dir.path());

        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        w->fileType = type;
        // 90 seconds is a wrong interval only for type 2.
        widget<QSpinBox>(page, "spinBox")->setValue(90);  // a wrong interval for the log book
        widget<QLineEdit>(page, "fnameEdit")->setText(name);
        ModalAnswer boxes;
        if (refused)
            boxes.answer(QMessageBox::Ok);
        // Type 2 fails even with an allowed name because of the 90-second interval; every other
        // type passes unless the name is refused.
        QCOMPARE(page->validatePage(), !refused && type != 2);
        QCOMPARE(boxes.pending(), 0);
        if (!refused) {
            QVERIFY(boxes.seen().empty());
            return;
        }
        // One box, about the name; the interval waits for a right one.
        QCOMPARE(int(boxes.seen().size()), 1);
        const SeenBox &box = boxes.seen().front();
        QCOMPARE(box.title, QStringLiteral("Wrong output file name"));
        QCOMPARE(box.text, QStringLiteral("Output file name is the name of an existing folder:\r\n\r\n") + name +
                               QStringLiteral("\r\n\r\nPlease, correct output file name."));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The refused name stays in the edit so the user can correct it.
        QCOMPARE(widget<QLineEdit>(page, "fnameEdit")->text(), name);
    }

    // Through the wizard's own Next: a refused folder or interval keeps the
    // page, a right pair leads to the type's format page.
    void nextThroughTheWizard()
    {
        QTemporaryDir dir;
        auto w = makeWizard();
        w->fileType = 2;
        w->setStartId(Wizard::IdOutput);
        w->show();
        // restart makes the output page current, so w->next() goes through validatePage and nextId
        // just as the Next button would.
        w->restart();
        PageOutput *page = outputPage(*w);
        widget<QLineEdit>(page, "fnameEdit")->setText(dir.path());
        widget<QSpinBox>(page, "spinBox")->setValue(120);
        // Next is enabled for a folder name, so the folder is refused only by validatePage.
        QVERIFY(w->button(QWizard::NextButton)->isEnabled());
        ModalAnswer boxes;
        boxes.answer(QMessageBox::Ok);
        w->next();
        QCOMPARE(int(boxes.seen().size()), 1);
        QCOMPARE(boxes.seen().back().title, QStringLiteral("Wrong output file name"));
        QCOMPARE(w->currentId(), int(Wizard::IdOutput));

        const QString book = dir.filePath(QStringLiteral("book.odt"));
        widget<QLineEdit>(page, "fnameEdit")->setText(book);
        // An allowed name with 90 seconds now fails on the interval instead.
        widget<QSpinBox>(page, "spinBox")->setValue(90);
        boxes.answer(QMessageBox::Ok);
        w->next();
        QCOMPARE(int(boxes.seen().size()), 2);
        QCOMPARE(boxes.seen().back().title, QStringLiteral("Wrong interval between records"));
        QCOMPARE(w->currentId(), int(Wizard::IdOutput));
        widget<QSpinBox>(page, "spinBox")->setValue(120);
        // With 120 seconds both checks pass: no further box appears, the log book page becomes
        // current, and nextId has stored the interval and the name.
        w->next();
        QCOMPARE(int(boxes.seen().size()), 2);
        QCOMPARE(w->currentId(), int(Wizard::IdBook));
        QCOMPARE(w->timeInterval, qint64(120));
        QCOMPARE(w->outputFile, book);
    }

    void otherTypesExtensionCleared_data()
    {
        // initializePage empties the name when its last extension, compared without regard to
        // case, belongs to another type. .txt, no extension, a trailing dot and a dot in a folder
        // name all keep the name. Types 1 and 6 share csv, so x.CSV survives for both.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("x.CSV for GPX") << 0 << "x.CSV" << false;
        QTest::newRow("x.CSV for CSV") << 1 << "x.CSV" << true;
        QTest::newRow("x.CSV for devices") << 6 << "x.CSV" << true;
        QTest::newRow("x.CSV for the log book") << 2 << "x.CSV" << false;
        QTest::newRow("x.Gpx for devices") << 6 << "x.Gpx" << false;
        QTest::newRow("x.odt for the log book") << 2 << "x.odt" << true;
        QTest::newRow("x.odt for CAN") << 5 << "x.odt" << false;
        QTest::newRow("x.xml for OpenSkipper") << 3 << "x.xml" << true;
        QTest::newRow("x.log for OpenSkipper") << 3 << "x.log" << false;
        QTest::newRow("x.log for CanBoat") << 4 << "x.log" << true;
        QTest::newRow("x.can for CAN") << 5 << "x.can" << true;
        QTest::newRow("x.can for GPX") << 0 << "x.can" << false;
        for (int type = 0; type <= 6; ++type) {
            const QByteArray t = QByteArray::number(type);
            QTest::newRow("x.txt for type " + t) << type << "x.txt" << true;
            QTest::newRow("no extension for type " + t) << type << "/data/track" << true;
        }
        QTest::newRow("dir.gpx/out for CSV") << 1 << "/data/dir.gpx/out" << true;
        QTest::newRow("a.tar.csv for GPX") << 0 << "a.tar.csv" << false;
        QTest::newRow("a.tar.csv for CSV") << 1 << "a.tar.csv" << true;
        QTest::newRow("trailing dot") << 0 << "x." << true;
    }
    void otherTypesExtensionCleared()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(bool, kept);
        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        w->fileType = type;
        widget<QLineEdit>(page, "fnameEdit")->setText(name);
        page->initializePage();
        QCOMPARE(widget<QLineEdit>(page, "fnameEdit")->text(), kept ? name : QString());
    }

    void rangeFollowsTheFiles()
    {
        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        auto *start = widget<QDateTimeEdit>(page, "dateStart");
        auto *end = widget<QDateTimeEdit>(page, "dateEnd");
        auto *radioInt = widget<QRadioButton>(page, "radioInt");
        const QDateTime a(QDate(2024, 6, 1), QTime(8, 30, 15));
        const QDateTime b(QDate(2024, 6, 2), QTime(17, 45, 0));
        w->filesStart = a;
        w->filesEnd = b;
        w->filesChanged = true;
        page->initializePage();
        QCOMPARE(start->dateTime(), a);
        QCOMPARE(end->dateTime(), b);
        // initializePage resets filesChanged once it has copied the range, so the next call keeps
        // the user's edits.
        QVERIFY(!w->filesChanged);
        QVERIFY(radioInt->isEnabled());

        // The user's range survives while the file list stays.
        radioInt->setChecked(true);
        start->setDateTime(a.addSecs(3600));
        page->initializePage();
        QCOMPARE(start->dateTime(), a.addSecs(3600));
        QVERIFY(radioInt->isChecked());
        w->fileType = 0;
        page->nextId();
        // nextId writes the edited start and the files' unchanged end.
        QCOMPARE(w->rangeStart, a.addSecs(3600));
        QCOMPARE(w->rangeEnd, b);

        // New files: their range again.
        w->filesChanged = true;
        page->initializePage();
        QCOMPARE(start->dateTime(), a);

        // No known times: all data forced.
        w->filesStart = QDateTime();
        w->filesEnd = QDateTime();
        w->filesChanged = true;
        page->initializePage();
        QVERIFY(widget<QRadioButton>(page, "radioAll")->isChecked());
        QVERIFY(!radioInt->isEnabled());
        QVERIFY(!start->isEnabled());
        // With all data forced, nextId writes invalid range bounds.
        page->nextId();
        QVERIFY(!w->rangeStart.isValid());
        QVERIFY(!w->rangeEnd.isValid());
    }

    void intervalOnlyForTrackTypes()
    {
        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        for (int type = 0; type <= 6; ++type) {
            w->fileType = type;
            page->initializePage();
            // Only types 0, 1 and 2 enable the interval widgets.
            QCOMPARE(widget<QSpinBox>(page, "spinBox")->isEnabled(), type <= 2);
            QCOMPARE(widget<QComboBox>(page, "timeBox")->isEnabled(), type <= 2);
        }
    }

    void nextPageByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("next");
        // next[type] is the page id each type leads to: types 1 and 6 both lead to 5, and types 3,
        // 4 and 5 lead to 7, the same as any type out of range.
        const int next[] = {4, 5, 6, 7, 7, 7, 5};
        for (int type = 0; type <= 6; ++type)
            QTest::newRow(QByteArray::number(type)) << type << next[type];
        QTest::newRow("7") << 7 << 7;
        QTest::newRow("-1") << -1 << 7;
    }
    void nextPageByType()
    {
        QFETCH(int, type);
        QFETCH(int, next);
        auto w = makeWizard();
        w->fileType = type;
        QCOMPARE(outputPage(*w)->nextId(), next);
    }

    void nextIdWritesMembersAndSettings()
    {
        QTemporaryDir dir;
        auto w = makeWizard();
        PageOutput *page = outputPage(*w);
        const QString out = dir.filePath(QStringLiteral("track.gpx"));
        widget<QLineEdit>(page, "fnameEdit")->setText(out);
        // Unit index 2 with 9999 gives 9999 hours, the largest interval.
        widget<QComboBox>(page, "timeBox")->setCurrentIndex(2);
        widget<QSpinBox>(page, "spinBox")->setValue(9999);
        page->nextId();
        QCOMPARE(w->outputFile, out);
        QCOMPARE(w->timeInterval, qint64(9999) * 3600);
        QCOMPARE(w->prefs.value(QStringLiteral("TimeInterval")).toLongLong(), qlonglong(9999) * 3600);
        // SaveFolder becomes the folder that holds the output file.
        QCOMPARE(w->prefs.value(QStringLiteral("SaveFolder")).toString(), dir.path());

        // An empty name leaves the folder as it was.
        widget<QLineEdit>(page, "fnameEdit")->clear();
        page->nextId();
        QVERIFY(w->outputFile.isEmpty());
        QCOMPARE(w->prefs.value(QStringLiteral("SaveFolder")).toString(), dir.path());

        // Read back by the next run as it was left.
        w.reset();
        auto again = std::make_unique<Wizard>(QStringLiteral("/nowhere"));
        // 35996400 seconds comes back as 9999 in unit index 2, hours.
        QCOMPARE(outputPage(*again)->getTimeInterval(), qint64(35996400));
        QCOMPARE(widget<QComboBox>(outputPage(*again), "timeBox")->currentIndex(), 2);
    }

    void browse_data()
    {
        // Each row holds the file type and the default suffix and filter expected in the dialog
        // request; a type out of range falls back to the GPX values of type 0.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("filter");
        QTest::newRow("0") << 0 << "gpx" << "GPX Files (*.gpx);;All Files (*)";
        QTest::newRow("1") << 1 << "csv" << "CSV Files (*.csv);;All Files (*)";
        QTest::newRow("2") << 2 << "odt" << "ODT Files (*.odt);;All Files (*)";
        QTest::newRow("3") << 3 << "xml" << "XML Files (*.xml);;All Files (*)";
        QTest::newRow("4") << 4 << "log" << "Log Files (*.log);;All Files (*)";
        QTest::newRow("5") << 5 << "can" << "CAN Files (*.can);;All Files (*)";
        QTest::newRow("6") << 6 << "csv" << "CSV Files (*.csv);;All Files (*)";
        QTest::newRow("out of range") << 9 << "gpx" << "GPX Files (*.gpx);;All Files (*)";
    }
    void browse()
    {
        QFETCH(int, type);
        QFETCH(QString, suffix);
        QFETCH(QString, filter);
        QTemporaryDir dir;
        auto w = makeWizard({{QStringLiteral("SaveFolder"), QStringLiteral("/somewhere/saved")}});
        PageOutput *page = outputPage(*w);
        w->fileType = type;
        // The chosen name lies in a sub folder that is never created, and SaveFolder must still
        // become that sub folder.
        const QString chosen = dir.filePath(QStringLiteral("sub/out.") + suffix);
        HookedFileDialog dialog(chosen);
        widget<QPushButton>(page, "browseButton")->click();
        QCOMPARE(dialog.calls, 1);
        QCOMPARE(dialog.request.kind, FileDialogRequest::SaveFile);
        QCOMPARE(dialog.request.title, QStringLiteral("Save As..."));
        // The dialog opens in the stored SaveFolder.
        QCOMPARE(dialog.request.folder, QStringLiteral("/somewhere/saved"));
        QCOMPARE(dialog.request.filter, filter);
        QCOMPARE(dialog.request.defaultSuffix, suffix);
        QCOMPARE(widget<QLineEdit>(page, "fnameEdit")->text(), chosen);
        QCOMPARE(w->prefs.value(QStringLiteral("SaveFolder")).toString(), dir.filePath(QStringLiteral("sub")));
    }

    void browseCancelled()
    {
        auto w = makeWizard({{QStringLiteral("SaveFolder"), QStringLiteral("/somewhere/saved")}});
        PageOutput *page = outputPage(*w);
        widget<QLineEdit>(page, "fnameEdit")->setText(QStringLiteral("/old/name.gpx"));
        QVERIFY(page->isComplete());
        HookedFileDialog dialog{QString()};
        widget<QPushButton>(page, "browseButton")->click();
        QCOMPARE(dialog.calls, 1);
        // With an empty answer the edit is cleared, the page becomes incomplete, and SaveFolder
        // keeps its old value.
        QVERIFY(widget<QLineEdit>(page, "fnameEdit")->text().isEmpty());
        QVERIFY(!page->isComplete());
        QCOMPARE(w->prefs.value(QStringLiteral("SaveFolder")).toString(), QStringLiteral("/somewhere/saved"));
    }

    // Without a hook the page shows a real save dialog, set up as the user expects.
    void browseShowsSaveDialog()
    {
        QTemporaryDir dir;
        auto w = makeWizard({{QStringLiteral("SaveFolder"), dir.path()}});
        PageOutput *page = outputPage(*w);
        w->fileType = 1;
        RealFileDialog dialog(QStringLiteral("picked"));
        widget<QPushButton>(page, "browseButton")->click();
        const RealFileDialog::Seen &seen = dialog.seen;
        QVERIFY(seen.shown);
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(seen.viewMode, QFileDialog::Detail);
        QCOMPARE(seen.defaultSuffix, QStringLiteral("csv"));
        QCOMPARE(seen.title, QStringLiteral("Save As..."));
        // The folder is compared in absolute form.
        QCOMPARE(seen.folder, QDir(dir.path()).absolutePath());
        QCOMPARE(seen.nameFilters, (QStringList{"CSV Files (*.csv)", "All Files (*)"}));
        QVERIFY(seen.confirmsOverwrite);
        // A name typed without an extension gets the type's own.
        QCOMPARE(widget<QLineEdit>(page, "fnameEdit")->text(), QDir(dir.path()).filePath(QStringLiteral("picked.csv")));
    }
};

QTEST_MAIN(TstPageOutput)
#include "tst_pageoutput.moc"
