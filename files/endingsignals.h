#pragma once
// The signals that end a program: before the program ends, every name it
// listed as unfinished (unfinishedname.h) is removed.

#include <QtGlobal>

#include <functional>
#include <vector>

#ifndef Q_OS_WIN
#include <csignal>
#endif

// From now on every signal that would end the program, and that a program
// may catch, removes every listed name first and then ends the program as
// it would have. A signal ignored from the start (nohup) stays ignored. A
// fault of the program's own (SIGSEGV, abort()) waits a moment for the
// removal; the same signal sent from outside is a request to end, which
// waits, as SIGTERM does, for a step that must be done whole. SIGXFSZ is
// caught and does nothing: a write beyond the file size limit then fails
// and is reported like a full disk, instead of ending the program without a
// word. Called once, at start-up, by the thread that starts the program.
void removeUnfinishedOnSignals();

// Runs `step` whole: a signal that would end the program meanwhile waits
// until it is done (SIGKILL and a power cut cannot be made to wait). For a
// step that must not stop half way, such as writing into an existing file.
bool withoutInterruption(const std::function<bool()> &step);

// A stack of its own for the handler of those signals, in the thread that
// makes it and for as long as it lives: where the thread overflows its own
// stack, the names are still removed. Every thread that may fault (the
// conversion thread) makes one when it starts.
class SignalStack
{
public:
    SignalStack();
    ~SignalStack();
    SignalStack(const SignalStack &) = delete;
    SignalStack &operator=(const SignalStack &) = delete;

private:
#ifndef Q_OS_WIN
    std::vector<char> stack;
    stack_t previous{};
    bool installed = false;
#endif
};
