// The wizard on the real X11 platform plugin, fonts and all, in an Xvfb
// display without a window manager: every text whole at the smallest and
// the default size, Cancel closing it, and the built program showing it.

#include "joinfiles.h"
#include "maker.h"
#include "textfit.h"
#include "wizard.h"
#include "xwindows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The wizard's smallest size. The tests resize down to it and expect exactly this size, and the
// program's window must be at least this big.
const QSize MinimumSize(630, 450);
// Bounds both the wait for the program's window to become viewable and the wait for the program to
// end after Escape.
constexpr int ProgramTimeoutMs = 120000;

// Serves both to check the wizard's window title and to find the separately started program's
// window by that title.
QString title()
{
    return QString("PLIX Converter v1.37 - Norvane Ltd. - ") + MakerWebAddress;
}
} // namespace

class TstWizardXcb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textsWhole_data();
    void textsWhole();
    void cancelCloses();
    void programShowsTheWizard_data();
    void programShowsTheWizard();
};

void TstWizardXcb::initTestCase()
{
    // Stops the whole run when another platform plugin is in use, because findXWindow and
    // sendEscape talk to the X display directly.
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    // QSettings derives where it stores from these two names.
    QCoreApplication::setOrganizationName("Norvane Ltd.");
    QCoreApplication::setApplicationName("PlixConv");
}

// Produces 16 rows: for each of the two sizes, the intro page plus the type page at each combo
// entry from 0 to 6.
void TstWizardXcb::textsWhole_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("type"); // the type page's entry; -1 elsewhere
    QTest::addColumn<bool>("smallest");
    for (bool smallest : {true, false}) {
        const char *size = smallest ? "smallest" : "default";
        QTest::addRow("intro, %s", size) << int(Wizard::IdIntro) << -1 << smallest;
        for (int type = 0; type < 7; ++type)
            QTest::addRow("type %d, %s", type, size) << int(Wizard::IdType) << type << smallest;
    }
}

void TstWizardXcb::textsWhole()
{
    QFETCH(int, page);
    QFETCH(int, type);
    QFETCH(bool, smallest);
    Wizard w(QStringLiteral("/nowhere"));
    w.setStartId(page);
    // The entry is chosen before show(), so the page is laid out with that entry's texts when it
    // first appears.
    if (type >= 0)
        w.page(page)->findChild<QComboBox *>("comboBox")->setCurrentIndex(type);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (smallest) {
        // X applies resizes asynchronously, so QTRY_COMPARE polls until the new size arrives.
        w.resize(MinimumSize);
        QTRY_COMPARE(w.size(), MinimumSize);
    }
    // In the default case this checks that the wizard never opens smaller than the minimum.
    QVERIFY(w.width() >= MinimumSize.width() && w.height() >= MinimumSize.height());
    // Lets pending layout and resize events run before the texts are measured.
    QCoreApplication::processEvents();
    // Each clipped text is listed in the failure message, one per line.
    const QStringList clipped = clippedTexts(&w);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
}

void TstWizardXcb::cancelCloses()
{
    Wizard w(QStringLiteral("/nowhere"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), title());
    QTest::mouseClick(w.button(QWizard::CancelButton), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    // Cancel rejects the dialog and hides it.
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void TstWizardXcb::programShowsTheWizard_data()
{
    // "IN" and "OUT" are placeholders that are replaced with real paths inside the test.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << QStringList();
    QTest::newRow("/repair") << QStringList{"/repair"};
    QTest::newRow("/notime") << QStringList{"/notime"};
    QTest::newRow("/join with one input") << QStringList{"/join", "IN", "OUT"};
}

void TstWizardXcb::programShowsTheWizard()
{
    // The built program opens the wizard (a join with one input is none and
    // writes nothing) and ends with 0 when the user cancels it.
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A single recording file is the join's only input.
    const QString in = joinfiles::saveFile(dir, "one.DAT", joinfiles::recording(joinfiles::utcMs(2021, 7, 3, 18, 30, 0), 3).bytes());
    const QString out = dir.filePath("not-written.DAT");
    // Replaces the substrings in every argument, so only the join row changes.
    arguments.replaceInStrings("IN", in).replaceInStrings("OUT", out);

    // Waits until no window from earlier tests still carries this title; otherwise findXWindow
    // could return one of those windows instead of the program's.
    QTRY_VERIFY(!findXWindow(title()).id);  // the wizards of the tests before are gone
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt's QSettings on Unix stores under XDG_CONFIG_HOME, so the program's settings go into the
    // temporary folder.
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(PLIXCONV_PATH, arguments);
    QVERIFY(program.waitForStarted());

    XWindowInfo shown;
    // Each poll opens a new display connection and looks the window up again, until it is viewable
    // or the timeout ends.
    QTRY_VERIFY_WITH_TIMEOUT((shown = findXWindow(title())).viewable, ProgramTimeoutMs);
    QVERIFY2(shown.width >= MinimumSize.width() && shown.height >= MinimumSize.height(),
             qPrintable(QString("%1x%2").arg(shown.width).arg(shown.height)));
    // Escape is the keyboard's Cancel.
    QVERIFY(sendEscape(shown.id));
    // On timeout the program is killed and reaped before the failure, so it cannot stay on the
    // display for later tests.
    if (!program.waitForFinished(ProgramTimeoutMs)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end on Cancel");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // A join with one input writes no output file.
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_MAIN(TstWizardXcb)
#include "tst_wizard_xcb.moc"
