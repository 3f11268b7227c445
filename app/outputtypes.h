#pragma once
// What the wizard's pages know of each output type, one row per output type
// code: the type page's description, the page after the output page, the
// output's extension and save filters, the summary's name, whether an
// interval and units apply, and which choice the conversion takes as its
// type's own argument.

// The whole class: the member pointers below take its layout.
#include "wizard.h"

struct WizardOutputType {
    int nextPage;             // the page after the output page
    const char *extension;    // lower case, without the dot
    const char *saveFilter;   // the save dialog's filters, translated in the context "PageOutput"
    const char *summaryName;  // the summary's name of the type, never translated
    bool hasInterval;         // points or records lie an interval apart and carry units
    int Wizard::*typeArgument;  // the choice the converter takes as the type's argument; the raw types take
                                // none, and get the GPX flavour
    const char *description;  // the type page's rich text, shown as it stands
};

// The row of an output type code; null for an unknown code.
const WizardOutputType *wizardOutputType(int type);
// Whether the type's points or records lie an interval apart and carry
// units; false for an unknown code.
bool hasInterval(int type);
