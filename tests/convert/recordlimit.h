#pragma once
// Readers made while it stands cut their windows at `records` records, as
// millions of records cut a large recording's.

#include "logreader.h"

class RecordLimit
{
public:
    explicit RecordLimit(int64_t records) { LogReader::setWindowRecordLimit(records); }
    ~RecordLimit() { LogReader::setWindowRecordLimit(MaxRecordsPerWindow); }
    RecordLimit(const RecordLimit &) = delete;
    RecordLimit &operator=(const RecordLimit &) = delete;
};
