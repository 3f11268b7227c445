#pragma once
// The copy of a recording through the reader's record stream, which leaves
// out what is damaged: the loop that repaired copies and joined recordings
// share.

#include <functional>

class ChunkedOutput;
class LogReader;

// Whether the record the copy starts from is written (the signature record
// of a repaired copy, or of a join's first input) or only read.
enum class FirstRecord { Written, Skipped };

enum class CopyResult {
    Copied,      // every record the stream hands out was written
    Stopped,     // `stop` said so; the copy is not complete
    WriteFailed, // a record could not be written
};

// Writes `first`, the record GetFirstRecord gave (`length` bytes), unless it
// is to be skipped, then every record GetNextRecord hands out, to the end of the
// stream. `stop`, when given, is asked after each record is read and once at
// the end; the reader's GetLastRecord is left to the caller.
CopyResult copyRecords(LogReader &reader, const unsigned char *first, int length, FirstRecord firstRecord,
                       ChunkedOutput &out,
                       const std::function<bool()> &stop = {});
