#include "progressdialog.h"

#include "ui_progressdialog.h"

#include "converter.h"
#include "outputtypes.h"
#include "wizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>
#include <climits>

namespace {
// How often the GUI thread looks at a worker it waits for, in ms.
constexpr unsigned long WaitSliceMs = 20;

// The converter's argument that depends on the output type.
int typeArgument(const Wizard &wizard)
{
    const WizardOutputType *type = wizardOutputType(wizard.fileType);
    return wizard.*(type ? type->typeArgument : &Wizard::xmlSchema);
}

int intervalSeconds(qint64 seconds)
{
    return int(std::clamp<qint64>(seconds, INT_MIN, INT_MAX));
}
} // namespace

void ProgressDialog::DeleteLater::operator()(Converter *converter) const
{
    converter->deleteLater();
}

ProgressDialog::ProgressDialog(Wizard *wizard)
    : QDialog(wizard)
    , ui(std::make_unique<Ui::ProgressDialog>())
{
    ui->setupUi(this);

    convThread.reset(new Converter(wizard->fileType, wizard->rangeStart, wizard->rangeEnd, wizard->outputFile,
                                   wizard->files, intervalSeconds(wizard->timeInterval), wizard->optionBits,
                                   typeArgument(*wizard), wizard->templateFile, wizard->columnSeparator));
    connect(convThread.get(), &Converter::ShowMessage, this, &ProgressDialog::ShowMessage,
            Qt::BlockingQueuedConnection);
    connect(convThread.get(), &QThread::finished, this, &ProgressDialog::ThreadFinished);
    connect(convThread.get(), &Converter::SetProgress, this, &ProgressDialog::SetProgress);
    connect(convThread.get(), &Converter::WaitingForOutput, this, &ProgressDialog::ShowWaiting);
    savingText = ui->label->text();

    // A run must not outlive the program or the wizard: the worker removes a
    // stopped output itself, and a running thread must not be destroyed.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ProgressDialog::endRun);
    wizard->installEventFilter(this);

    convThread->start();
}

ProgressDialog::~ProgressDialog()
{
    if (convThread->isRunning())
        stopAndWait();
}

int ProgressDialog::exec()
{
    // The thread's end may already have been delivered (by a box's loop):
    // nothing would close the dialog any more.
    if (!finishedSeen)
        QDialog::exec();
    // A loop ended from outside (the program quitting, a session ending)
    // returns without the thread having finished: that run did not complete.
    if (!finishedSeen && !convThread->isFinished())
        endRun();
    convThread->wait();
    return outcome;
}

void ProgressDialog::ThreadFinished()
{
    finishedSeen = true;
    done(outcome);
}

void ProgressDialog::ShowMessage(QString text)
{
    // Only "0" to "9": another script's digit begins a plain message.
    const bool question = !text.isEmpty() && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
    if (ending) {
        // Nobody is left to answer: a question counts as Cancel.
        if (question)
            requestStop();
        return;
    }
    // The worker waits for this box: no one may wait for the worker meanwhile.
    const QScopedValueRollback<bool> answering(inMessage, true);
    if (question) {
        const int digit = text.at(0).unicode() - '0';
        const QMessageBox::StandardButton answer =
            QMessageBox::question(this, tr("File error"), text.mid(1),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            setFlags(digit);
        } else if (answer == QMessageBox::Cancel) {
            requestStop();
        }
        return;
    }
    QMessageBox::critical(this, tr("File error"), text, QMessageBox::Ok, QMessageBox::Ok);
    outcome = Failed;
}

void ProgressDialog::SetProgress(int progress)
{
    ui->progressBar->setValue(progress);
}

void ProgressDialog::ShowWaiting(bool waiting)
{
    ui->label->setText(waiting ? tr("Another program holds the output file. Waiting until it lets go; "
                                    "press Cancel to stop and keep the old file.")
                               : savingText);
}

void ProgressDialog::reject()
{
    requestStop();
}

void ProgressDialog::on_buttonBox_clicked(QAbstractButton *button)
{
    requestStop();
    button->setEnabled(false);
}

bool ProgressDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Close)
        endRun();
    return QDialog::eventFilter(watched, event);
}

void ProgressDialog::requestStop()
{
    // Once the output's commit has begun the run completes: it ends as done
    // (or failed), never as stopped, since the earlier file is gone by then.
    if (convThread->requestStop())
        outcome = Stopped;
}

void ProgressDialog::setFlags(int bits)
{
    QMutexLocker lock(&convThread->flagsMutex);
    convThread->controlFlags |= bits;
}

void ProgressDialog::endRun()
{
    if (!convThread->isRunning())
        return;
    stopAndWait();
}

void ProgressDialog::stopAndWait()
{
    ending = true;
    requestStop();
    // Called from inside a box of a message: the worker goes on (and meets
    // the stop) only when the box has been answered.
    if (inMessage)
        return;
    // Only this dialog's queued calls: a worker blocked in a message needs
    // its answer, and nothing else of the program runs meanwhile.
    while (!convThread->wait(WaitSliceMs))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
