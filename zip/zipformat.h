#pragma once
// Byte layout of the archive records this library reads and writes.
// All numbers are little-endian (bytes.h reads and writes them); offsets are
// from the start of each record.

#include <cstdint>

namespace ZipFormat {

// Blocks that stream entry data; both sides keep two of them per object.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing: the least that holds a name, a comment or a search block whole, so
// that entries stream through several blocks and a block costs little to
// allocate under the address sanitizer.
constexpr int BufferSize = 65536;
#else
constexpr int BufferSize = 262144;
#endif

constexpr uint16_t VersionNeeded = 20;     // 2.0: deflate and traditional encryption
// 4.5: the 64-bit extensions. Writers that have them mark small entries too;
// such an entry needs them only when one of its 32-bit fields says so.
constexpr uint16_t VersionZip64 = 45;
constexpr uint32_t Zip64Mark32 = 0xFFFFFFFF;
constexpr uint16_t Zip64Mark16 = 0xFFFF;
constexpr uint16_t VersionMadeBy = 0;
constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodDeflated = 8;

constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagDataDescriptor = 0x0008;

constexpr int EncryptionHeaderSize = 12;

namespace Local {
constexpr uint32_t Signature = 0x04034b50;
constexpr int Size = 30;
constexpr int VersionNeeded = 4;
constexpr int Flags = 6;
constexpr int Method = 8;
constexpr int ModTime = 10;
constexpr int ModDate = 12;
constexpr int Crc = 14;
constexpr int CompressedSize = 18;
constexpr int UncompressedSize = 22;
constexpr int NameLength = 26;
constexpr int ExtraLength = 28;
// The CRC-32 and both sizes, patched in once the data is written.
constexpr int SizesLength = NameLength - Crc;
} // namespace Local

namespace Descriptor {
constexpr uint32_t Signature = 0x08074b50;
constexpr int Crc = 4;
constexpr int CompressedSize = 8;
constexpr int UncompressedSize = 12;
constexpr int Size = 16;            // with its signature
constexpr int FieldsSize = 12;      // CRC-32, compressed and uncompressed size
} // namespace Descriptor

namespace Central {
constexpr uint32_t Signature = 0x02014b50;
constexpr int Size = 46;
constexpr int VersionMadeBy = 4;
constexpr int VersionNeeded = 6;
constexpr int Flags = 8;
constexpr int Method = 10;
constexpr int ModTime = 12;
constexpr int ModDate = 14;
constexpr int Crc = 16;
constexpr int CompressedSize = 20;
constexpr int UncompressedSize = 24;
constexpr int NameLength = 28;
constexpr int ExtraLength = 30;
constexpr int CommentLength = 32;
constexpr int DiskStart = 34;
constexpr int InternalAttributes = 36;
constexpr int ExternalAttributes = 38;
constexpr int LocalHeaderOffset = 42;
} // namespace Central

namespace End {
constexpr uint32_t Signature = 0x06054b50;
constexpr int Size = 22;
constexpr int DiskNumber = 4;
constexpr int CentralDirDisk = 6;
constexpr int EntriesOnDisk = 8;
constexpr int TotalEntries = 10;
constexpr int CentralDirSize = 12;
constexpr int CentralDirOffset = 16;
constexpr int CommentLength = 20;
// The longest comment the 16-bit length can give: the record and its comment
// lie within the last Size + MaxComment bytes of an archive.
constexpr int MaxComment = 65535;
} // namespace End

// What the 16- and 32-bit fields can hold. A 32-bit size or offset of all
// ones means "look in a ZIP64 record" to other tools, so it is not written.
constexpr uint64_t MaxField32 = 0xFFFFFFFEu;
constexpr int MaxField16 = 0xFFFF;

} // namespace ZipFormat
