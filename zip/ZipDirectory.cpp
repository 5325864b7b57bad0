/*
 * Keeps the entry records and a case-free name index in step, and writes the records out as the
 * central directory. TZipDirArray sends every add, delete, rename and replace to both its record
 * deque and its TZipHashedStringList, so hash i always belongs to record i. The list keeps only
 * hashes, plus a bucket table that a lookup rebuilds once it has been dropped. SaveDirectory
 * appends one central header per record, then the Zip64 end records when needed and the end
 * record.
 */
#include "zip/ZipDirectory.h"

#include <algorithm>

#include "platform/Files.h"
#include "zip/ZipException.h"

namespace orvella {

// ---- TZipHashedStringList

uint32_t TZipHashedStringList::hash(const std::u16string& name) {
  uint32_t h = 0;
  // Rotates left by two, then xors in the lower-cased unit, so "AB" and "ab" hash alike; for "ab":
  // 0 xor 0x61 = 0x61, rotl gives 0x184, xor 0x62 gives 0x1E6.
  for (char16_t c : name) h = ((h << 2) | (h >> 30)) ^ LowerCaseChar(c);
  return h;
}

bool TZipHashedStringList::SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerCaseChar(a[i]) != LowerCaseChar(b[i])) return false;
  }
  return true;
}

void TZipHashedStringList::rebuild() {
  // At least 1000 buckets, so a small list has room to grow before Add finds more than five names
  // per bucket; 3000 names get 3000 buckets.
  const size_t bucketCount = std::max<size_t>(FHashes.size(), 1000);
  FBuckets.assign(bucketCount, -1);
  FNext.assign(FHashes.size(), -1);
  // Linking in ascending order puts each higher index at the head of its chain, so lookups meet
  // the newest name first.
  for (size_t i = 0; i < FHashes.size(); ++i) link(static_cast<int>(i));
  FValid = true;
}

void TZipHashedStringList::link(int index) {
  const size_t bucket = FHashes[static_cast<size_t>(index)] % FBuckets.size();
  FNext[static_cast<size_t>(index)] = FBuckets[bucket];
  FBuckets[bucket] = index;
}

// Walks the chain through a pointer to the link itself, so removing the head or a later entry is
// the same store; an index not found leaves the chain unchanged. The bucket comes from the hash
// stored now, so this must run before that hash changes.
void TZipHashedStringList::unlink(int index) {
  const size_t bucket = FHashes[static_cast<size_t>(index)] % FBuckets.size();
  int* at = &FBuckets[bucket];
  while (*at >= 0 && *at != index) at = &FNext[static_cast<size_t>(*at)];
  if (*at == index) *at = FNext[static_cast<size_t>(index)];
}

void TZipHashedStringList::Add(const std::u16string& name) {
  FHashes.push_back(hash(name));
  if (!FValid) return;
  // With 1000 buckets the 5001st name drops the table; the next IndexOf rebuilds it with 5001
  // buckets.
  if (FHashes.size() > 5 * FBuckets.size()) {
    FValid = false;
    return;
  }
  FNext.push_back(-1);
  link(static_cast<int>(FHashes.size() - 1));
}

// Erasing shifts every later index down by one, and the chains still hold the old indices, so the
// table is dropped rather than patched.
void TZipHashedStringList::Delete(int index) {
  FHashes.erase(FHashes.begin() + index);
  FValid = false;
}

void TZipHashedStringList::Set(int index, const std::u16string& oldName, const std::u16string& name) {
  if (SameName(oldName, name)) return;
  // Unlinking first matters: unlink picks the bucket from the old hash.
  if (FValid) unlink(index);
  FHashes[static_cast<size_t>(index)] = hash(name);
  if (FValid) link(index);
}

void TZipHashedStringList::Clear() {
  FHashes.clear();
  FNext.clear();
  FBuckets.clear();
  FValid = false;
}

// ---- TZipDirArray

TZipDirArray::TZipDirArray(const TZipDirArray& other) : FItems(other.FItems), FIndex(other.FIndex) {}

TZipDirArray& TZipDirArray::operator=(const TZipDirArray& other) {
  FItems = other.FItems;
  FIndex = other.FIndex;
  return *this;
}

int TZipDirArray::Add(TDirItem item) {
  FIndex.Add(item.EntryName);
  FItems.push_back(std::move(item));
  return Count() - 1;
}

void TZipDirArray::Delete(int index) {
  FItems.erase(FItems.begin() + index);
  FIndex.Delete(index);
}

void TZipDirArray::Rename(int index, const std::u16string& name) {
  TDirItem& item = FItems[static_cast<size_t>(index)];
  // The source stays the file it was: a path that was spelled by the old
  // name gets its own copy first.
  if (item.SourceRelativeIsName) {
    item.SourceRelative = item.SourceRelativePath();
    item.SourceRelativeIsName = false;
  }
  // Set needs the old name, so the index is updated before EntryName changes; SourceRelativePath
  // above also had to be read first, as it may derive from EntryName.
  FIndex.Set(index, item.EntryName, name);
  item.EntryName = name;
}

void TZipDirArray::Replace(int index, TDirItem item) {
  FIndex.Set(index, FItems[static_cast<size_t>(index)].EntryName, item.EntryName);
  FItems[static_cast<size_t>(index)] = std::move(item);
}

void TZipDirArray::Clear() {
  FItems.clear();
  FIndex.Clear();
}

// ---- TZipDirManager

namespace {

void writeOrRaise(FileHandle* stream, const void* data, size_t count, const std::string& componentName) {
  if (stream->Write(data, count) != count) throw EZipException(46, componentName);
}

void writeOrStreamError(FileHandle* stream, const void* data, size_t count) {
  if (stream->Write(data, count) != count) throw EWriteError("Stream write error");
}

}  // namespace

void TZipDirManager::SaveDirectory(bool atEnd, FileHandle* stream) {
  if (stream != nullptr) FStream = stream;
  // Only the writing at the end is used: this writer never reopens an
  // archive, so there is no earlier end record to write over.
  (void)atEnd;
  const uint64_t start = FStream->Size();
  FStream->Seek(start);
  FStream->SetSize(start);

  // The headers go out in large writes, not one or two per entry.
  constexpr size_t kDirectoryChunk = 1 << 16;
  std::vector<unsigned char> pending;
  // The buffer may pass 64 KiB by up to one record before it is flushed; the last partial chunk is
  // flushed after the loop.
  auto writePending = [&] {
    if (!pending.empty()) writeOrRaise(FStream, pending.data(), pending.size(), FComponentName);
    pending.clear();
  };
  std::vector<unsigned char> record;
  for (int i = 0; i < Dir.Count(); ++i) {
    TDirItem& item = Dir[i];
    TZipCentralHeader& header = item.Header;
    const bool zip64Block = header.UncompressedSize == kAllOnes32 || header.CompressedSize == kAllOnes32 ||
                            header.LocalHeaderOffset == kAllOnes32 || header.DiskNumberStart == 0xFFFF;
    size_t zip64Length = 0;
    if (zip64Block) {
      // Four bytes for the field's ID and size, then 8 per saturated 32-bit field and 4 for the
      // disk number: both sizes saturated give 4 + 16 = 20 bytes.
      zip64Length = 4;
      if (header.UncompressedSize == kAllOnes32) zip64Length += 8;
      if (header.CompressedSize == kAllOnes32) zip64Length += 8;
      if (header.LocalHeaderOffset == kAllOnes32) zip64Length += 8;
      if (header.DiskNumberStart == 0xFFFF) zip64Length += 4;
    }
    static const TDirItemExtras kNoExtras;
    const TDirItemExtras& extras = item.Extras ? *item.Extras : kNoExtras;
    size_t extraLength = zip64Length;
    for (const TZipExtraBlock& block : extras.ExtraBlocks) {
      // Stored blocks with ID 1 are skipped here and below, since the Zip64 field is rebuilt from
      // Zip64Sizes; every other block costs its 4-byte head plus its data.
      if (block.HeaderId != 1) extraLength += 4 + block.Data.size();
    }
    // The header in Dir is changed in place, so the lengths and flags set here stay on the record.
    header.ExtraLength = static_cast<uint16_t>(extraLength);

    bool utf8 = false;
    const std::string name = ZipNameBytes(item.EntryName, OemNames, utf8);
    header.Flags = utf8 ? (header.Flags | kFlagUtf8Name) : (header.Flags & ~kFlagUtf8Name);
    header.NameLength = static_cast<uint16_t>(name.size());
    header.CommentLength = static_cast<uint16_t>(extras.EntryComment.size());

    record.assign(kCentralHeaderSize, 0);
    header.WriteTo(record.data());
    record.insert(record.end(), name.begin(), name.end());

    if (zip64Block) {
      unsigned char block[4 + 28];
      PutUInt16(block, 1);
      PutUInt16(block + 2, static_cast<uint16_t>(zip64Length - 4));
      size_t at = 4;
      if (header.UncompressedSize == kAllOnes32) { PutUInt64(block + at, item.Zip64Sizes.UncompressedSize); at += 8; }
      if (header.CompressedSize == kAllOnes32) { PutUInt64(block + at, item.Zip64Sizes.CompressedSize); at += 8; }
      if (header.LocalHeaderOffset == kAllOnes32) { PutUInt64(block + at, item.Zip64Sizes.LocalHeaderOffset); at += 8; }
      if (header.DiskNumberStart == 0xFFFF) { PutUInt32(block + at, item.Zip64Sizes.DiskNumberStart); at += 4; }
      record.insert(record.end(), block, block + at);
    }
    for (const TZipExtraBlock& block : extras.ExtraBlocks) {
      if (block.HeaderId == 1) continue;
      unsigned char head[4];
      PutUInt16(head, block.HeaderId);
      PutUInt16(head + 2, static_cast<uint16_t>(block.Data.size()));
      record.insert(record.end(), head, head + 4);
      record.insert(record.end(), block.Data.begin(), block.Data.end());
    }
    record.insert(record.end(), extras.EntryComment.begin(), extras.EntryComment.end());
    pending.insert(pending.end(), record.begin(), record.end());
    if (pending.size() >= kDirectoryChunk) writePending();
  }
  writePending();

  const uint64_t end = FStream->Position();
  const uint64_t size = end - start;
  const uint64_t count = static_cast<uint64_t>(Dir.Count());
  DirectoryOffset = start;

  // Zip64 records are written when the directory ends at or past 0xFFFFFFFF or the count does not
  // fit 16 bits; for example, 70,000 entries always need them.
  if (end >= kAllOnes32 || count >= 0xFFFF) {
    unsigned char zip64[kZip64EndRecordSize + kZip64LocatorSize] = {};
    PutUInt32(zip64, kZip64EndRecordSignature);
    // The size field leaves out the record's first 12 bytes, the signature and this field: 56 - 12
    // = 44. Fields not set here, the disk numbers among them, stay zero from the initializer.
    PutUInt64(zip64 + 4, 44);
    PutUInt16(zip64 + 12, kVersionZip64);
    PutUInt16(zip64 + 14, kVersionZip64);
    PutUInt64(zip64 + 24, count);
    PutUInt64(zip64 + 32, count);
    PutUInt64(zip64 + 40, size);
    PutUInt64(zip64 + 48, start);
    unsigned char* locator = zip64 + kZip64EndRecordSize;
    PutUInt32(locator, kZip64LocatorSignature);
    PutUInt64(locator + 8, end);
    PutUInt32(locator + 16, 1);
    writeOrStreamError(FStream, zip64, sizeof zip64);
  }

  unsigned char record22[kEndRecordSize] = {};
  PutUInt32(record22, kEndRecordSignature);
  // Each classic field saturates rather than wraps: 70,000 entries give 0xFFFF, and a size or
  // offset of 2^32 or more gives 0xFFFFFFFF, which sends readers to the Zip64 record.
  const uint16_t shortCount = count >= 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
  PutUInt16(record22 + 8, shortCount);
  PutUInt16(record22 + 10, shortCount);
  PutUInt32(record22 + 12, size >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(size));
  PutUInt32(record22 + 16, start >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(start));
  writeOrStreamError(FStream, record22, sizeof record22);
}

}  // namespace orvella
