#pragma once
// Answers the pages' file dialogs in tests.
//
// HookedFileDialog answers through the program's hook with a fixed path (an
// empty one is Cancel) and records the request. RealFileDialog lets the page
// show its real QFileDialog, records how it was set up and accepts it with a
// typed name. TypingFileDialog answers a real dialog as a person does: goes
// to a folder, types the names and clicks the accept button.

#include "filedialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

inline QFileDialog *visibleFileDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QFileDialog *>(top);
        if (d && d->isVisible())
            return d;
    }
    return nullptr;
}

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
            if (QFileDialog *d = visibleFileDialog()) {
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
            }
        });
        timer.start();
    }

    Seen seen;

private:
    QTimer timer;
};

class TypingFileDialog
{
public:
    // Arm before the action that opens the dialog. `typed` goes into the
    // file name field as typed there, e.g. "\"a.DAT\" \"b.DAT\"" for two files.
    TypingFileDialog(const QString &folder, const QString &typed)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, folder, typed] {
            QFileDialog *d = visibleFileDialog();
            if (!d)
                return;
            timer.stop();
            shown = true;
            d->setDirectory(folder);
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *buttons = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (!name || !accept) {
                d->reject();  // not Qt's own dialog: nothing to type into
                return;
            }
            // Without a window manager nobody activates the dialog; the
            // field must hold the focus, or the dialog overwrites what is
            // typed with the file it completes.
            QApplication::setActiveWindow(d);
            name->setFocus();
            name->clear();
            QTest::keyClicks(name, typed);
            acceptEnabled = accept->isEnabled();
            QTest::mouseClick(accept, Qt::LeftButton);
            if (d->isVisible())
                d->reject();  // refused what was typed
        });
        timer.start();
    }

    bool shown = false;
    bool acceptEnabled = false;

private:
    QTimer timer;
};
