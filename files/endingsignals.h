#pragma once
// The signals that end a program: before the program ends, every name it
// listed as unfinished (unfinishedname.h) is removed.

#include <functional>

// From now on every signal that would end the program, and that a program
// may catch, removes every listed name first and then ends the program as
// it would have. A signal ignored from the start (nohup) stays ignored.
// SIGXFSZ is ignored: a write beyond the file size limit then fails and is
// reported like a full disk, instead of ending the program without a word.
// Called once, at start-up.
void removeUnfinishedOnSignals();

// Runs `step` whole: a signal that would end the program meanwhile waits
// until it is done (SIGKILL and a power cut cannot be made to wait). For a
// step that must not stop half way, such as writing into an existing file.
bool withoutInterruption(const std::function<bool()> &step);
