#pragma once
// One archive entry as the reader found it or the writer wrote it.

#include "zipformat.h"

#include <QString>

#include <cstdint>

struct ZipEntryP {
    uint32_t localHeaderOffset = 0;
    // Behind the local header, its name and extra field; may pass 4 GiB.
    uint64_t dataOffset = 0;
    uint16_t gpFlags = 0;
    uint16_t method = 0;
    uint16_t modTime = 0;
    uint16_t modDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    QString comment;
    QString sourcePathLower;
    qint64 sourceSize = 0;
    bool localHeaderChecked = false;
    // Outcome of the local header check, returned again on every later try.
    int localHeaderResult = 0;

    bool isEncrypted() const { return gpFlags & ZipFormat::FlagEncrypted; }
    bool hasDataDescriptor() const { return gpFlags & ZipFormat::FlagDataDescriptor; }
};
