#include "modalanswer.h"

#include <QAbstractButton>
#include <QApplication>

ModalAnswer::ModalAnswer()
{
    // A nested event loop of the box keeps running the timer.
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalAnswer::poll);
}

void ModalAnswer::answer(std::initializer_list<QMessageBox::StandardButton> buttons)
{
    queue.insert(queue.end(), buttons.begin(), buttons.end());
    timer.start();
}

void ModalAnswer::clear()
{
    queue.clear();
    boxes.clear();
    timer.stop();
}

void ModalAnswer::poll()
{
    if (queue.empty()) {
        timer.stop();
        return;
    }
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *candidate = qobject_cast<QMessageBox *>(w);
        if (candidate && candidate->isVisible())
            box = candidate;
    }
    if (!box)
        return;
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget()});
    const QMessageBox::StandardButton which = queue.front();
    queue.erase(queue.begin());
    if (QAbstractButton *b = box->button(which))
        b->click();
    else
        box->reject();  // a button the box does not have: record it and close anyway
}
