#pragma once
// Read errors as a failing memory card gives them: strace's fault injection
// makes the reads of one file fail. The reader opens its files itself, so a
// test that needs such errors in-process runs its own test function again,
// in a child under strace; a built program is run so directly.

#include "datbuilder.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace readfault {

// How the reads of the file fail.
struct Fault {
    int fromRead = 6;          // the n-th read of the file (1: the first) fails,
    bool onward = true;        // and every one after it
    QString error = "EIO";     // errno's name
};

// strace and its arguments, to stand before a program and its arguments;
// empty when strace is not installed.
QStringList command(const QString &file, const Fault &fault);

// A recording of some 1.7 MB, which the reader takes in several blocks, so
// that a read after the first few fails in its middle: 20 minutes from
// `startMs`, a system time every second, a position every 10 ms; with an
// end record, or cut short without one.
DatBuilder largeRecording(qint64 startMs, bool endRecord = true);

// The environment of a program run under strace: the leak check does not
// work under a tracer.
QProcessEnvironment environment();

// In the child: the file whose reads fail; empty in the test program's own run.
QString childFile();

// Runs the current test function, with its data tag, again in a child under
// strace, the reads of `file` failing; the child finds the file through
// childFile() and makes its own checks. True when they passed.
bool runTestInChild(const QString &file, const Fault &fault = Fault());

} // namespace readfault
