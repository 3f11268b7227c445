#pragma once
// Answers the modal boxes a widget under test opens, so that a test never
// waits for a person: arm it with the button to press before the action that
// shows the box; it records what the box said.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    const QWidget *parent = nullptr;  // the window the box belongs to
};

class ModalAnswer : public QObject
{
    Q_OBJECT
public:
    ModalAnswer();
    // The buttons to press, one per box, in the order the boxes come.
    void answer(std::initializer_list<QMessageBox::StandardButton> buttons);
    void answer(QMessageBox::StandardButton button) { answer({button}); }
    const std::vector<SeenBox> &seen() const { return boxes; }
    // Answers still waiting for a box.
    int pending() const { return int(queue.size()); }
    void clear();

private:
    void poll();

    QTimer timer;
    std::vector<QMessageBox::StandardButton> queue;
    std::vector<SeenBox> boxes;
};
