#pragma once
// The independent checks of the raw-data outputs (rawcheck.py beside this
// header): canboat's analyzerjs decodes the LOG and the capture alike, the
// script's own frame reader reassembles the CAN log, python's csv module
// reads the device list.

#include "tools.h"

#include <QString>
#include <QStringList>

// Where scripts/test installs canboat's analyzerjs; the file may be absent.
QString canboatAnalyzer();

// The fast-packet PGNs, comma-separated, for the CAN log's frame reader.
QString fastPacketPgns();

// Runs rawcheck.py with the given mode and arguments.
ToolRun runRawCheck(const QString &python, const QStringList &args);

// The OpenSkipper file opens no root element after its XML declaration
// (it closes one at its end): writes a copy to `wrappedPath` that opens it,
// for xmllint. Empty on success, else what went wrong.
QString wrapOpenSkipper(const QString &xml, const QString &wrappedPath);

// Fails or skips (see PLIX_CHECKER_MISSING) without node and the analyzer.
#define PLIX_REQUIRE_ANALYZER(nodeVar)                                                                           \
    PLIX_REQUIRE_TOOL(nodeVar, "node");                                                                          \
    if (!QFile::exists(canboatAnalyzer()))                                                                        \
    PLIX_CHECKER_MISSING(QStringLiteral("canboat's analyzerjs is not installed (scripts/test installs it)"))
