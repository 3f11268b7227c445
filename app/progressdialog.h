#pragma once
// Runs one conversion: builds the converter from the wizard's choices,
// starts its thread, shows its progress, answers its messages and questions
// and lets the user stop it. It closes only when the thread has finished;
// exec() then says how the run ended.

#include <QDialog>
#include <QString>

#include <memory>

class QAbstractButton;
class Converter;
class Wizard;

namespace Ui {
class ProgressDialog;
}

class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    // How a run ended: exec()'s result.
    enum Outcome : int {
        Done = 0,
        Stopped = 1,  // by the user, or because the program or the wizard closed
        Failed = 2,   // after a fatal message
    };

    // Starts the conversion.
    explicit ProgressDialog(Wizard *wizard);
    ~ProgressDialog() override;

    // The outcome of the run. The run has ended (its thread finished) when
    // this returns, also when the loop was ended from outside.
    int exec() override;

    // The worker of this run; its result text is meaningful once exec() returned.
    Converter *converter() const { return convThread.get(); }

public slots:
    void ThreadFinished();
    void ShowMessage(QString text);
    void SetProgress(int progress);
    // The worker waits for another program that holds the output (true), or
    // no longer (false): the label says so, and Cancel still stops it.
    void ShowWaiting(bool waiting);
    // Escape, the window's close button and Cancel: ask the worker to stop,
    // but stay open until it has.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton *button);

private:
    // The converter outlives the dialog until the event loop deletes it: a
    // queued signal of its thread may still be on its way.
    struct DeleteLater {
        void operator()(Converter *converter) const;
    };

    void requestStop();
    void setFlags(int bits);
    // The run must end now (the program quits, the wizard closes): stop the
    // worker and wait for it, so that it removes a stopped output itself.
    void endRun();
    // Waits for the worker while answering its messages without boxes: it
    // may be blocked in one.
    void stopAndWait();

    std::unique_ptr<Ui::ProgressDialog> ui;
    std::unique_ptr<Converter, DeleteLater> convThread;
    QString savingText;  // the label's text while no wait is shown
    int outcome = Done;
    bool finishedSeen = false;
    bool ending = false;
    bool inMessage = false;  // a box of the worker's message is open
};
