// The command line: which switch sets which flag, when the join runs, the
// plain start and the message box.

#include "bytepaths.h"
#include "dialogcanceller.h"
#include "joinfiles.h"
#include "maker.h"
#include "msg.h"
#include "nativepath.h"
#include "program.h"
#include "recordformat.h"
#include "repairflags.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Qt Test calls init before each private slot below, and the _data slots feed rows to the test of
// the same name.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void commandLine_data();
    void commandLine();
    void utf8Arguments();
    void plainStart();
    void joinNeedsTwoInputs();
    void joinOutputAsBytes_data();
    void joinOutputAsBytes();
    void messageBox();
};

void TestProgram::init()
{
    // These three are globals that applySwitches and runProgram set; clearing them before each
    // test keeps a flag raised by an earlier row or test from making a later row that expects
    // false pass or fail by accident.
    doAnypgn = doRepair = doForce = false;
}

void TestProgram::commandLine_data()
{
    // The program name is left out here; commandLine puts "PlixConv" in front, as argv[0] would
    // be.
    QTest::addColumn<QStringList>("arguments"); // after the program name
    QTest::addColumn<bool>("anypgn");
    QTest::addColumn<bool>("repair");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("join");

    // The rows show a switch counts only when it is the sole argument, in exact lowercase and
    // spelling; "/fixdate" raises repair and force together; "/join" must come first and needs at
    // least two inputs plus an output, four or more arguments in all, and it never raises any of
    // the three flags.
    QTest::newRow("none") << QStringList() << false << false << false << false;
    QTest::newRow("/anypgn") << QStringList{"/anypgn"} << true << false << false << false;
    QTest::newRow("/repair") << QStringList{"/repair"} << false << true << false << false;
    QTest::newRow("/fixdate") << QStringList{"/fixdate"} << false << true << true << false;
    QTest::newRow("/notime is no switch") << QStringList{"/notime"} << false << false << false << false;
    QTest::newRow("other case") << QStringList{"/REPAIR"} << false << false << false << false;
    QTest::newRow("other case 2") << QStringList{"/Fixdate"} << false << false << false << false;
    QTest::newRow("trailing blank") << QStringList{"/repair "} << false << false << false << false;
    QTest::newRow("prefix only") << QStringList{"/rep"} << false << false << false << false;
    QTest::newRow("without slash") << QStringList{"anypgn"} << false << false << false << false;
    QTest::newRow("switch and more") << QStringList{"/repair", "x"} << false << false << false << false;
    QTest::newRow("switch second") << QStringList{"x", "/repair"} << false << false << false << false;
    QTest::newRow("two switches") << QStringList{"/anypgn", "/repair"} << false << false << false << false;
    QTest::newRow("/join alone") << QStringList{"/join"} << false << false << false << false;
    QTest::newRow("/join one input") << QStringList{"/join", "a", "out"} << false << false << false << false;
    QTest::newRow("/join two inputs") << QStringList{"/join", "a", "b", "out"} << false << false << false << true;
    QTest::newRow("/join three inputs")
        << QStringList{"/join", "a", "b", "c", "out"} << false << false << false << true;
    QTest::newRow("/JOIN") << QStringList{"/JOIN", "a", "b", "out"} << false << false << false << false;
    QTest::newRow("/join not first") << QStringList{"a", "/join", "b", "out"} << false << false << false << false;
}

void TestProgram::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, anypgn);
    QFETCH(bool, repair);
    QFETCH(bool, force);
    QFETCH(bool, join);
    // applySwitches and isJoinCommand both take the whole list with the program name at index 0,
    // so a switch is looked for from index 1.
    const QStringList all = QStringList{"PlixConv"} + arguments;
    applySwitches(all);
    QCOMPARE(doAnypgn, anypgn);
    QCOMPARE(doRepair, repair);
    QCOMPARE(doForce, force);
    QCOMPARE(isJoinCommand(all), join);
}

void TestProgram::utf8Arguments()
{
    char program[] = "PlixConv";
    char path[] = "/tmp/\xc3\xa9t\xc3\xa9.DAT";
    // Built like main's argv, so argumentTexts is tested on the raw bytes a shell would pass; the
    // two-byte sequences must come out as the accented letters, not one character per byte.
    char *argv[] = {program, path};
    QCOMPARE(argumentTexts(2, argv), (QStringList{"PlixConv", QString::fromUtf8("/tmp/été.DAT")}));
}

void TestProgram::plainStart()
{
    // The plain start sets the settings scope, shows the wizard and ends
    // with the event loop when the wizard is cancelled.
    int messages = 0;
    DialogCanceller cancel("Wizard");
    // runProgram takes the arguments and a callback for each message; counting calls shows the
    // plain start raises none, and 0 is what a cancelled wizard returns.
    QCOMPARE(runProgram({"PlixConv", "/fixdate"}, [&](const QString &) { ++messages; }), 0);
    QCOMPARE(cancel.titles, QStringList{QString("PLIX Converter v1.37 - Norvane Ltd. - ") + MakerWebAddress});
    // The same switch rules hold inside runProgram: "/fixdate" raised repair and force before the
    // wizard opened.
    QVERIFY(doRepair && doForce && !doAnypgn);
    QCOMPARE(QCoreApplication::organizationName(), QString("Norvane Ltd."));
    QCOMPARE(QCoreApplication::organizationDomain(), QString(MakerWebAddress));
    QCOMPARE(QCoreApplication::applicationName(), QString("PlixConv"));
    QCOMPARE(messages, 0);
}

void TestProgram::joinNeedsTwoInputs()
{
    // "/join" with one input is no join: the wizard opens, nothing is written.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("out.DAT");
    int messages = 0;
    DialogCanceller cancel("Wizard");
    // Three arguments after the program name fall short of a join, as in the commandLine row
    // "/join one input", so the missing input is never opened.
    QCOMPARE(runProgram({"PlixConv", "/join", dir.filePath("missing.DAT"), out}, [&](const QString &) { ++messages; }),
             0);
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(messages, 0);
    QCOMPARE(cancel.titles.size(), 1);
    // With two inputs it is: a missing input is reported.
    QStringList shown;
    // The same missing path given twice makes four arguments, so the join runs, fails on its
    // input, returns 1 and reports once, with "\r\n" between the text and the path.
    QCOMPARE(runProgram({"PlixConv", "/join", dir.filePath("missing.DAT"), dir.filePath("missing.DAT"), out},
                        [&](const QString &text) { shown << text; }),
             1);
    QCOMPARE(shown, QStringList{"File is corrupted:\r\n" + dir.filePath("missing.DAT")});
}

void TestProgram::joinOutputAsBytes_data()
{
    // Kept as bytes and turned into text only by argumentTexts, so the 0xff byte reaches the
    // program as it would from a shell.
    QTest::addColumn<QByteArray>("output");  // the argument's bytes
    QTest::addColumn<bool>("joined");
    QTest::newRow("relative, in a Latin-1 working folder") << QByteArray("j.DAT") << true;
    QTest::newRow("not valid UTF-8") << QByteArray("x\xff.DAT") << false;
}

void TestProgram::joinOutputAsBytes()
{
    // The join's paths are the arguments' bytes: a relative output lands in
    // the working folder whatever the encoding of its name, never in the
    // folder its text would name ("T\xef\xbf\xbdrn"); an output argument
    // whose bytes are no valid text is refused, and nothing is written.
    QFETCH(QByteArray, output);
    QFETCH(bool, joined);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Raw-byte names are appended to this encoded path; QString paths could not hold them.
    const QByteArray top = QFile::encodeName(dir.path());
    // Names that are no valid text are beyond QTemporaryDir.
    const RemovedAtEnd removed(top);
    // folder's name is not valid UTF-8; decoy is the name a path would get if it went through text
    // and back, so anything written there shows the bytes were not used.
    const QByteArray folder = top + "/T\xf6rn";
    const QByteArray decoy = top + "/T\xef\xbf\xbdrn";
    QVERIFY(makeFolderAt(folder) && makeFolderAt(decoy));
    // Two one-record recordings an hour apart, so b follows a in time.
    const qint64 start = joinfiles::utcMs(2020, 6, 1, 10, 0);
    QVERIFY(writeFileAt(folder + "/a.DAT", joinfiles::recording(start, 1).bytes()));
    QVERIFY(writeFileAt(folder + "/b.DAT", joinfiles::recording(start + 3600000, 1).bytes()));
    QByteArray program("PlixConv"), join("/join"), a("a.DAT"), b("b.DAT");
    // The data() pointers stay valid because the QByteArrays outlive argumentTexts.
    char *argv[] = {program.data(), join.data(), a.data(), b.data(), output.data()};
    const QStringList arguments = argumentTexts(5, argv);
    QStringList shown;
    int code = -1;
    {
        // While inside is in scope the relative a.DAT, b.DAT and output resolve against folder;
        // the block keeps runProgram alone in that scope.
        const WorkingFolder inside(folder);
        QVERIFY(inside.entered);
        code = runProgram(arguments, [&shown](const QString &text) { shown << text; });
    }
    if (joined) {
        QCOMPARE(code, 0);
        QCOMPARE(shown, QStringList());
        // Exactly three names: the join wrote j.DAT beside its inputs and nothing else.
        QCOMPARE(entriesAt(folder), (QList<QByteArray>{"a.DAT", "b.DAT", "j.DAT"}));
        QVERIFY(readFileAt(folder + "/j.DAT").size() > 0);
    } else {
        QCOMPARE(code, 1);
        // The message quotes arguments.last(), the text argumentTexts made from the invalid bytes.
        QCOMPARE(shown, QStringList{"Unable to create output file:\r\n" + arguments.last()});
        QCOMPARE(entriesAt(folder), (QList<QByteArray>{"a.DAT", "b.DAT"}));
    }
    // Checked for both rows: no path ever went through text.
    QCOMPARE(entriesAt(decoy), QList<QByteArray>());
}

void TestProgram::messageBox()
{
    // The box is inspected and closed from the event loop it runs.
    QString title, text;
    int buttons = 0;
    bool hasParent = true;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer closer;
    // msg blocks in the box's own event loop, so the checks run from this timer: it fires every 10
    // ms until a modal QMessageBox is active, stops itself so the box is read once, then clicks Ok
    // or closes the box so msg can return.
    connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        closer.stop();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        hasParent = box->parentWidget() != nullptr;
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->close();
    });
    closer.start(10);
    // Returns only after the timer has closed the box, so the values below are filled in by then.
    msg("File is corrupted:\r\nx.DAT");
    QCOMPARE(title, QString("PLIX Converter"));
    QCOMPARE(text, QString("File is corrupted:\r\nx.DAT"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, 1);
    // hasParent starts true and icon NoIcon, so if the box is never seen these checks fail instead
    // of passing.
    QVERIFY(!hasParent);
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
