// Adding files: the search run under the process-wide add lock, and the
// registration of what it finds as pending entries of the directory (the
// overwrite rules, no-compression masks, sizes that need Zip64 fields).
#include <mutex>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipSearch.h"

namespace orvella {

namespace {

// Serialises the search and registration of all archivers in the process.
std::mutex gAddLock;

uint32_t stampOf(uint16_t date, uint16_t time) { return (uint32_t(date) << 16) | time; }

// Replaces the one "%s" after another in `format`.
std::string formatted(std::string format, std::initializer_list<std::string> values) {
  size_t from = 0;
  for (const std::string& value : values) {
    const size_t at = format.find("%s", from);
    if (at == std::string::npos) break;
    format.replace(at, 2, value);
    from = at + value.size();
  }
  return format;
}

}  // namespace

// Hands what the search finds to the archiver, except the archive's own file.
class TZipBaseArchiver::Registration : public TZipSearchTarget {
 public:
  explicit Registration(TZipBaseArchiver& archiver) : A(archiver), FArchiveSize(archiver.FStream->Size()) {
    FArchivePath = Utf16ToUtf8(A.FStreamFileName);
    const std::u16string named = A.resolve(A.FFileName);
    if (named != A.FStreamFileName) FNamedPath = Utf16ToUtf8(named);
  }

  void Found(const TZipFound& found) override {
    if (!found.IsDirectory() && isArchiveFile(found)) return;
    A.registerFound(found);
  }

 private:
  // The archive is known by its identity, not by its name: whatever path
  // leads to its file, and whatever characters that path holds.
  bool isArchiveFile(const TZipFound& found) {
    // Nothing is written during the search, so a file of another size is not the archive.
    if (found.Entry.Size == FArchiveSize && A.FFiles->SameFile(found.DiskPath, FArchivePath)) return true;
    return !FNamedPath.empty() && A.FFiles->SameFile(found.DiskPath, FNamedPath);
  }

  TZipBaseArchiver& A;
  uint64_t FArchiveSize;
  std::string FArchivePath, FNamedPath;
};

void TZipBaseArchiver::addMasks(const std::vector<std::u16string>& masks, uint32_t attributes,
                                const std::vector<std::u16string>& exclusions) {
  BeginUpdate();
  try {
    {
      std::lock_guard<std::mutex> lock(gAddLock);
      const std::u16string saved = FResolutionDir;
      try {
        FResolutionDir = resolve(FBaseDir);
        TZipSearchSettings settings;
        settings.BaseDir = FResolutionDir;
        settings.Attributes = attributes;
        settings.Recurse = FOptions.Recurse;
        settings.StorePath = FOptions.StorePath;
        settings.Exclusions = exclusions;
        Registration registration(*this);
        TZipSearch search(*FFiles, std::move(settings), registration);
        for (const std::u16string& mask : masks) search.Run(mask);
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

void TZipBaseArchiver::registerFound(const TZipFound& found) {
  const int index = registerEntry(found);
  if (index < 0) return;
  TDirItem& item = FDirManager->Dir[index];
  if (!found.IsDirectory()) {
    for (const std::u16string& mask : FNoCompressionMasks) {
      if (zippath::MatchesMask(found.Path, mask, false, FResolutionDir, NativePathRules())) {
        item.EntryLevel = 0;
        item.EntryMethod = kMethodStored;
        item.Header.Method = kMethodStored;
        break;
      }
    }
  }
  if (found.Entry.Size >= kAllOnes32 || FZip64Mode == zmAlways) {
    item.NeedsZip64 = true;
    item.Header.UncompressedSize = kAllOnes32;
    item.Zip64Sizes.UncompressedSize = found.Entry.Size;
  } else {
    item.Header.UncompressedSize = static_cast<uint32_t>(found.Entry.Size);
  }
}

bool TZipBaseArchiver::confirmOverwrite(const TDirItem& entry, const std::u16string& sourcePath) {
  if (OnConfirmOverwrite) {
    bool confirm = true;
    OnConfirmOverwrite(this, sourcePath, entry.EntryName, confirm);
    return confirm;
  }
  if (FFailurePrompt == nullptr) return false;
  const std::string text =
      formatted("Overwrite file \"%s\" with \"%s\"", {Utf16ToUtf8(entry.EntryName), Utf16ToUtf8(sourcePath)});
  switch (FFailurePrompt->AskOverwrite(text)) {
    case TZipOverwriteAnswer::Yes: return true;
    case TZipOverwriteAnswer::YesToAll: FOptions.OverwriteMode = omAlways; return true;
    case TZipOverwriteAnswer::NoToAll: FOptions.OverwriteMode = omNever; return false;
    default: return false;
  }
}

int TZipBaseArchiver::registerEntry(const TZipFound& found) {
  const bool isDirectory = found.IsDirectory();
  const std::u16string& name = found.StoredName;
  DosDateTime when = CurrentDosDateTime();
  if (!isDirectory) {
    if (found.Entry.LastWrite) {
      when = *found.Entry.LastWrite;
    } else if (auto written = FFiles->LastWriteTime(found.DiskPath)) {
      when = *written;
    }
  }

  TZipDirArray& dir = FDirManager->Dir;
  const int existing = dir.IndexOf(name);
  uint8_t task = etAdd;
  if (existing >= 0) {
    const TZipCentralHeader& old = dir[existing].Header;
    const uint32_t oldStamp = stampOf(old.Date, old.Time), newStamp = stampOf(when.Date, when.Time);
    switch (FOptions.OverwriteMode) {
      case omAlways: break;
      case omNever: return -1;
      case omIfNewer: if (newStamp <= oldStamp) return -1; break;
      case omIfOlder: if (newStamp >= oldStamp) return -1; break;
      case omPrompt: if (!confirmOverwrite(dir[existing], found.Path)) return -1; break;
    }
    task = etReplace;
  }

  TDirItem item;
  item.EntryName = name;
  item.Pending = true;
  item.EntryTask = task;
  // Paths that the others already spell are not held twice: an archive of
  // many files holds these for every entry.
  if (found.DiskPath != JoinDiskPath(found.OpenBase, found.OpenRelative)) item.SourceDiskPath = found.DiskPath;
  if (!FSourceBase || *FSourceBase != found.OpenBase) FSourceBase = std::make_shared<const std::string>(found.OpenBase);
  item.SourceBase = FSourceBase;
  item.SourceRelativeIsName = !found.OpenRelative.empty() && found.OpenRelative == Utf16ToUtf8(name);
  if (!item.SourceRelativeIsName) item.SourceRelative = found.OpenRelative;
  std::string pathText = Utf16ToUtf8(found.Path);
  item.SourcePathIsDiskPath = pathText == found.DiskPath;
  if (!item.SourcePathIsDiskPath) item.SourcePath = std::move(pathText);
  item.SourceIdentity = found.Identity;
  item.EntryLevel = isDirectory ? 0 : FCompressionMode;
  item.EntryMethod = archiveMethod();
  TZipCentralHeader& header = item.Header;
  header.Method = item.EntryMethod;
  header.VersionMadeBy = header.VersionNeeded = FOptions.OEMFileNames ? kVersionDefault : kVersionNoOemNames;
  bool utf8Name = false;
  header.NameLength = static_cast<uint16_t>(ZipNameBytes(name, FOptions.OEMFileNames, utf8Name).size());
  header.Flags = utf8Name ? kFlagUtf8Name : 0;
  header.Time = when.Time;
  header.Date = when.Date;
  header.ExternalAttributes = found.Entry.Attributes;
  header.Crc32 = kAllOnes32;
  if (isDirectory) {
    item.EntryMethod = kMethodStored;
    header.Method = kMethodStored;
    header.Crc32 = 0;
    header.Flags |= kFlagDirectory;
  }
  if (existing >= 0) {
    dir.Replace(existing, std::move(item));
    return existing;
  }
  return dir.Add(std::move(item));
}

}  // namespace orvella
