// The archive session: opening, the update transaction with its commit, the
// failure protocol and the roll back, and closing. The search is in
// ZipSearch.cpp, the registration of what it finds in ZipRegister.cpp and
// the writing of one entry in ZipCompress.cpp.
#include "zip/ZipArchiver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "zip/ZipDeflate.h"

namespace orvella {

namespace {

std::string utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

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
  const ZipPathRules& rules = NativePathRules();
  const std::u16string current = Utf8ToUtf16(FFiles->CurrentDirectory());
  const std::u16string base = FResolutionDir.empty() ? current : zippath::FullPath(FResolutionDir, current, rules);
  return zippath::FullPath(path, base, rules);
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
  for (int i = 0; i < dir.Count(); ++i) {
    if (TZipHashedStringList::SameName(dir[i].EntryName, entryName)) return i;
  }
  return -1;
}

int TZipBaseArchiver::IndexOf(const std::string& entryName) const { return IndexOf(Utf8ToUtf16(entryName)); }

// ---- Open and Close

void TZipBaseArchiver::Open(uint16_t mode) {
  std::u16string name = zippath::NamePart(FFileName, NativePathRules());
  if (zippath::HasDriveColon(name, NativePathRules())) name.erase(0, 2);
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
  if (FDirManager) FClosedDir = std::move(FDirManager->Dir);
  FStream.reset();
  FDirManager.reset();
  FStreamFileName.clear();
  FInputBuffer = {};
  FOutputBuffer = {};
  FDeflater.reset();
  FSourceFolder.reset();
}

// ---- the update transaction

void TZipBaseArchiver::BeginUpdate() {
  if (FUpdateDepth == 0 && !FActive) {
    // An archive that exists cannot be read, so it is not opened for
    // creation either: that would empty it.
    Open(FFiles->Find(utf8(resolve(FFileName))) ? fmOpenReadWrite : fmCreate);
  }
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
  const int native = error.NativeError();
  if (native == 45) return 2;
  // Failures that another attempt cannot mend are asked without Retry: a
  // path too long, a size the mode refuses, a name that is not safe.
  const bool final = native == 61 || native == 41 || native == 43 || native == 68;
  // The archiver's own refusals say what is wrong; the rest may be a full disk.
  const bool ownText = native == 61 || native == 68 || native == 69;
  const std::string text =
      ownText ? error.Message() : error.Message() + ". File processing error, possibly disk is full";
  TZipFailureAnswer answer = TZipFailureAnswer::Abort;
  if (FFailurePrompt != nullptr) {
    answer = FFailurePrompt->AskOnFailure(text, !final);
    if (final && answer == TZipFailureAnswer::Retry) answer = TZipFailureAnswer::Abort;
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
  // Each commit walks the sources' folder anew.
  FSourceFolder.reset();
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

    // Small sources are opened, read and compressed ahead of the writing on
    // worker threads, through the system's file layer only (another layer,
    // a test's, sees every open on this thread, in order).
    struct EndPrefetch {
      std::unique_ptr<ZipPrefetcher>& Prefetch;
      ~EndPrefetch() { Prefetch.reset(); }
    } endPrefetch{FPrefetch};
    const unsigned threads = compressionThreads();
    if (threads > 1 && FFiles == &SystemFileSystem()) {
      FPrefetch = std::make_unique<ZipPrefetcher>(threads, 4 * threads, componentName());
    }
    FLookahead = first;

    int index = first;
    while (index < dir.Count() && !FCancel) {
      TDirItem& item = dir[index];
      const bool hasOldData = index < snapshot.Count() && item.EntryName == snapshot[index].EntryName;
      int step;
      bool stored = false;
      do {
        step = 1;
        if (item.Pending) {
          prefetch(index);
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
        dir.Replace(index, snapshot[index]);
        copyKeptEntry(index, *savedTail, cutPoint);
        ++index;
      } else {
        dir.Delete(index);
        if (FLookahead > index) --FLookahead;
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

// ---- adding files

void TZipBaseArchiver::AddMatching(const std::u16string& mask, uint32_t attributes,
                                   const std::u16string& exclusionMask) {
  if (!FActive) throw EZipException(13, componentName());
  std::vector<std::u16string> exclusions;
  if (!exclusionMask.empty()) exclusions.push_back(exclusionMask);
  addMasks({mask}, attributes, exclusions);
}

void TZipBaseArchiver::AddMatching(const std::string& mask, uint32_t attributes, const std::string& exclusionMask) {
  AddMatching(Utf8ToUtf16(mask), attributes, Utf8ToUtf16(exclusionMask));
}

void TZipBaseArchiver::Add() {
  if (!FActive) throw EZipException(13, componentName());
  addMasks(FFileMasks, FOptions.SearchAttr, FExclusionMasks);
}

}  // namespace orvella
