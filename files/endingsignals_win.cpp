// Windows: the system ends programs without a signal a program could catch.
#include "endingsignals.h"

void removeUnfinishedOnSignals() {}

bool withoutInterruption(const std::function<bool()> &step)
{
    return step();
}

SignalStack::SignalStack() = default;

SignalStack::~SignalStack() = default;
