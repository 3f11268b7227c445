/*
 * Copies a recording from a LogReader into a ChunkedOutput: the given first record if it is to be
 * written, then each record the stream yields, ending early on a failed write or when `stop`
 * returns true.
 */
#include "recordcopy.h"

#include "chunkedoutput.h"
#include "logreader.h"
#include "recordformat.h"

CopyResult copyRecords(LogReader &reader, const unsigned char *first, int length, FirstRecord firstRecord,
                       ChunkedOutput &out,
                       const std::function<bool()> &stop)
{
    const auto write = [&out](const unsigned char *record, int size) {
        return out.append(reinterpret_cast<const char *>(record), size);
    };
    if (firstRecord == FirstRecord::Written && !write(first, length))
        return CopyResult::WriteFailed;
    unsigned char record[RecordReadSize];
    for (;;) {
        const int size = reader.GetNextRecord(record);
        // A size of zero or less ends the stream.
        if (size <= 0)
            break;
        if (stop && stop())
            return CopyResult::Stopped;
        if (!write(record, size))
            return CopyResult::WriteFailed;
    }
    // Asking `stop` once more means a stop that comes after the last record still reports Stopped.
    return stop && stop() ? CopyResult::Stopped : CopyResult::Copied;
}
