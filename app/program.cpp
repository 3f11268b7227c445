/*
 * Decides what one run does from its command line: a lone switch sets its flags, then the
 * arguments either join recorder files without a window or open the wizard.
 */
#include "program.h"

#include "openwizard.h"
#include "recordformat.h"
#include "repairflags.h"

namespace {
struct Switch {
    const char *argument;
    bool *flags[2];
};

// "/fixdate" sets two flags, doRepair and doForce; a null pointer in the second place is skipped.
const Switch Switches[] = {
    {"/anypgn", {&doAnypgn, nullptr}},
    {"/repair", {&doRepair, nullptr}},
    {"/fixdate", {&doRepair, &doForce}},
};

const char JoinArgument[] = "/join";
// Program name, "/join", two inputs and the output.
constexpr int MinJoinArguments = 5;
constexpr int SwitchArguments = 2;
} // namespace

void applySwitches(const QStringList &arguments)
{
    if (arguments.size() != SwitchArguments)
        return;
    for (const Switch &s : Switches) {
        if (arguments.at(1) != QLatin1String(s.argument))
            continue;
        for (bool *flag : s.flags)
            if (flag)
                *flag = true;
    }
}

bool isJoinCommand(const QStringList &arguments)
{
    return arguments.size() >= MinJoinArguments && arguments.at(1) == QLatin1String(JoinArgument);
}

int runProgram(const QStringList &arguments, const MessageFn &message)
{
    applySwitches(arguments);
    if (isJoinCommand(arguments))
        return joinRecordings(arguments.mid(2, arguments.size() - 3), arguments.last(), message);
    return openWizard();
}
