/*
 * Polls the top-level widgets every 10 ms and rejects each visible dialog of the given class,
 * recording its title.
 */
#include "dialogcanceller.h"

#include <QApplication>
#include <QDialog>

DialogCanceller::DialogCanceller(const char *className)
    : className(className)
{
    // Runs inside whatever event loop the code under test started.
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &DialogCanceller::poll);
    timer.start();
}

void DialogCanceller::poll()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        // Hidden dialogs are skipped, so a rejected dialog is not counted again while it stays
        // hidden.
        if (!dialog || !dialog->isVisible() || !dialog->inherits(className.constData()))
            continue;
        titles << dialog->windowTitle();
        dialog->reject();
    }
}
