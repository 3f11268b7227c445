#include "endingsignals.h"
#include "msg.h"
#include "nativepath.h"
#include "program.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Takes out the options Qt understands itself; argc follows.
    QApplication app(argc, argv);
    // A logout or a kill during a conversion or a join leaves nothing half written.
    removeUnfinishedOnSignals();
    // The arguments Qt left, as text that names exactly the files given,
    // or none (nativepath.h).
    return runProgram(argumentTexts(argc, argv), msg);
}
