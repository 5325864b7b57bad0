// The archive session: opening, the search by mask, registration of found
// files, the update transaction with its commit and roll back, and closing.
// The writing of one entry is in ZipCompress.cpp.
#include "zip/ZipArchiver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/CodePages.h"
#include "platform/Files.h"

namespace {

// Serialises the search and registration of all archivers in the process.
std::mutex gAddLock;

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool hasDriveColon(const std::u16string& path) {
  return path.size() >= 2 && path[1] == u':' &&
         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

// An absolute path: a drive path, or one from the file system root.
bool isAbsolute(const std::u16string& path) { return hasDriveColon(path) || (!path.empty() && path[0] == u'/'); }

bool hasWildcard(const std::u16string& mask) { return mask.find_first_of(u"*?") != std::u16string::npos; }

bool hasSeparator(const std::u16string& path) { return path.find_first_of(u"/\\") != std::u16string::npos; }

size_t lastSeparator(const std::u16string& path) { return path.find_last_of(u"/\\"); }

std::u16string namePart(const std::u16string& path) {
  const size_t at = lastSeparator(path);
  return at == std::u16string::npos ? path : path.substr(at + 1);
}

std::u16string directoryPart(const std::u16string& path) {
  const size_t at = lastSeparator(path);
  return at == std::u16string::npos ? std::u16string() : path.substr(0, at);
}

std::u16string join(const std::u16string& directory, const std::u16string& name) {
  if (directory.empty()) return name;
  if (isSeparator(directory.back())) return directory + name;
  return directory + u"/" + name;
}

std::u16string stripTrailingSeparator(std::u16string path) {
  if (path.size() > 1 && isSeparator(path.back())) path.pop_back();
  return path;
}

std::string utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// A mask resolved against a directory. Sets `relative` when the mask was a
// plain relative one.
std::u16string resolveMask(const std::u16string& mask, const std::u16string& directory, bool& relative) {
  relative = false;
  if (isAbsolute(mask)) return mask;
  if (mask.size() >= 2 && isSeparator(mask[0]) && isSeparator(mask[1])) return mask;
  if (mask.size() == 1 && isSeparator(mask[0])) return directory;
  if (!mask.empty() && isSeparator(mask[0])) return join(directory, mask.substr(1));
  if (mask.size() >= 2 && mask[0] == u'.' && isSeparator(mask[1])) return join(directory, mask.substr(2));
  if (mask.find(u"..\\") != std::u16string::npos || mask.find(u"../") != std::u16string::npos) return mask;
  relative = true;
  return join(directory, mask);
}

std::u16string lowerDirectory(const std::u16string& path) { return LowerCaseText(directoryPart(path)); }

}  // namespace

// ---- properties

TZipBaseArchiver::TZipBaseArchiver() : FFiles(&SystemFileSystem()) {}

TZipBaseArchiver::~TZipBaseArchiver() { Close(); }

void TZipBaseArchiver::SetFileName(const std::string& fileName) { FFileName = Utf8ToUtf16(fileName); }
void TZipBaseArchiver::SetBaseDir(const std::string& baseDir) { FBaseDir = Utf8ToUtf16(baseDir); }
void TZipBaseArchiver::SetFileSystem(FileSystem* files) { FFiles = files != nullptr ? files : &SystemFileSystem(); }

void TZipBaseArchiver::SetCompressionLevel(TZipCompressionLevel level) {
  static constexpr uint8_t kModes[] = {0, 1, 6, 9};
  if (level < clNone || level > clMax) level = clFastest;
  FCompressionLevel = level;
  FCompressionMode = kModes[level];
}

void TZipBaseArchiver::SetCompressionMode(int mode) {
  if (mode < 0 || mode > 9) throw EZipException(5, componentName());
  FCompressionMode = static_cast<uint8_t>(mode);
  FCompressionLevel = mode == 0 ? clNone : mode <= 3 ? clFastest : mode <= 6 ? clNormal : clMax;
}

std::u16string TZipBaseArchiver::resolve(const std::u16string& path) const {
  const std::string base =
      FResolutionDir.empty() ? FFiles->CurrentDirectory() : FullPath(utf8(FResolutionDir), FFiles->CurrentDirectory());
  return Utf8ToUtf16(FullPath(utf8(path), base));
}

// ---- entries

namespace {

// The open archive's entries, or those of the archive closed last.
const TZipDirArray& currentEntries(const std::unique_ptr<TZipDirManager>& manager, const TZipDirArray& closed) {
  return manager ? manager->Dir : closed;
}

}  // namespace

int TZipBaseArchiver::FileCount() const { return currentEntries(FDirManager, FClosedDir).Count(); }

std::u16string TZipBaseArchiver::EntryName(int index) const {
  const TZipDirArray& dir = currentEntries(FDirManager, FClosedDir);
  if (index < 0 || index >= dir.Count()) throw EZipException(1, componentName());
  return dir[index].EntryName;
}

int TZipBaseArchiver::IndexOf(const std::u16string& entryName) const {
  const TZipDirArray& dir = currentEntries(FDirManager, FClosedDir);
  const std::u16string key = LowerCaseText(entryName);
  for (int i = 0; i < dir.Count(); ++i) {
    if (LowerCaseText(dir[i].EntryName) == key) return i;
  }
  return -1;
}

int TZipBaseArchiver::IndexOf(const std::string& entryName) const { return IndexOf(Utf8ToUtf16(entryName)); }

// ---- Open and Close

void TZipBaseArchiver::Open(uint16_t mode) {
  const size_t at = FFileName.find_last_of(u"/\\:");
  const std::u16string name = at == std::u16string::npos ? FFileName : FFileName.substr(at + 1);
  if (name.empty()) throw EZipException(10, componentName());
  if (mode != fmCreate) {
    // Reading an existing archive is not supported: only creation is.
    if (!FFiles->Find(utf8(resolve(FFileName)))) throw EZipException(12, componentName(), {utf8(FFileName)});
    throw EZipException(44, componentName());
  }
  Close();

  const std::u16string fullPath = resolve(FFileName);
  int error = 0;
  std::unique_ptr<FileHandle> stream = FFiles->CreateFile(utf8(fullPath), error);
  if (!stream) throw EFCreateError("Cannot create file " + utf8(fullPath));

  FOpenMode = mode;
  FStream = std::move(stream);
  FStreamFileName = fullPath;
  FDirManager = std::make_unique<TZipDirManager>(FStream.get(), componentName());
  FClosedDir.Clear();
  FUpdateDepth = 0;
  FActive = true;
}

void TZipBaseArchiver::Close() noexcept {
  if (FActive) {
    try {
      if (FUpdateDepth > 0) {
        FUpdateDepth = 1;
        EndUpdate();
      }
    } catch (...) {
    }
    try {
      FDirManager->OemNames = FOptions.OEMFileNames;
      if (FStream && FStream->Size() == FDirManager->PrefixSize) FDirManager->SaveDirectory(true);
    } catch (...) {
    }
    FActive = false;
  }
  FUpdateDepth = 0;
  if (FDirManager) FClosedDir = FDirManager->Dir;
  FStream.reset();
  FDirManager.reset();
  FStreamFileName.clear();
  FInputBuffer = {};
  FOutputBuffer = {};
}

// ---- the update transaction

void TZipBaseArchiver::BeginUpdate() {
  if (!FActive) throw EZipException(13, componentName());
  if (FUpdateDepth == 0) {
    TZipDirArray& dir = FDirManager->Dir;
    for (int i = 0; i < dir.Count(); ++i) dir[i].Pending = false;
    FDirManager->Snapshot = dir;
  }
  ++FUpdateDepth;
}

void TZipBaseArchiver::EndUpdate() {
  if (FUpdateDepth <= 0) return;
  if (FUpdateDepth > 1) {
    --FUpdateDepth;
    return;
  }
  commit();
}

void TZipBaseArchiver::AbandonUpdate() {
  if (FUpdateDepth > 0) FUpdateDepth = 0;
}

int TZipBaseArchiver::failureProtocol(const TDirItem& item, const EZipException& error) {
  (void)item;
  if (!FStream) return 2;
  if (error.NativeError() == 45) return 2;
  TZipFailureAnswer answer = TZipFailureAnswer::Abort;
  if (FFailurePrompt != nullptr) {
    if (error.NativeError() == 61) {
      answer = FFailurePrompt->AskOnFailure(error.Message(), false);
      if (answer == TZipFailureAnswer::Retry) answer = TZipFailureAnswer::Abort;
    } else {
      answer = FFailurePrompt->AskOnFailure(error.Message() + ". File processing error, possibly disk is full", true);
    }
  }
  switch (answer) {
    case TZipFailureAnswer::Retry: return 0;
    case TZipFailureAnswer::Ignore: return 1;
    default: return 2;
  }
}

void TZipBaseArchiver::copyKeptEntry(int index, FileHandle& savedTail, uint64_t savedStart) {
  // An entry written by an earlier commit and not changed now: move its local
  // header, name and data from the saved tail to the current position.
  TDirItem& item = FDirManager->Dir[index];
  const uint64_t oldOffset = item.FullLocalHeaderOffset();
  unsigned char local[kLocalHeaderSize];
  if (!savedTail.Seek(oldOffset - savedStart) || savedTail.Read(local, sizeof local) != sizeof local ||
      GetUInt32(local) != kLocalHeaderSignature) {
    throw EZipException(35, componentName());
  }
  uint64_t remaining = kLocalHeaderSize + GetUInt16(local + 26) + GetUInt16(local + 28) + item.FullCompressedSize();
  const uint64_t newOffset = FStream->Position();
  savedTail.Seek(oldOffset - savedStart);
  std::vector<unsigned char> buffer(1 << 20);
  while (remaining > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, buffer.size()));
    if (savedTail.Read(buffer.data(), n) != n) throw EZipException(35, componentName());
    WriteData(buffer.data(), n);
    remaining -= n;
  }
  if (newOffset >= kAllOnes32) {
    item.NeedsZip64 = true;
    item.Header.LocalHeaderOffset = kAllOnes32;
    item.Zip64Sizes.LocalHeaderOffset = newOffset;
  } else {
    item.Header.LocalHeaderOffset = static_cast<uint32_t>(newOffset);
  }
}

void TZipBaseArchiver::rollBack(uint64_t cutPoint, FileHandle* savedTail) {
  FDirManager->Dir = FDirManager->Snapshot;
  FStream->Seek(cutPoint);
  FStream->SetSize(cutPoint);
  if (savedTail != nullptr) {
    savedTail->Seek(0);
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
      const size_t n = savedTail->Read(buffer.data(), buffer.size());
      if (n == 0) break;
      if (FStream->Write(buffer.data(), n) != n) throw EWriteError("Stream write error");
    }
  } else {
    FDirManager->SaveDirectory(true);
  }
}

void TZipBaseArchiver::commit() {
  FUpdateDepth = 0;
  FCancel = false;
  TZipDirManager& manager = *FDirManager;
  manager.OemNames = FOptions.OEMFileNames;
  TZipDirArray& dir = manager.Dir;
  const TZipDirArray& snapshot = manager.Snapshot;

  int first = 0;
  const int common = std::min(dir.Count(), snapshot.Count());
  while (first < common && !dir[first].Pending && dir[first].EntryName == snapshot[first].EntryName) ++first;

  // An update that changes entries written before keeps a copy of the
  // archive from the first changed entry on, to take unchanged entries from
  // and to restore on roll back.
  std::unique_ptr<FileHandle> savedTail;
  std::string savedTailPath;
  uint64_t cutPoint;
  if (first < snapshot.Count()) {
    cutPoint = snapshot[first].FullLocalHeaderOffset();
  } else if (snapshot.Count() == 0) {
    cutPoint = manager.PrefixSize;
  } else {
    cutPoint = manager.DirectoryOffset;
  }

  auto dropSavedTail = [&] {
    if (savedTail) {
      savedTail.reset();
      FFiles->DeleteFile(savedTailPath);
    }
  };

  bool aborted = false;
  try {
    if (first < snapshot.Count()) {
      int error = 0;
      const std::string tempDir = FTempDir.empty() ? (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") : utf8(FTempDir);
      savedTail = FFiles->CreateTempFile(tempDir, "FC", savedTailPath, error);
      if (!savedTail) throw EZipException(19, componentName(), {tempDir});
      FStream->Seek(cutPoint);
      std::vector<unsigned char> buffer(1 << 20);
      for (;;) {
        const size_t n = FStream->Read(buffer.data(), buffer.size());
        if (n == 0) break;
        if (savedTail->Write(buffer.data(), n) != n) throw EZipException(65);
      }
    }
    FStream->Seek(cutPoint);
    FStream->SetSize(cutPoint);

    int index = first;
    while (index < dir.Count() && !FCancel) {
      TDirItem& item = dir[index];
      const bool hasOldData = index < snapshot.Count() && item.EntryName == snapshot[index].EntryName;
      int step;
      bool stored = false;
      do {
        step = 1;
        if (item.Pending) {
          const uint64_t entryStart = FStream->Position();
          try {
            stored = StoreEntry(index);
          } catch (const EZipException& error) {
            stored = false;
            step = failureProtocol(item, error);
            // Leave no unreferenced bytes of the failed attempt behind.
            FStream->Seek(entryStart);
            FStream->SetSize(entryStart);
          }
        } else {
          copyKeptEntry(index, *savedTail, cutPoint);
          stored = true;
        }
      } while (step == 0);
      if (step == 2) {
        aborted = true;
        break;
      }
      if (stored) {
        ++index;
      } else if (hasOldData) {
        // A replacement that failed keeps the entry's earlier data.
        dir[index] = snapshot[index];
        dir.Rename(index, snapshot[index].EntryName);
        copyKeptEntry(index, *savedTail, cutPoint);
        ++index;
      } else {
        dir.Delete(index);
      }
    }
    if (!FCancel && !aborted) {
      manager.SaveDirectory(true);
      dropSavedTail();
    }
  } catch (...) {
    try {
      rollBack(cutPoint, savedTail.get());
    } catch (...) {
    }
    dropSavedTail();
    throw;
  }

  if (FCancel || aborted) {
    try {
      rollBack(cutPoint, savedTail.get());
    } catch (...) {
      // The temporary copy goes even when the archive cannot be restored.
      dropSavedTail();
      throw;
    }
    dropSavedTail();
    return;
  }
  for (int i = 0; i < dir.Count(); ++i) dir[i].Pending = false;
  if (FOptions.FlushBuffers && !FStream->Flush()) {
    const int error = FStream->LastError();
    // Devices that cannot be synced say so with EINVAL; anything else means
    // the archive may not be on the disk.
    if (error != EINVAL && error != EROFS) throw EWriteError("Stream write error");
  }
}

// ---- the search

// One AddMatching run: the masks, the exclusions and the registration of
// what the search finds. Runs under gAddLock.
class ZipSearch {
 public:
  ZipSearch(TZipBaseArchiver& archiver, uint32_t attributes, std::vector<std::u16string> exclusions)
      : A(archiver), FAttributes(attributes), FExclusions(std::move(exclusions)) {}

  void Search(const std::u16string& directory, const std::u16string& base, const std::u16string& mask,
              bool recurse);

 private:
  bool matchesMask(const std::u16string& path, std::u16string mask, bool isDirectory) const;
  bool excluded(const std::u16string& path, bool isDirectory) const;
  void checkAndRegister(std::u16string path, const FoundFile& found, const std::u16string& base);
  int registerEntry(const std::u16string& path, const FoundFile& found, const std::u16string& base);
  std::u16string storedName(const std::u16string& path, const std::u16string& base) const;
  std::u16string relativeToResolution(const std::u16string& path) const;

  TZipBaseArchiver& A;
  uint32_t FAttributes;
  std::vector<std::u16string> FExclusions;
};

void ZipSearch::Search(const std::u16string& directory, const std::u16string& base, const std::u16string& mask,
                       bool recurse) {
  bool relative = false;
  const std::u16string resolved = resolveMask(mask, directory, relative);
  if (resolved == mask && !hasWildcard(mask)) {
    // A full path without wildcards: that one file or directory.
    auto found = A.FFiles->Find(utf8(resolved));
    if (found && (found->Attributes & ~FAttributes & (faHidden | faSysFile | faVolumeID | faDirectory)) == 0) {
      checkAndRegister(resolved, *found, base);
    }
    return;
  }

  const std::u16string searchDirectory = directoryPart(resolved);
  const std::u16string searchName = namePart(resolved);
  const uint32_t fileAttributes = FAttributes & ~faDirectory;
  for (const FoundFile& found : A.FFiles->List(utf8(searchDirectory), utf8(searchName))) {
    const uint32_t attributes = found.Attributes;
    if (attributes & ~fileAttributes & (faHidden | faSysFile | faVolumeID | faDirectory)) continue;
    const bool accepted = (attributes & fileAttributes) != 0 ||
                          (attributes == 0 && (fileAttributes & 0x27) == 0x27);
    if (accepted) checkAndRegister(join(searchDirectory, Utf8ToUtf16(found.Name)), found, base);
  }

  if ((FAttributes & faDirectory) == 0 && !recurse) return;
  for (const FoundFile& found : A.FFiles->List(utf8(searchDirectory), "*")) {
    if ((found.Attributes & faDirectory) == 0) continue;
    // Directory links are not followed: a link back up the tree would make
    // the search endless.
    if (found.SymbolicLink) continue;
    const std::u16string path = join(searchDirectory, Utf8ToUtf16(found.Name));
    if (excluded(path, true)) continue;
    if ((FAttributes & faDirectory) != 0 &&
        (MatchesWildcard(path, resolved) || MatchesWildcard(path + u".", resolved))) {
      checkAndRegister(path, found, base);
      Search(path, base, namePart(mask), true);
      continue;
    }
    if (!recurse) continue;
    if (!hasSeparator(mask)) {
      Search(path, base, mask, true);
    } else if (hasWildcard(mask)) {
      Search(path, base, searchName, true);
    }
  }
}

std::u16string ZipSearch::relativeToResolution(const std::u16string& path) const {
  const std::u16string root = A.resolve(u".");
  const std::u16string lowerPath = LowerCaseText(path), lowerRoot = LowerCaseText(root);
  if (lowerRoot == u"/") return path.substr(1);
  if (lowerPath.size() > lowerRoot.size() && lowerPath.compare(0, lowerRoot.size(), lowerRoot) == 0 &&
      isSeparator(path[lowerRoot.size()])) {
    return path.substr(lowerRoot.size() + 1);
  }
  return path;
}

bool ZipSearch::matchesMask(const std::u16string& path, std::u16string mask, bool isDirectory) const {
  if (mask == u"*.*") return true;
  std::u16string subject = path;
  if (isDirectory) {
    subject = stripTrailingSeparator(subject);
    mask = stripTrailingSeparator(mask);
  }
  bool relative = false;
  const std::u16string resolved = resolveMask(mask, A.resolve(u"."), relative);
  if (!relative) {
    if (lowerDirectory(subject) != lowerDirectory(resolved)) {
      const std::u16string maskDirectory = lowerDirectory(resolved);
      const std::u16string pathDirectory = lowerDirectory(subject);
      return namePart(resolved) == u"*.*" && pathDirectory.size() >= maskDirectory.size() &&
             pathDirectory.compare(0, maskDirectory.size(), maskDirectory) == 0 &&
             (pathDirectory.size() == maskDirectory.size() || isSeparator(pathDirectory[maskDirectory.size()]));
    }
    return MatchesWildcard(subject, resolved);
  }
  std::u16string candidate = relativeToResolution(subject);
  if (!hasSeparator(mask)) candidate = namePart(candidate);
  if (MatchesWildcard(candidate, namePart(resolved))) return true;
  return MatchesWildcard(candidate, mask);
}

bool ZipSearch::excluded(const std::u16string& path, bool isDirectory) const {
  for (const std::u16string& mask : FExclusions) {
    if (matchesMask(path, mask, isDirectory)) return true;
  }
  return false;
}

void ZipSearch::checkAndRegister(std::u16string path, const FoundFile& found, const std::u16string& base) {
  const bool isDirectory = (found.Attributes & faDirectory) != 0;
  if (isDirectory && (path.empty() || !isSeparator(path.back()))) path += u"/";
  if (excluded(path, isDirectory)) return;
  // The archive never adds itself, whatever path leads to its file.
  if (!isDirectory && A.FFiles->SameFile(utf8(path), utf8(A.FStreamFileName))) return;

  const int index = registerEntry(path, found, base);
  if (index < 0) return;
  TDirItem& item = A.FDirManager->Dir[index];
  if (!isDirectory) {
    for (const std::u16string& mask : A.FNoCompressionMasks) {
      if (matchesMask(path, mask, false)) {
        item.EntryLevel = 0;
        item.EntryMethod = kMethodStored;
        item.Header.Method = kMethodStored;
        break;
      }
    }
  }
  if (found.Size >= kAllOnes32 || A.FZip64Mode == zmAlways) {
    item.NeedsZip64 = true;
    item.Header.UncompressedSize = kAllOnes32;
    item.Zip64Sizes.UncompressedSize = found.Size;
  } else {
    item.Header.UncompressedSize = static_cast<uint32_t>(found.Size);
  }
}

std::u16string ZipSearch::storedName(const std::u16string& path, const std::u16string& base) const {
  const std::u16string fullBase = A.resolve(base);
  std::u16string fullPath = Utf8ToUtf16(FullPath(utf8(path), utf8(fullBase)));
  fullPath = stripTrailingSeparator(fullPath);
  if (fullPath.size() > 1 && fullPath.back() == u'.') fullPath.pop_back();

  std::u16string name;
  switch (A.FOptions.StorePath) {
    case spNoPath:
      name = namePart(fullPath);
      break;
    case spRelativePath: {
      const std::u16string lowerBase = LowerCaseText(fullBase), lowerPath = LowerCaseText(fullPath);
      if (lowerBase == u"/") {
        name = fullPath;
      } else if (lowerPath.size() > lowerBase.size() && lowerPath.compare(0, lowerBase.size(), lowerBase) == 0 &&
                 isSeparator(fullPath[lowerBase.size()])) {
        name = fullPath.substr(lowerBase.size() + 1);
      } else {
        name = fullPath;  // outside the base: the full path rather than "../" steps
      }
      break;
    }
    case spFullPath:
    case spFullPathWithDrive:
      name = fullPath;
      break;
  }
  if (A.FOptions.StorePath != spFullPathWithDrive) {
    if (hasDriveColon(name)) {
      name = name.substr(2);
    } else if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) {
      const size_t serverEnd = name.find_first_of(u"/\\", 2);
      name = serverEnd == std::u16string::npos ? std::u16string() : name.substr(serverEnd);
    }
    if (!name.empty() && isSeparator(name[0])) name = name.substr(1);
  }
  for (char16_t& c : name) {
    if (c == u'\\') c = u'/';
  }
  return name;
}

int ZipSearch::registerEntry(const std::u16string& path, const FoundFile& found, const std::u16string& base) {
  const bool isDirectory = (found.Attributes & faDirectory) != 0;
  std::u16string name = storedName(path, base);
  if (isDirectory && (name.empty() || name.back() != u'/')) name += u"/";

  const std::string sourcePath = utf8(A.resolve(stripTrailingSeparator(path)));
  DosDateTime when = CurrentDosDateTime();
  if (!isDirectory) {
    if (auto written = A.FFiles->LastWriteTime(sourcePath)) when = *written;
  }

  TZipDirArray& dir = A.FDirManager->Dir;
  int index = dir.IndexOf(name);
  uint8_t task = etAdd;
  if (index >= 0) {
    const TZipCentralHeader& old = dir[index].Header;
    const uint32_t oldStamp = (uint32_t(old.Date) << 16) | old.Time;
    const uint32_t newStamp = (uint32_t(when.Date) << 16) | when.Time;
    switch (A.FOptions.OverwriteMode) {
      case omAlways: break;
      case omNever: return -1;
      case omIfNewer: if (newStamp <= oldStamp) return -1; break;
      case omIfOlder: if (newStamp >= oldStamp) return -1; break;
    }
    task = etReplace;
  } else {
    index = dir.Add(TDirItem{});
  }

  TDirItem item;
  item.EntryName = name;
  item.Pending = true;
  item.EntryTask = task;
  item.SourcePath = Utf8ToUtf16(sourcePath);
  item.EntryLevel = isDirectory ? 0 : A.FCompressionMode;
  item.EntryMethod = A.archiveMethod();
  TZipCentralHeader& header = item.Header;
  header.Method = item.EntryMethod;
  header.VersionMadeBy = header.VersionNeeded = A.FOptions.OEMFileNames ? kVersionDefault : kVersionNoOemNames;
  bool utf8Name = false;
  header.NameLength = static_cast<uint16_t>(ZipNameBytes(name, A.FOptions.OEMFileNames, utf8Name).size());
  header.Flags = utf8Name ? kFlagUtf8Name : 0;
  header.Time = when.Time;
  header.Date = when.Date;
  header.ExternalAttributes = found.Attributes;
  header.Crc32 = kAllOnes32;
  if (isDirectory) {
    item.EntryMethod = kMethodStored;
    header.Method = kMethodStored;
    header.Crc32 = 0;
    header.Flags |= kFlagDirectory;
  }
  dir[index] = std::move(item);
  dir.Rename(index, name);
  return index;
}

void TZipBaseArchiver::AddMatching(const std::u16string& mask, uint32_t attributes,
                                   const std::u16string& exclusionMask) {
  if (!FActive) throw EZipException(13, componentName());
  std::vector<std::u16string> exclusions;
  if (!exclusionMask.empty()) exclusions.push_back(exclusionMask);
  const std::u16string archivePath = hasDriveColon(FFileName) ? FFileName : resolve(FFileName);
  exclusions.push_back(archivePath);
  if (FStreamFileName != archivePath) exclusions.push_back(FStreamFileName);

  BeginUpdate();
  try {
    {
      std::lock_guard<std::mutex> lock(gAddLock);
      const std::u16string saved = FResolutionDir;
      try {
        FResolutionDir = resolve(FBaseDir);
        ZipSearch search(*this, attributes, exclusions);
        search.Search(FResolutionDir, FResolutionDir, mask, FOptions.Recurse);
      } catch (...) {
        FResolutionDir = saved;
        throw;
      }
      FResolutionDir = saved;
    }
    EndUpdate();
  } catch (...) {
    // Entries registered but never written must not reach a directory that
    // Close writes later.
    if (FDirManager) FDirManager->Dir = FDirManager->Snapshot;
    AbandonUpdate();
    throw;
  }
}

void TZipBaseArchiver::AddMatching(const std::string& mask, uint32_t attributes, const std::string& exclusionMask) {
  AddMatching(Utf8ToUtf16(mask), attributes, Utf8ToUtf16(exclusionMask));
}
