#include "commitobserver.h"
#include "converter.h"
#include "foldertree.h"
#include "hardlink.h"
#include "lockholder.h"
#include "lockwaiters.h"
#include "modalanswer.h"
#include "pagecheck.h"
#include "pagefinal.h"
#include "progressdialog.h"
#include "runfixture.h"
#include "testfiles.h"
#include "wizard.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

using namespace runfixture;

namespace {
// A type code without a branch: its run ends at once, without a word.
constexpr int SilentType = 99;

const QString SkipQuestion = QStringLiteral("Do you want to skip error messages? Press Cancel to abort operation.");
// Far beyond what a step of a small run takes: a guard against a hang only.
constexpr int GuardMs = 60000;
const QString SavingText = QStringLiteral("Please wait while file is saving. You may press Cancel to abort operation.");
const QString WaitingText = QStringLiteral(
    "Another program holds the output file. Waiting until it lets go; press Cancel to stop and keep the old file.");

int flagsOf(Converter &c)
{
    QMutexLocker lock(&c.flagsMutex);
    return c.controlFlags;
}

PageCheck *checkPage(Wizard &w)
{
    return qobject_cast<PageCheck *>(w.page(Wizard::IdCheck));
}

// Holds the worker at one step of the commit, the first time it gets there,
// until the user's Cancel (clicked in the GUI thread) was taken.
class CancelAtStep : public CommitObserver
{
public:
    CancelAtStep(Wizard &w, CommitStep step) : w(w), step(step) {}
    void reached(CommitStep at) override
    {
        if (at != step || held.fetch_add(1) > 0)
            return;
        QMetaObject::invokeMethod(
            &w,
            [this] {
                if (auto *dialog = w.findChild<ProgressDialog *>())
                    cancelButton(*dialog)->click();
            },
            Qt::BlockingQueuedConnection);
    }
    std::atomic<int> held{0};

private:
    Wizard &w;
    const CommitStep step;
};
// Ends the process `pid` when the run has not ended long after the user's
// action (finish() not called in time): the test then fails instead of
// hanging. From a thread of its own, since a hung GUI thread runs no timer.
class HangGuard
{
public:
    explicit HangGuard(pid_t pid)
        : thread([this, pid] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!ended.wait_for(lock, std::chrono::milliseconds(GuardMs), [this] { return over; })) {
                  fired = true;
                  ::kill(pid, SIGKILL);
              }
          })
    {
    }
    ~HangGuard() { finish(); }
    // The run has ended: whether the guard had to end the process first.
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            over = true;
        }
        ended.notify_all();
        if (thread.joinable())
            thread.join();
        return fired;
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    bool fired = false;
    std::thread thread;
};
} // namespace

class TstProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = SilentType;
        ProgressDialog dialog(&w);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Saving..."));
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        QCOMPARE(dialog.size(), QSize(400, 154));
        QCOMPARE(dialog.maximumSize(), QSize(400, 154));
        QCOMPARE(dialog.parent(), &w);
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->text(),
                 QStringLiteral("Please wait while file is saving. You may press Cancel to abort operation."));
        auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString());
        QAbstractButton *cancel = cancelButton(dialog);
        QVERIFY(cancel);
        QCOMPARE(dialog.findChild<QDialogButtonBox *>()->buttons().size(), 1);
        dialog.SetProgress(42);
        QCOMPARE(bar->value(), 42);
        // A run that ends without a word and without Cancel is done.
        QCOMPARE(dialog.exec(), int(ProgressDialog::Done));
    }

    void messages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("question");
        QTest::newRow("1 Yes") << "1q" << int(QMessageBox::Yes) << 0x1 << 0 << true;
        QTest::newRow("1 No") << "1q" << int(QMessageBox::No) << 0 << 0 << true;
        QTest::newRow("1 Cancel") << "1q" << int(QMessageBox::Cancel) << 0x10 << 1 << true;
        QTest::newRow("3 Yes") << "3q" << int(QMessageBox::Yes) << 0x3 << 0 << true;
        QTest::newRow("0 Yes") << "0q" << int(QMessageBox::Yes) << 0 << 0 << true;
        QTest::newRow("empty") << "" << int(QMessageBox::Ok) << 0 << 2 << false;
        QTest::newRow("letter") << "x" << int(QMessageBox::Ok) << 0 << 2 << false;
        QTest::newRow("blank first") << " 1q" << int(QMessageBox::Ok) << 0 << 2 << false;
        // Digits of other scripts are not the question's digit.
        QTest::newRow("arabic-indic 3") << QString::fromUtf8("\u0663q") << int(QMessageBox::Ok) << 0 << 2 << false;
        QTest::newRow("fullwidth 1") << QString::fromUtf8("\uFF11q") << int(QMessageBox::Ok) << 0 << 2 << false;
    }

    void messages()
    {
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(int, flags);
        QFETCH(int, outcome);
        QFETCH(bool, question);
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = SilentType;
        ProgressDialog dialog(&w);
        ModalAnswer boxes;
        boxes.answer(QMessageBox::StandardButton(answer));
        dialog.ShowMessage(text);
        QCOMPARE(boxes.seen().size(), size_t(1));
        const SeenBox &box = boxes.seen().front();
        QCOMPARE(box.title, QStringLiteral("File error"));
        if (question) {
            QCOMPARE(box.text, text.mid(1));
            QCOMPARE(box.icon, QMessageBox::Question);
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            QCOMPARE(box.defaultButton, QMessageBox::Cancel);
        } else {
            QCOMPARE(box.text, text);
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box.defaultButton, QMessageBox::Ok);
        }
        QCOMPARE(flagsOf(*dialog.converter()), flags);
        QCOMPARE(dialog.exec(), outcome);
    }

    // The last word counts: Cancel after a fatal message gives a stop.
    void cancelAfterFatal()
    {
        Wizard w(QStringLiteral("/nowhere"));
        w.fileType = SilentType;
        ProgressDialog dialog(&w);
        ModalAnswer boxes;
        boxes.answer(QMessageBox::Ok);
        dialog.ShowMessage(QStringLiteral("broken"));
        cancelButton(dialog)->click();
        QVERIFY(!cancelButton(dialog)->isEnabled());
        QCOMPARE(flagsOf(*dialog.converter()), int(FlagStop));
        QCOMPARE(dialog.exec(), int(ProgressDialog::Stopped));
    }

    // A small conversion of each type through the summary page's Next: the
    // wizard moves on to the final page with the converter's result.
    void eachType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("GPX") << int(FileTypeGpx) << "gpx";
        QTest::newRow("CSV") << int(FileTypeCsv) << "csv";
        QTest::newRow("log book") << int(FileTypeLogBook) << "odt";
        QTest::newRow("OpenSkipper") << int(FileTypeOpenSkipper) << "xml";
        QTest::newRow("CanBoat") << int(FileTypeCanBoat) << "log";
        QTest::newRow("CAN log") << int(FileTypeCanLog) << "can";
        QTest::newRow("devices") << int(FileTypeDevices) << "csv";
    }

    void eachType()
    {
        QFETCH(int, type);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString output = dir.filePath("out." + suffix);
        Wizard w(QStringLiteral("/nowhere"));
        choose(w, type, {recording(dir, "a.DAT")}, output);
        if (type == FileTypeLogBook)
            w.templateFile = QStringLiteral(PLIX_DEFAULT_TEMPLATE);
        w.setStartId(Wizard::IdCheck);
        w.show();
        w.restart();
        QCOMPARE(w.currentId(), int(Wizard::IdCheck));
        ModalAnswer boxes;
        boxes.answer({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        w.next();
        for (const SeenBox &box : boxes.seen())
            qWarning("box: %s", qPrintable(box.text));
        QVERIFY(boxes.seen().empty());
        QCOMPARE(w.currentId(), int(Wizard::IdFinal));
        QVERIFY(!w.resultText.isEmpty());
        QVERIFY(QFileInfo(output).isFile());
        QVERIFY2(w.resultText.contains(QString::number(QFileInfo(output).size()) + " bytes"),
                 qPrintable(w.resultText));
        auto *label = w.page(Wizard::IdFinal)->findChild<QLabel *>(QStringLiteral("label"));
        QCOMPARE(label->text(), "The job is succesfully finished. " + w.resultText);
    }

    // Cancel in the middle of a run: the dialog stays open until the worker
    // has finished; the file at the output path is the one from before, and
    // nothing of the run is left beside it.
    void cancelDuringRun_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("GPX") << int(FileTypeGpx);
        QTest::newRow("CAN log") << int(FileTypeCanLog);
    }

    void cancelDuringRun()
    {
        QFETCH(int, type);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QString output = dir.filePath("out/out.gpx");
        const QByteArray older("an older track");
        QVERIFY(writeFile(output, older));
        Wizard w(QStringLiteral("/nowhere"));
        chooseWithOldFormat(w, type, dir, output);
        w.resultText = QStringLiteral("from before");
        PageCheck *page = checkPage(w);
        page->initializePage();
        QVERIFY(page->summary().contains("File is EXIST and will be replaced."));
        RunDriver driver(w, [](ProgressDialog &dialog) { cancelButton(dialog)->click(); });
        QVERIFY(!page->validatePage());
        QVERIFY(!driver.gaveUp);
        QVERIFY(driver.acted);
        QVERIFY(driver.question.endsWith(SkipQuestion));
        QVERIFY(driver.visibleAfter);
        QVERIFY(!driver.cancelEnabledAfter);
        QCOMPARE(readFile(output), older);
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"out.gpx"});
        QCOMPARE(w.resultText, QString());
        QVERIFY(page->summary().contains("File is EXIST and will be replaced."));
    }

    // Cancel at the steps of the output's commit, held there on purpose:
    // before it begins the run stops and the earlier file stays; once it has
    // begun (during the flush, or after the rename) the run completes and
    // ends like any finished run, never as stopped.
    void cancelAroundTheCommit_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("completes");
        const struct {
            const char *name;
            int type;
        } types[] = {{"GPX", FileTypeGpx},
                     {"CSV", FileTypeCsv},
                     {"log book", FileTypeLogBook},
                     {"LOG", FileTypeCanBoat},
                     {"devices", FileTypeDevices}};
        for (const auto &t : types) {
            QTest::addRow("%s, before the commit", t.name) << t.type << int(CommitStep::Deciding) << false;
            QTest::addRow("%s, during the flush", t.name) << t.type << int(CommitStep::Flushing) << true;
            QTest::addRow("%s, after the rename", t.name) << t.type << int(CommitStep::Renamed) << true;
        }
    }

    void cancelAroundTheCommit()
    {
        QFETCH(int, type);
        QFETCH(int, step);
        QFETCH(bool, completes);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QString output = dir.filePath("out/out.file");
        const QByteArray older("an older output");
        QVERIFY(writeFile(output, older));
        Wizard w(QStringLiteral("/nowhere"));
        choose(w, type, {recording(dir, "a.DAT")}, output);
        w.templateFile = QStringLiteral(PLIX_DEFAULT_TEMPLATE);
        // The worker waits at the step until the user's Cancel was taken.
        CancelAtStep observer(w, CommitStep(step));
        installCommitObserver(&observer);
        ModalAnswer boxes;
        boxes.answer({QMessageBox::Ok});
        const bool finished = checkPage(w)->validatePage();
        installCommitObserver(nullptr);
        const std::atomic<int> &held = observer.held;
        QCOMPARE(held.load(), 1);
        QVERIFY(boxes.seen().empty());
        QCOMPARE(finished, completes);
        const QByteArray now = readFile(output);
        QCOMPARE(now != older, completes);
        QCOMPARE(w.resultText.isEmpty(), !completes);
        if (completes)
            QVERIFY2(w.resultText.contains(QString::number(now.size()) + " bytes"), qPrintable(w.resultText));
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"out.file"});
    }

    // Escape and the window's close button ask for a stop but do not close.
    void escapeAndCloseButton_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }

    void escapeAndCloseButton()
    {
        QFETCH(bool, escape);
        QTemporaryDir dir;
        const QString output = dir.filePath("out.csv");
        Wizard w(QStringLiteral("/nowhere"));
        chooseWithOldFormat(w, FileTypeCsv, dir, output);
        bool closed = true;
        RunDriver driver(w, [&](ProgressDialog &dialog) {
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                closed = dialog.close();
        });
        QVERIFY(!checkPage(w)->validatePage());
        QVERIFY(!driver.gaveUp);
        QVERIFY(driver.acted);
        QVERIFY(driver.visibleAfter);
        QVERIFY(driver.cancelEnabledAfter);
        if (!escape)
            QVERIFY(!closed);
        QVERIFY(!QFileInfo::exists(output));
    }

    // The dialog's loop ended from outside returns 0 from QDialog: without
    // the worker having finished, that run was stopped, and it is waited for.
    void endedFromOutside_data()
    {
        QTest::addColumn<bool>("closeWizard");
        QTest::newRow("dialog hidden") << false;
        QTest::newRow("wizard closed") << true;
    }

    void endedFromOutside()
    {
        QFETCH(bool, closeWizard);
        QTemporaryDir dir;
        const QString output = dir.filePath("out.gpx");
        Wizard w(QStringLiteral("/nowhere"));
        w.show();
        chooseWithOldFormat(w, FileTypeGpx, dir, output);
        QPointer<Converter> worker;
        RunDriver driver(w, [&](ProgressDialog &dialog) {
            worker = dialog.converter();
            if (closeWizard)
                w.close();
            else
                dialog.hide();
        });
        QVERIFY(!checkPage(w)->validatePage());
        QVERIFY(!driver.gaveUp);
        QVERIFY(driver.acted);
        QVERIFY(worker);
        QVERIFY(worker->isFinished());
        QVERIFY(!QFileInfo::exists(output));
        QCOMPARE(w.resultText, QString());
    }

    // Closed while the worker waits for an answer: nothing may wait for the
    // worker then; the stop takes effect once the box is answered.
    void wizardClosedDuringQuestion()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath("out.gpx");
        Wizard w(QStringLiteral("/nowhere"));
        w.show();
        chooseWithOldFormat(w, FileTypeGpx, dir, output);
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &w, [&] {
            if (QMessageBox *box = visibleBox()) {
                poll.stop();
                w.close();
                box->button(QMessageBox::Yes)->click();
            }
        });
        poll.start();
        QVERIFY(!checkPage(w)->validatePage());
        QVERIFY(!poll.isActive());
        QVERIFY(!QFileInfo::exists(output));
    }

    // The output has a second name, so the run writes into the file itself,
    // and another program (flock(1)) holds it. While the run waits, the
    // dialog says so; every way of stopping ends the wait at once, while
    // that program still holds the file, which stays as it was. When that
    // program lets go, the run goes on and the dialog says again that it saves.
    void anotherProgramHoldsTheOutput_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("completes");
        QTest::newRow("Cancel button") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("dialog closed") << "close dialog" << false;
        QTest::newRow("wizard closed") << "close wizard" << false;
        QTest::newRow("the other program lets go") << "let go" << true;
    }

    void anotherProgramHoldsTheOutput()
    {
        QFETCH(QString, action);
        QFETCH(bool, completes);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QString output = dir.filePath("out/out.gpx");
        const QString second = dir.filePath("out/second.gpx");
        const QByteArray older("an older track");
        QVERIFY(writeFile(output, older) && hardLink(output, second));
        Wizard w(QStringLiteral("/nowhere"));
        w.show();
        choose(w, FileTypeGpx, {recording(dir, "a.DAT")}, output);
        FlockHolder holder(output);
        QVERIFY2(holder.holds(), "flock(1) did not take the file");

        QString shownWhileWaiting;
        QString shownAfterTheWait;
        std::unique_ptr<HangGuard> guard;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &w, [&] {
            auto *dialog = w.findChild<ProgressDialog *>();
            auto *label = dialog ? dialog->findChild<QLabel *>(QStringLiteral("label")) : nullptr;
            // Acts once the run waits: the dialog says so, and the kernel
            // lists the run's wait for the lock.
            if (!label || label->text() == SavingText || waitersOn(output).isEmpty())
                return;
            poll.stop();
            shownWhileWaiting = label->text();
            // Runs after the dialog's own slot for the same signal.
            connect(dialog->converter(), &Converter::WaitingForOutput, dialog,
                    [label, &shownAfterTheWait](bool waiting) {
                        if (!waiting)
                            shownAfterTheWait = label->text();
                    });
            if (!completes)
                guard = std::make_unique<HangGuard>(pid_t(holder.pid()));
            if (action == "cancel")
                cancelButton(*dialog)->click();
            else if (action == "escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (action == "close dialog")
                dialog->close();
            else if (action == "close wizard")
                w.close();
            else
                holder.letGo();
        });
        poll.start();
        // A run that never says it waits would wait for ever.
        QTimer::singleShot(GuardMs, &w, [&poll, &holder] {
            if (poll.isActive())
                holder.letGo();
        });
        ModalAnswer boxes;
        boxes.answer({QMessageBox::Ok});
        const bool finished = checkPage(w)->validatePage();
        poll.stop();
        const bool heldAtTheEnd = guard && !guard->finish();
        const bool nobodyWaits = waitersOn(output).isEmpty();
        holder.letGo();
        QCOMPARE(shownWhileWaiting, WaitingText);
        QCOMPARE(shownAfterTheWait, SavingText);
        QVERIFY(boxes.seen().empty());
        QCOMPARE(finished, completes);
        QVERIFY2(nobodyWaits, "a process of the run still waits for the output");
        QCOMPARE(folderEntries(dir.filePath("out")), (QStringList{"out.gpx", "second.gpx"}));
        const QByteArray now = readFile(output);
        QCOMPARE(readFile(second), now);
        if (completes) {
            QVERIFY(now != older);
            QVERIFY2(w.resultText.contains(QString::number(now.size()) + " bytes"), qPrintable(w.resultText));
            return;
        }
        QVERIFY2(heldAtTheEnd, "the stop waited for the program that holds the output");
        QCOMPARE(now, older);
        QCOMPARE(w.resultText, QString());
        if (action == "close wizard")
            QVERIFY(!w.isVisible());
    }

    // A message of the converter that starts with a digit is a question; only
    // the question about a file may do so.
    void onlyTheQuestionLeadsWithADigit()
    {
        // Every text the converter passes through translation.
        const QRegularExpression literal(
            QStringLiteral("(?:\\btr\\(|QT_TRANSLATE_NOOP\\(\\s*\"Converter\"\\s*,)\\s*\"(.)"));
        QDirIterator it(QStringLiteral(PLIX_SOURCE_DIR "/convert"), {"*.cpp", "*.h"}, QDir::Files);
        int texts = 0;
        while (it.hasNext()) {
            QFile source(it.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString code = QString::fromUtf8(source.readAll());
            auto matches = literal.globalMatch(code);
            while (matches.hasNext()) {
                const QRegularExpressionMatch m = matches.next();
                ++texts;
                QVERIFY2(!m.captured(1).at(0).isDigit(), qPrintable(it.filePath() + ": " + m.captured(0)));
            }
        }
        QVERIFY(texts > 0);

        // And the messages of runs that fail, with paths and numbers in them.
        QTemporaryDir dir;
        const QString damaged = oldFormat(dir, "1.DAT");
        const QString good = recording(dir, "2.DAT");
        struct Case {
            int type;
            QStringList files;
            QString output;
            int interval;
        };
        const Case cases[] = {
            {FileTypeGpx, {}, dir.filePath("3 no data.gpx"), 10},
            {FileTypeCsv, {damaged}, dir.filePath("4.csv"), 10},
            {FileTypeGpx, {good}, dir.filePath("5.gpx"), 0},
            {FileTypeCsv, {good}, good, 10},
            {FileTypeGpx, {good}, dir.filePath("6/no/such/folder.gpx"), 10},
        };
        for (const Case &c : cases) {
            Converter converter(c.type, {}, {}, c.output, c.files, c.interval, OptUnitMask, 0, {}, 0);
            QStringList seen;
            connect(&converter, &Converter::ShowMessage, &converter, [&](const QString &text) { seen << text; },
                    Qt::DirectConnection);
            converter.start();
            QVERIFY(converter.wait(60000));
            QVERIFY(!seen.isEmpty());
            for (const QString &text : qAsConst(seen)) {
                if (text.endsWith(SkipQuestion))
                    QVERIFY2(text.startsWith('1') && !text.at(1).isDigit(), qPrintable(text));
                else
                    QVERIFY2(text.isEmpty() || !text.at(0).isDigit(), qPrintable(text));
            }
        }
    }
};

QTEST_MAIN(TstProgressDialog)
#include "tst_progressdialog.moc"
