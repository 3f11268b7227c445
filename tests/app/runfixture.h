#pragma once
// Conversions run through the progress dialog in widget tests: small
// recordings made with the test kit, and a driver that acts on the dialog at
// a known moment of a run.

#include "converter.h"
#include "datbuilder.h"
#include "optionmask.h"
#include "progressdialog.h"
#include "wizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace runfixture {

// 2021-07-01 06:00:00 UTC.
constexpr qint64 T0 = 1625119200000;

// A recording of `minutes` minutes with times and positions, and a device
// that announces itself, so that every output type has something to write.
inline QString recording(const QTemporaryDir &dir, const QString &name, int minutes = 3)
{
    DatBuilder b;
    b.start(T0);
    b.advance(50).message(60928, QByteArray::fromHex("0102030405060708"), 3);
    b.advance(50).message(126996, QByteArray(134, ' '), 3);
    for (int second = 0; second < minutes * 60; second += 10) {
        b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(100).message(129025, DatBuilder::position129025(50.1, -1.5), 3);
        b.advance(9800);
    }
    b.finish();
    return b.save(dir, name);
}

// A file of an older format: the worker asks whether to skip it.
inline QString oldFormat(const QTemporaryDir &dir, const QString &name)
{
    DatBuilder b;
    b.signature(0, "PLIX v03").frame(10, DatBuilder::canId(127250), QByteArray(8, '\1')).finish();
    return b.save(dir, name);
}

// The wizard's choices for one run.
inline void choose(Wizard &w, int type, const QStringList &files, const QString &output)
{
    w.fileType = type;
    w.files = files;
    w.outputFile = output;
    w.timeInterval = 10;
    w.optionBits = OptUnitMask;
    w.rangeStart = QDateTime();
    w.rangeEnd = QDateTime();
}

// A run over [recording, old format, recording] in `dir`, the files the
// progress driver below acts on.
inline void chooseWithOldFormat(Wizard &w, int type, const QTemporaryDir &dir, const QString &output)
{
    choose(w, type, {recording(dir, "a.DAT"), oldFormat(dir, "b.DAT"), recording(dir, "c.DAT")}, output);
}

inline QAbstractButton *cancelButton(ProgressDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(QDialogButtonBox::Cancel) : nullptr;
}

inline QMessageBox *visibleBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Acts on the progress dialog in the middle of a run over [recording, old
// format, recording]: answers the worker's question about the old file with
// No, then holds the worker at its next progress value, with the first
// recording already written, until a stop is requested. `action` runs on the
// GUI thread while the worker is held; it must make the run stop.
class RunDriver : public QObject
{
public:
    RunDriver(Wizard &wizard, std::function<void(ProgressDialog &)> action)
        : wizard(wizard), action(std::move(action))
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &RunDriver::poll);
        timer.start();
    }

    bool acted = false;
    bool visibleAfter = false;       // the dialog after the action
    bool cancelEnabledAfter = false; // its Cancel button after the action
    QString question;
    std::atomic<bool> gaveUp{false}; // the worker waited in vain for a stop

private:
    void poll()
    {
        auto *dialog = wizard.findChild<ProgressDialog *>();
        if (!dialog)
            return;
        if (!hooked) {
            QMessageBox *box = visibleBox();
            if (!box)
                return;
            hooked = true;
            question = box->text();
            hold(*dialog->converter());
            box->button(QMessageBox::No)->click();
            return;
        }
        if (!held.load())
            return;
        timer.stop();
        QPointer<ProgressDialog> guard(dialog);
        QAbstractButton *cancel = cancelButton(*dialog);
        acted = true;
        action(*dialog);
        if (guard) {
            visibleAfter = guard->isVisible();
            cancelEnabledAfter = cancel && cancel->isEnabled();
        }
    }

    // Runs on the worker's thread, inside its progress signal.
    void hold(Converter &converter)
    {
        connect(
            &converter, &Converter::SetProgress, &converter,
            [this, &converter](int) {
                if (held.exchange(true))
                    return;
                const QDeadlineTimer deadline(10000);
                for (;;) {
                    {
                        QMutexLocker lock(&converter.flagsMutex);
                        if (converter.controlFlags & FlagStop)
                            return;
                    }
                    if (deadline.hasExpired()) {
                        gaveUp = true;
                        return;
                    }
                    QThread::msleep(2);
                }
            },
            Qt::DirectConnection);
    }

    Wizard &wizard;
    std::function<void(ProgressDialog &)> action;
    QTimer timer;
    bool hooked = false;
    std::atomic<bool> held{false};
};

} // namespace runfixture
