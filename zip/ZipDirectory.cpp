#include "zip/ZipDirectory.h"

#include <algorithm>

#include "platform/Files.h"
#include "zip/ZipException.h"

// ---- TZipHashedStringList

uint32_t TZipHashedStringList::hash(const std::u16string& lowerName) {
  uint32_t h = 0;
  for (char16_t c : lowerName) h = ((h << 2) | (h >> 30)) ^ c;
  return h;
}

void TZipHashedStringList::rebuild() {
  const size_t bucketCount = std::max<size_t>(FNames.size(), 1000);
  FBuckets.assign(bucketCount, -1);
  FItems.clear();
  FItems.reserve(FNames.size());
  for (size_t i = 0; i < FNames.size(); ++i) {
    FItems.push_back({static_cast<int>(i), -1});
    link(static_cast<int>(i));
  }
  FValid = true;
}

void TZipHashedStringList::link(int index) {
  const size_t bucket = hash(FNames[static_cast<size_t>(index)]) % FBuckets.size();
  FItems[static_cast<size_t>(index)].Next = FBuckets[bucket];
  FBuckets[bucket] = index;
}

void TZipHashedStringList::unlink(int index) {
  const size_t bucket = hash(FNames[static_cast<size_t>(index)]) % FBuckets.size();
  int* at = &FBuckets[bucket];
  while (*at >= 0 && *at != index) at = &FItems[static_cast<size_t>(*at)].Next;
  if (*at == index) *at = FItems[static_cast<size_t>(index)].Next;
}

void TZipHashedStringList::Add(const std::u16string& name) {
  FNames.push_back(LowerCaseText(name));
  if (!FValid) return;
  if (FNames.size() > 5 * FBuckets.size()) {
    FValid = false;
    return;
  }
  FItems.push_back({static_cast<int>(FNames.size() - 1), -1});
  link(static_cast<int>(FNames.size() - 1));
}

void TZipHashedStringList::Delete(int index) {
  FNames.erase(FNames.begin() + index);
  FValid = false;
}

void TZipHashedStringList::Set(int index, const std::u16string& name) {
  std::u16string key = LowerCaseText(name);
  if (FNames[static_cast<size_t>(index)] == key) return;
  if (FValid) unlink(index);
  FNames[static_cast<size_t>(index)] = std::move(key);
  if (FValid) link(index);
}

void TZipHashedStringList::Clear() {
  FNames.clear();
  FValid = false;
}

int TZipHashedStringList::IndexOf(const std::u16string& name) {
  if (!FValid) rebuild();
  const std::u16string key = LowerCaseText(name);
  // The newest name wins when two share a key, as replacing keeps one record.
  for (int item = FBuckets[hash(key) % FBuckets.size()]; item >= 0; item = FItems[static_cast<size_t>(item)].Next) {
    const int index = FItems[static_cast<size_t>(item)].Index;
    if (FNames[static_cast<size_t>(index)] == key) return index;
  }
  return -1;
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
  FItems[static_cast<size_t>(index)].EntryName = name;
  FIndex.Set(index, name);
}

void TZipDirArray::Replace(int index, TDirItem item) {
  FIndex.Set(index, item.EntryName);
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
      zip64Length = 4;
      if (header.UncompressedSize == kAllOnes32) zip64Length += 8;
      if (header.CompressedSize == kAllOnes32) zip64Length += 8;
      if (header.LocalHeaderOffset == kAllOnes32) zip64Length += 8;
      if (header.DiskNumberStart == 0xFFFF) zip64Length += 4;
    }
    size_t extraLength = zip64Length;
    for (const TZipExtraBlock& block : item.ExtraBlocks) {
      if (block.HeaderId != 1) extraLength += 4 + block.Data.size();
    }
    header.ExtraLength = static_cast<uint16_t>(extraLength);

    bool utf8 = false;
    const std::string name = ZipNameBytes(item.EntryName, OemNames, utf8);
    header.Flags = utf8 ? (header.Flags | kFlagUtf8Name) : (header.Flags & ~kFlagUtf8Name);
    header.NameLength = static_cast<uint16_t>(name.size());
    header.CommentLength = static_cast<uint16_t>(item.EntryComment.size());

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
    for (const TZipExtraBlock& block : item.ExtraBlocks) {
      if (block.HeaderId == 1) continue;
      unsigned char head[4];
      PutUInt16(head, block.HeaderId);
      PutUInt16(head + 2, static_cast<uint16_t>(block.Data.size()));
      record.insert(record.end(), head, head + 4);
      record.insert(record.end(), block.Data.begin(), block.Data.end());
    }
    record.insert(record.end(), item.EntryComment.begin(), item.EntryComment.end());
    pending.insert(pending.end(), record.begin(), record.end());
    if (pending.size() >= kDirectoryChunk) writePending();
  }
  writePending();

  const uint64_t end = FStream->Position();
  const uint64_t size = end - start;
  const uint64_t count = static_cast<uint64_t>(Dir.Count());
  DirectoryOffset = start;

  if (end >= kAllOnes32 || count >= 0xFFFF) {
    unsigned char zip64[kZip64EndRecordSize + kZip64LocatorSize] = {};
    PutUInt32(zip64, kZip64EndRecordSignature);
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
  const uint16_t shortCount = count >= 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
  PutUInt16(record22 + 8, shortCount);
  PutUInt16(record22 + 10, shortCount);
  PutUInt32(record22 + 12, size >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(size));
  PutUInt32(record22 + 16, start >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(start));
  writeOrStreamError(FStream, record22, sizeof record22);
}
