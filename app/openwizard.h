#pragma once

// The plain start: sets the settings scope and runs the wizard; returns the
// program's exit code.
int openWizard();
