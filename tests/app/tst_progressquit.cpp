// The program quitting in the middle of a run. Apart from the other dialog
// tests: once the application has been told to quit, no event loop of this
// process runs again.

#include "pagecheck.h"
#include "runfixture.h"
#include "wizard.h"

#include <QTemporaryDir>

#include <memory>
#include <QtTest>

using namespace runfixture;

namespace {
// Far beyond the time a run over three small files takes to ask, far below
// CTest's limit for the test.
constexpr int QuestionDeadlineMs = 10000;

// Runs the program's main loop until the driver's action ends it. A run that
// never asks would keep the loop going: the deadline ends it and reports
// false.
bool execUntilQuit()
{
    bool ended = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    deadline.start(QuestionDeadlineMs);
    QCoreApplication::exec();
    return !ended;
}

QByteArray noQuestion()
{
    return "the main loop ran on for " + QByteArray::number(QuestionDeadlineMs / 1000)
           + " s: the worker asked nothing about the old file, or the driver found no moment to act after the answer";
}
} // namespace

class TstProgressQuit : public QObject
{
    Q_OBJECT
private slots:
    void quitDuringRun()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath("out.gpx");
        Wizard w(QStringLiteral("/nowhere"));
        w.show();
        chooseWithOldFormat(w, FileTypeGpx, dir, output);
        auto *page = qobject_cast<PageCheck *>(w.page(Wizard::IdCheck));
        QPointer<Converter> worker;
        RunDriver driver(w, [&](ProgressDialog &dialog) {
            worker = dialog.converter();
            QCoreApplication::quit();
        });
        // As the program runs it: the summary's Next inside the main loop.
        bool moved = true;
        QTimer::singleShot(0, page, [&] { moved = page->validatePage(); });
        QVERIFY2(execUntilQuit(), noQuestion().constData());
        QVERIFY(!driver.gaveUp);
        QVERIFY(driver.acted);
        QVERIFY(!moved);
        // Deleting a running thread would have ended the program.
        QVERIFY(!worker || worker->isFinished());
        QVERIFY(!QFileInfo::exists(output));
        QCOMPARE(w.resultText, QString());
    }

    // A dialog shown but not run as a loop of its own: the application's
    // end itself stops the worker and waits for it.
    void quitWithDialogShown()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath("out.csv");
        Wizard w(QStringLiteral("/nowhere"));
        w.show();
        chooseWithOldFormat(w, FileTypeCsv, dir, output);
        std::unique_ptr<ProgressDialog> dialog;
        RunDriver driver(w, [](ProgressDialog &) { QCoreApplication::quit(); });
        QTimer::singleShot(0, &w, [&] {
            dialog = std::make_unique<ProgressDialog>(&w);
            dialog->show();
        });
        QVERIFY2(execUntilQuit(), noQuestion().constData());
        QVERIFY(!driver.gaveUp);
        QVERIFY(driver.acted);
        QVERIFY(dialog);
        QVERIFY(dialog->converter()->isFinished());
        QVERIFY(!QFileInfo::exists(output));
        QCOMPARE(dialog->converter()->resultText, QString());
    }
};

QTEST_MAIN(TstProgressQuit)
#include "tst_progressquit.moc"
