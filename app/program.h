#pragma once
// What the program does with its command line: set a switch and open the
// wizard, or join recorder files without a window.

#include "join.h"

#include <QStringList>

// Sets the process-wide flag of a switch that is the only argument; any
// other argument, or more than one, sets nothing.
void applySwitches(const QStringList &arguments);

// "/join", at least two inputs and an output.
bool isJoinCommand(const QStringList &arguments);

// Runs the program for its arguments; errors of the join go to `message`.
int runProgram(const QStringList &arguments, const MessageFn &message);
