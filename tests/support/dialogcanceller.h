#pragma once
// Cancels a dialog as soon as it is shown, for code under test that shows a
// window and runs an event loop until the window closes. Records the titles
// of the dialogs it cancelled.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

class DialogCanceller : public QObject
{
    Q_OBJECT
public:
    // Dialogs of this class (or derived from it) are cancelled.
    explicit DialogCanceller(const char *className);
    QStringList titles;

private:
    void poll();

    QByteArray className;
    QTimer timer;
};
