#include "msg.h"
#include "program.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Takes out the options Qt understands itself; argc follows.
    QApplication app(argc, argv);
    return runProgram(programArguments(argc, argv), msg);
}
