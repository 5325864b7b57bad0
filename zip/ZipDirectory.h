// The archive's directory: the entry records in directory order, a
// case-free name index over them, and the directory manager that writes the
// central directory and the end records behind the entries.
//
// Threading: owned by one archiver; not for concurrent use.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "zip/ZipFormat.h"

namespace orvella {

class FileHandle;

// A case-free index over names held elsewhere (the entry records): per name
// only its hash, never a lower-cased copy. The hash takes each lower-cased
// UTF-16 unit c as h := rotl(h, 2) xor c; the table is built on the first
// lookup with max(count, 1000) buckets and dropped when the names outgrow five
// per bucket or one is removed. Adding and renaming update the table in place,
// so registering n names costs O(n).
class TZipHashedStringList {
 public:
  void Add(const std::u16string& name);  // appends; its index is the old Count()
  void Delete(int index);                // later indices move down by one
  // In place: `oldName` is the name held at `index` until now.
  void Set(int index, const std::u16string& oldName, const std::u16string& name);
  void Clear();
  // -1 when absent; `nameAt(i)` gives the name held at index i.
  template <class NameAt>
  int IndexOf(const std::u16string& name, const NameAt& nameAt);
  int Count() const { return static_cast<int>(FHashes.size()); }

  // Case-free equality of two names (the case the hash ignores).
  static bool SameName(const std::u16string& a, const std::u16string& b);

 private:
  static uint32_t hash(const std::u16string& name);
  void rebuild();
  void link(int index);
  void unlink(int index);

  std::vector<uint32_t> FHashes;  // of name i
  std::vector<int> FBuckets;      // first index per bucket, -1 for none
  std::vector<int> FNext;         // the next index in the same bucket, -1 for none
  bool FValid = false;
};

template <class NameAt>
int TZipHashedStringList::IndexOf(const std::u16string& name, const NameAt& nameAt) {
  if (!FValid) rebuild();
  const uint32_t key = hash(name);
  // The newest name wins when two share a key, as replacing keeps one record.
  for (int index = FBuckets[key % FBuckets.size()]; index >= 0; index = FNext[static_cast<size_t>(index)]) {
    if (FHashes[static_cast<size_t>(index)] == key && SameName(nameAt(index), name)) return index;
  }
  return -1;
}

// The entry records with their name index. The records sit in blocks that
// never move as the directory grows: a directory of many small files never
// holds its records twice, as a growing array does while it copies them.
class TZipDirArray {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TDirItem& operator[](int index) { return FItems[static_cast<size_t>(index)]; }
  const TDirItem& operator[](int index) const { return FItems[static_cast<size_t>(index)]; }

  int Add(TDirItem item);  // returns the new index
  void Delete(int index);
  void Rename(int index, const std::u16string& name);
  // Puts `item` in place of the record at `index`, its name into the index.
  void Replace(int index, TDirItem item);
  int IndexOf(const std::u16string& name) {  // case-free
    return FIndex.IndexOf(name, [this](int i) -> const std::u16string& { return (*this)[i].EntryName; });
  }
  void Clear();

  TZipDirArray() = default;
  TZipDirArray(const TZipDirArray& other);
  TZipDirArray& operator=(const TZipDirArray& other);
  TZipDirArray(TZipDirArray&&) = default;
  TZipDirArray& operator=(TZipDirArray&&) = default;

 private:
  std::deque<TDirItem> FItems;
  TZipHashedStringList FIndex;
};

// Writes the central directory and end records of an open archive.
class TZipDirManager {
 public:
  TZipDirManager(FileHandle* stream, std::string componentName)
      : FStream(stream), FComponentName(std::move(componentName)) {}

  TZipDirArray Dir;       // current directory
  TZipDirArray Snapshot;  // what a roll back returns to
  uint64_t PrefixSize = 0;
  uint64_t DirectoryOffset = 0;  // where the directory was last written
  bool OemNames = true;          // names in code page 850 (the archiver's option)

  FileHandle* Stream() const { return FStream; }

  // With `atEnd`: writes the central headers and names of `Dir`, the Zip64 end
  // records when an offset reaches 0xFFFFFFFF or there are 65,535 entries or
  // more, and the end record, at the end of the archive stream. `stream`, when
  // given, becomes the manager's stream first.
  // RAISES EZipException 46 when a central header or name is not written
  // whole, EWriteError "Stream write error" when an end record is not.
  void SaveDirectory(bool atEnd, FileHandle* stream = nullptr);

 private:
  FileHandle* FStream;
  std::string FComponentName;
};

}  // namespace orvella
