#pragma once
// What the program does with its command line: set a switch and open the
// wizard, or join recorder files without a window.

#include "join.h"

#include <QStringList>

// The arguments left after Qt took out its own, as text in the encoding of
// file names (UTF-8 nearly always); the program name is the first. An
// argument that is not valid in it names no file (nativepath.h): a join
// refuses it rather than write another file.
QStringList programArguments(int argc, char **argv);

// Sets the process-wide flag of a switch that is the only argument; any
// other argument, or more than one, sets nothing.
void applySwitches(const QStringList &arguments);

// "/join", at least two inputs and an output.
bool isJoinCommand(const QStringList &arguments);

// Runs the program for its arguments; errors of the join go to `message`.
int runProgram(const QStringList &arguments, const MessageFn &message);
