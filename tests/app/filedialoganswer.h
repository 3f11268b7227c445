#pragma once
// Answers the pages' file dialogs in tests.
//
// HookedFileDialog answers through the program's hook with a fixed path (an
// empty one is Cancel) and records the request. RealFileDialog lets the page
// show its real QFileDialog, records how it was set up and accepts it with a
// typed name.

#include "filedialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

class HookedFileDialog
{
public:
    explicit HookedFileDialog(const QString &answer)
    {
        setFileDialogHook([this, answer](const FileDialogRequest &r) {
            ++calls;
            request = r;
            return answer;
        });
    }
    ~HookedFileDialog() { setFileDialogHook({}); }
    HookedFileDialog(const HookedFileDialog &) = delete;
    HookedFileDialog &operator=(const HookedFileDialog &) = delete;

    int calls = 0;
    FileDialogRequest request;
};

class RealFileDialog
{
public:
    struct Seen {
        bool shown = false;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        QFileDialog::ViewMode viewMode = QFileDialog::List;
        QString defaultSuffix;
        QString title;
        QString folder;
        QStringList nameFilters;
        bool confirmsOverwrite = false;
    };

    // Arm before the action that opens the dialog; `typed` is entered as the file name.
    explicit RealFileDialog(const QString &typed)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, typed] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QFileDialog *>(top);
                if (!d || !d->isVisible())
                    continue;
                seen.shown = true;
                seen.acceptMode = d->acceptMode();
                seen.fileMode = d->fileMode();
                seen.viewMode = d->viewMode();
                seen.defaultSuffix = d->defaultSuffix();
                seen.title = d->windowTitle();
                seen.folder = d->directory().absolutePath();
                seen.nameFilters = d->nameFilters();
                seen.confirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
                timer.stop();
                if (typed.isEmpty()) {
                    d->reject();
                } else {
                    d->selectFile(typed);
                    QMetaObject::invokeMethod(d, "accept");
                }
                return;
            }
        });
        timer.start();
    }

    Seen seen;

private:
    QTimer timer;
};
