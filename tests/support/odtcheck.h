#pragma once
// Independent readers of ODT documents: odfpy (Debian's python3-odf, through
// /usr/bin/python3, since a python3 elsewhere on PATH may not see it), and
// LibreOffice headless printing to PDF, read back with poppler's pdftotext.
// Tests skip when a reader is missing (fail under PLIX_REQUIRE_CHECKERS).

#include "tools.h"

#include <QString>
#include <QStringList>
#include <QtTest>

// The python that has odfpy; empty when there is none.
QString odfPython();

// Loads the document with odfpy and gives the text of every paragraph in
// document order. False with odfpy's complaint when it cannot load it.
bool odfParagraphs(const QString &odt, QStringList &paragraphs, QString &error);

// LibreOffice and poppler's tools, all present.
bool officeAvailable();

// Converts the document to PDF with LibreOffice (a profile of its own under
// `workDir`) and gives the text of each printed page (pdftotext -layout).
// False with the reason when any step fails.
bool printedPages(const QString &odt, const QString &workDir, QStringList &pages, QString &error);

#define PLIX_REQUIRE_ODFPY()                                                                                       \
    if (odfPython().isEmpty())                                                                                     \
    PLIX_CHECKER_MISSING("odfpy (python3-odf) not installed")

#define PLIX_REQUIRE_OFFICE()                                                                                      \
    if (!officeAvailable())                                                                                        \
    PLIX_CHECKER_MISSING("LibreOffice or poppler-utils not installed")
