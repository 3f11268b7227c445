// The wizard frame: pages at their ids and the flow between them, the
// minimum size, the window title, the watermark and the Help button.

#include "maker.h"
#include "modalanswer.h"
#include "pageintro.h"
#include "pagetype.h"
#include "urlrecorder.h"
#include "wizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The test runs a copy of itself in a folder of its choosing, because Help
// looks beside the program: with this variable set, the copy runs only
// HelpInProgramFolder and writes what Help did into the file it names.
const char HelpReportEnv[] = "PLIX_HELP_REPORT";
constexpr int ChildTimeoutMs = 120000;

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write("%PDF-1.4\n") > 0);
}
} // namespace

class TstWizardFrame : public QObject
{
    Q_OBJECT
private slots:
    void pagesAtTheirIds();
    void flow();
    void minimumSize();
    void windowTitle();
    void introPage();
    void helpFindsTheManual_data();
    void helpFindsTheManual();
};

// What the copy started by helpFindsTheManual runs instead of the tests
// above: not a check of the normal run, so never listed as one.
class HelpInProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    void help();
};

void TstWizardFrame::pagesAtTheirIds()
{
    Wizard w(QStringLiteral("/nowhere"));
    QCOMPARE(w.pageIds(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    QVERIFY(qobject_cast<PageIntro *>(w.page(Wizard::IdIntro)));
    QVERIFY(qobject_cast<PageType *>(w.page(Wizard::IdType)));
    for (int id : w.pageIds())
        QVERIFY2(w.isAncestorOf(w.page(id)), qPrintable(QString::number(id)));  // the wizard owns them
    QCOMPARE(w.appDir, QStringLiteral("/nowhere"));
    QCOMPARE(w.wizardStyle(), QWizard::ModernStyle);
}

void TstWizardFrame::flow()
{
    Wizard w(QStringLiteral("/nowhere"));
    QCOMPARE(w.page(Wizard::IdIntro)->nextId(), int(Wizard::IdFiles));
    QCOMPARE(w.page(Wizard::IdType)->nextId(), int(Wizard::IdOutput));
    // Shown, the wizard starts at the intro page and Next leads to the files.
    w.show();
    QCOMPARE(w.currentId(), int(Wizard::IdIntro));
    w.next();
    QCOMPARE(w.currentId(), int(Wizard::IdFiles));
    QVERIFY(w.button(QWizard::HelpButton)->isVisible());
}

void TstWizardFrame::minimumSize()
{
    Wizard w(QStringLiteral("/nowhere"));
    QCOMPARE(w.minimumSize(), QSize(630, 450));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(300, 200);
    QCOMPARE(w.size(), QSize(630, 450));
    // The pages fit into the smallest window: nothing of theirs enlarges it.
    for (int id : {int(Wizard::IdIntro), int(Wizard::IdType)}) {
        w.setStartId(id);
        w.restart();
        w.resize(630, 450);
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), QSize(630, 450));
    }
}

void TstWizardFrame::windowTitle()
{
    Wizard w(QStringLiteral("/nowhere"));
    QCOMPARE(w.windowTitle(), QString("PLIX Converter v1.37 - Norvane Ltd. - ") + MakerWebAddress);
}

void TstWizardFrame::introPage()
{
    Wizard w(QStringLiteral("/nowhere"));
    QWizardPage *intro = w.page(Wizard::IdIntro);
    // The embedded picture is there and has the size the page was drawn for.
    QCOMPARE(intro->pixmap(QWizard::WatermarkPixmap).size(), QSize(230, 346));
    QVERIFY(intro->title().isEmpty());
    // The form's layout is the page's own, so the texts follow the window.
    QCOMPARE(intro->layout(), intro->findChild<QLayout *>("verticalLayout"));
    auto *welcome = intro->findChild<QLabel *>("label_2");
    QVERIFY(welcome);
    QCOMPARE(welcome->font().pointSize(), 12);
    QVERIFY(welcome->font().bold());
    for (const char *name : {"label", "label_2", "label_3", "label_4"})
        QCOMPARE(intro->findChild<QLabel *>(name)->parentWidget(), intro);
}

void TstWizardFrame::helpFindsTheManual_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("above");
    QTest::addColumn<QString>("opened"); // relative to the folder above the program's; empty: the box

    QTest::newRow("beside the program") << true << false << "prog/PlixConv.pdf";
    QTest::newRow("one folder above") << false << true << "PlixConv.pdf";
    QTest::newRow("both: the one beside") << true << true << "prog/PlixConv.pdf";
    QTest::newRow("nowhere") << false << false << "";
}

void TstWizardFrame::helpFindsTheManual()
{
    QFETCH(bool, beside);
    QFETCH(bool, above);
    QFETCH(QString, opened);

    QTemporaryDir top;
    QVERIFY(top.isValid());
    QVERIFY(QDir(top.path()).mkdir("prog"));
    const QString program = top.filePath("prog/tst_wizard_frame");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(QCoreApplication::applicationFilePath())));
    if (beside)
        touch(top.filePath("prog/PlixConv.pdf"));
    if (above)
        touch(top.filePath("PlixConv.pdf"));

    const QString report = top.filePath("report.txt");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(HelpReportEnv, report);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {"help"});
    QVERIFY(child.waitForFinished(ChildTimeoutMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QFile f(report);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    if (opened.isEmpty()) {
        QCOMPARE(lines, (QStringList{"box\tFile is not found\tPlixConv.pdf file with Manual is not found.\tok\tparent wizard"}));
    } else {
        QCOMPARE(lines.size(), 1);
        const QUrl url(lines.first().section('\t', 1));
        QVERIFY(lines.first().startsWith("url\t"));
        QVERIFY(url.isLocalFile());
        // An absolute path without "..": the desktop gets a plain file address.
        QVERIFY2(!url.path().contains(".."), qPrintable(url.toString()));
        QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(), QFileInfo(top.filePath(opened)).canonicalFilePath());
    }
}

void HelpInProgramFolder::help()
{
    const QString report = qEnvironmentVariable(HelpReportEnv);
    Wizard w(QStringLiteral("/nowhere"));
    UrlRecorder desktop;
    ModalAnswer boxes;
    boxes.answer(QMessageBox::Ok);
    QVERIFY(QMetaObject::invokeMethod(&w, "help"));
    QFile f(report);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (const QUrl &url : desktop.urls)
        f.write("url\t" + url.toString().toUtf8() + "\n");
    for (const SeenBox &box : boxes.seen())
        f.write(QStringLiteral("box\t%1\t%2\t%3\tparent %4\n")
                    .arg(box.title, box.text, box.buttons == QMessageBox::Ok ? "ok" : "other buttons",
                         box.parent == &w ? "wizard" : "other")
                    .toUtf8());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QCoreApplication::setOrganizationName("Norvane Ltd.");
    QCoreApplication::setApplicationName("PlixConv");
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(HelpReportEnv)) {
        HelpInProgramFolder child;
        return QTest::qExec(&child, argc, argv);
    }
    TstWizardFrame tests;
    return QTest::qExec(&tests, argc, argv);
}
#include "tst_wizard_frame.moc"
