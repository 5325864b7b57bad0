/*
 * Lays out the central and local headers field by field at fixed little-endian offsets. It also
 * resolves what an entry holds in more than one form: 64-bit values behind saturated 32-bit
 * fields, the source file's path, and the name's bytes and encoding.
 */
#include "zip/ZipFormat.h"

#include "platform/CodePages.h"
#include "zip/ZipSearch.h"

namespace orvella {

// The last field, at offset 42, is four bytes wide and ends at byte 46, so out must hold that
// many.
void TZipCentralHeader::WriteTo(unsigned char* out) const {
  PutUInt32(out + 0, Signature);
  PutUInt16(out + 4, VersionMadeBy);
  PutUInt16(out + 6, VersionNeeded);
  PutUInt16(out + 8, Flags);
  PutUInt16(out + 10, Method);
  PutUInt16(out + 12, Time);
  PutUInt16(out + 14, Date);
  PutUInt32(out + 16, Crc32);
  PutUInt32(out + 20, CompressedSize);
  PutUInt32(out + 24, UncompressedSize);
  PutUInt16(out + 28, NameLength);
  PutUInt16(out + 30, ExtraLength);
  PutUInt16(out + 32, CommentLength);
  PutUInt16(out + 34, DiskNumberStart);
  PutUInt16(out + 36, InternalAttributes);
  PutUInt32(out + 38, ExternalAttributes);
  PutUInt32(out + 42, LocalHeaderOffset);
}

// The shared fields sit at shifted offsets, and the last one, extraLength, ends at byte 30;
// LocalHeaderOffset and the other central-only fields are left out.
void TZipCentralHeader::WriteLocalTo(unsigned char* out, uint16_t extraLength) const {
  PutUInt32(out + 0, kLocalHeaderSignature);
  PutUInt16(out + 4, VersionNeeded);
  PutUInt16(out + 6, Flags);
  PutUInt16(out + 8, Method);
  PutUInt16(out + 10, Time);
  PutUInt16(out + 12, Date);
  PutUInt32(out + 14, Crc32);
  PutUInt32(out + 18, CompressedSize);
  PutUInt32(out + 22, UncompressedSize);
  PutUInt16(out + 26, NameLength);
  PutUInt16(out + 28, extraLength);
}

uint64_t TDirItem::FullCompressedSize() const {
  // A field holding all ones means the real value is in Zip64Sizes.
  return Header.CompressedSize == kAllOnes32 ? Zip64Sizes.CompressedSize : Header.CompressedSize;
}

uint64_t TDirItem::FullLocalHeaderOffset() const {
  return Header.LocalHeaderOffset == kAllOnes32 ? Zip64Sizes.LocalHeaderOffset : Header.LocalHeaderOffset;
}

std::string TDirItem::SourceRelativePath() const {
  return SourceRelativeIsName ? Utf16ToUtf8(EntryName) : SourceRelative;
}

std::string TDirItem::SourceText() const {
  if (!SourcePathIsDiskPath) return SourcePath;
  if (!SourceDiskPath.empty() || !SourceBase) return SourceDiskPath;
  return JoinDiskPath(*SourceBase, SourceRelativePath());
}

std::string ZipNameBytes(const std::u16string& entryName, bool oemNames, bool& utf8) {
  // The ANSI form is tried first, so UTF-8 and its flag are used only for names that code page
  // cannot hold.
  if (auto ansi = Utf16ToAnsi(entryName)) {
    utf8 = false;
    return oemNames ? AnsiToOem(*ansi) : *ansi;
  }
  utf8 = true;
  std::string bytes = Utf16ToUtf8(entryName);
  constexpr size_t kMaximum = 254;
  // For example, with 253 ASCII bytes and then a three-byte character at 253-255, bytes[254] is a
  // continuation byte, so cut moves back to 253, the lead byte, and the name keeps 253 bytes.
  if (bytes.size() > kMaximum) {
    size_t cut = kMaximum;
    // Step back over continuation bytes so the last character stays whole.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.resize(cut);
  }
  return bytes;
}

}  // namespace orvella
