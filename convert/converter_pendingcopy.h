#pragma once
// A repaired copy written whole during a run, waiting for the output's
// commit: it takes its name with the output, or never.

#include "converter.h"
#include "replacingfile.h"

#include <QCoreApplication>

struct Converter::PendingCopy {
    std::unique_ptr<ReplacingFile> file;
    QString path;  // for messages
};

// "Unable to write repaired file (2):\r\n", followed by the copy's path.
extern const char CopyWriteFailed[];
