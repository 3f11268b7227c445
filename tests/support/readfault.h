#pragma once
// Read errors as a failing memory card gives them: one region of a file (a
// bad sector) cannot be read, wherever and however often it is asked for,
// while every other byte still reads. A preloaded library makes the reads
// fail; the reader opens its files itself, so a test that needs such errors
// in-process runs its own test function again in a child that has the
// library preloaded, and a built program is started so directly.

#include "datbuilder.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace readfault {

// The region of the file that cannot be read.
struct BadSector {
    qint64 at = 300000;
    qint64 length = 4096;
    // A read that reaches into the region fails whole, as a device read in
    // large requests fails; otherwise it gives the bytes before the region,
    // as the system's page cache does, and only a read that starts in the
    // region fails.
    bool wholeReadFails = false;
    // The reads that reach into the region and still pass before it fails:
    // a weak sector that gives out as it is read again.
    int goodReads = 0;
};

// A recording of some 1.7 MB, which the reader takes in several blocks: 20
// minutes from `startMs`, a system time every second, a position every
// 10 ms; with an end record, or cut short without one.
DatBuilder largeRecording(qint64 startMs, bool endRecord = true);

// The environment of a program whose reads of `file` meet `bad`; with no
// file, the plain one.
QProcessEnvironment environment(const QString &file = QString(), const BadSector &bad = BadSector());

// strace and its arguments, to stand before a program and its arguments, so
// that the `read`-th read of `file` is interrupted by a signal (EINTR), as
// a signal to the program interrupts one call; empty when strace is not
// installed.
QStringList interruptingCommand(const QString &file, int read);

// In the child: the file whose reads fail; empty in the test program's own run.
QString childFile();

// Runs the current test function, with its data tag, again in a child whose
// reads of `file` meet `bad`; the child finds the file through childFile()
// and makes its own checks. True when they passed.
bool runTestInChild(const QString &file, const BadSector &bad = BadSector());

} // namespace readfault
