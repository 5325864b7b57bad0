// The records the archive writer puts on disk and the entry record they are
// written from. All integers are little-endian. An archive is: per entry a
// 30-byte local header, the name bytes and the data; then per entry a 46-byte
// central header and the same name bytes; then, only when an offset or the
// entry count outgrows the classic fields, the Zip64 end record and locator;
// and last the 22-byte end record. The only extra field is Zip64's, after the
// name of an entry whose sizes or offset outgrow 32 bits (in its local header
// both sizes, in its central header the values whose fields hold all ones).
// No data descriptors or comments are written.
//
// Threading: plain values and pure functions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileBeneath.h"

namespace orvella {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kZip64LocatorSize = 20;

constexpr uint16_t kVersionDefault = 0x0014;     // MS-DOS host, format 2.0
constexpr uint16_t kVersionNoOemNames = 0x0B14;  // names left in the ANSI code page
constexpr uint16_t kVersionZip64 = 45;
constexpr uint16_t kFlagUtf8Name = 0x0800;
constexpr uint16_t kFlagDirectory = 0x0002;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint32_t kAllOnes32 = 0xFFFFFFFF;

// The 46-byte central header, field by field; the local header is built from it.
struct TZipCentralHeader {
  uint32_t Signature = kCentralHeaderSignature;
  uint16_t VersionMadeBy = 0;
  uint16_t VersionNeeded = 0;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint16_t Time = 0;
  uint16_t Date = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;
  uint16_t CommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;

  // The header in file byte order (46 bytes).
  void WriteTo(unsigned char* out) const;
  // The local header (30 bytes) with this header's fields and an extra
  // field of `extraLength` bytes after the name.
  void WriteLocalTo(unsigned char* out, uint16_t extraLength = 0) const;
};

struct TZipExtraBlock {
  uint16_t HeaderId = 0;
  std::vector<unsigned char> Data;
};

// Full-width sizes of an entry whose header fields hold 0xFFFFFFFF.
struct TZip64Sizes {
  uint64_t UncompressedSize = 0;
  uint64_t CompressedSize = 0;
  uint64_t LocalHeaderOffset = 0;
  uint32_t DiskNumberStart = 0;
};

// What the commit does with a pending entry.
enum : uint8_t { etAdd = 0, etMove = 1, etReplace = 3 };

// What few entries carry: a comment and extra fields other than Zip64's.
// Held apart so that an entry without them (every entry committed from disk)
// costs one empty pointer for them.
struct TDirItemExtras {
  std::string EntryComment;
  std::vector<TZipExtraBlock> ExtraBlocks;
};

// One archive entry: its central header image and what the writer needs to
// (re)write it. Kept small: an archive of many files holds one per file.
struct TDirItem {
  TZipCentralHeader Header;
  std::u16string EntryName;  // "/" separators; a directory's ends in "/"
  TZip64Sizes Zip64Sizes;
  // Shared and never changed once set: copies of the directory (the roll
  // back's snapshot) share it.
  std::shared_ptr<const TDirItemExtras> Extras;
  // Full path of the file that supplies the data, as text (UTF-8); empty
  // where it is the disk path itself (SourcePathIsDiskPath), as for every file
  // found on Linux. Read it through SourceText().
  std::string SourcePath;
  // The same path as the file system knows it, byte for byte; empty where it
  // is the path below the folder (SourceBase and the relative path joined), as
  // for every file but one reached through a link.
  std::string SourceDiskPath;
  // The listed file again, reached without following a link: the folder
  // its search started from (one text shared by every entry found from it),
  // its path below it and its identity when listed. The path below the
  // folder is empty where it is the entry name's UTF-8 (SourceRelativeIsName),
  // as for every file found from the base folder; read it through
  // SourceRelativePath().
  std::shared_ptr<const std::string> SourceBase;
  std::string SourceRelative;
  std::optional<FileIdentity> SourceIdentity;
  uint16_t EntryMethod = kMethodDeflated;
  uint8_t EntryLevel = 1;
  uint8_t EntryTask = etAdd;
  bool NeedsZip64 = false;
  // Both sizes are held in Zip64 fields (the header's hold all ones), in the
  // local header's extra field as in the central one.
  bool WideSizes = false;
  bool Pending = false;  // new data must be written in the current update
  bool SourceRelativeIsName = false;
  bool SourcePathIsDiskPath = false;

  bool IsDirectory() const { return (Header.ExternalAttributes & 0x10) != 0; }
  uint64_t FullCompressedSize() const;
  std::string SourceRelativePath() const;
  std::string SourceText() const;  // SourcePath, or the disk path it equals
  uint64_t FullLocalHeaderOffset() const;
};

// The Zip64 extra field of a local header: its ID, its data size and both
// sizes; the header's two size fields then hold all ones.
constexpr uint16_t kZip64ExtraId = 1;
constexpr size_t kLocalZip64ExtraSize = 20;

// The name bytes of an entry name. A name the ANSI code page (Windows-1252)
// holds becomes its ANSI bytes, converted to the OEM code page (850) when
// `oemNames` is set; any other name becomes UTF-8 (and `utf8` is set), cut to
// at most 254 bytes at a character boundary so the cut never leaves a broken
// character behind.
std::string ZipNameBytes(const std::u16string& entryName, bool oemNames, bool& utf8);

// Little-endian stores.
inline void PutUInt16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutUInt32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutUInt64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint16_t GetUInt16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetUInt32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace orvella
