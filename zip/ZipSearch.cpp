#include "zip/ZipSearch.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/CodePages.h"

namespace orvella {

using namespace zippath;

namespace {

// Attribute bits that keep an entry out of a listing unless the mask holds them.
constexpr uint32_t kListingFilter = faHidden | faSysFile | faVolumeID | faDirectory;

// The attribute value of a file with no attribute at all is accepted when the
// mask holds archive, read-only, hidden and system.
constexpr uint32_t kPlainFileBits = faArchive | faReadOnly | faHidden | faSysFile;

}  // namespace

std::string JoinDiskPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

TZipSearch::TZipSearch(FileSystem& files, TZipSearchSettings settings, TZipSearchTarget& target)
    : FFiles(files), FSettings(std::move(settings)), FTarget(target) {}

void TZipSearch::Run(const std::u16string& mask) {
  const ZipPathRules& rules = *FSettings.Rules;
  const ResolvedMask resolved = ResolveMask(mask, FSettings.BaseDir, rules);
  if (resolved.Path == mask && !HasWildcard(mask)) {
    // A full path without wildcards: that one file or folder.
    findOne(FullPath(mask, FSettings.BaseDir, rules));
    return;
  }
  const Folder start = callerFolder(FullPath(DirectoryPart(resolved.Path, rules), FSettings.BaseDir, rules));
  searchFolder(start, NamePart(resolved.Path, rules), HasSeparator(mask, rules), HasWildcard(mask),
               FSettings.Recurse);
}

TZipSearch::Folder TZipSearch::callerFolder(const std::u16string& fullPath) const {
  Folder folder;
  folder.DiskPath = Utf16ToUtf8(fullPath);
  folder.Path = fullPath;
  folder.Anchor = folder.DiskPath;
  if (FSettings.StorePath != spNoPath) {
    folder.StoredName = StoredName(fullPath, FSettings.BaseDir, FSettings.StorePath, *FSettings.Rules);
  }
  return folder;
}

TZipSearch::Folder TZipSearch::enter(const Folder& folder, const std::string& listedName) const {
  const std::u16string name = DecodeListedName(listedName);
  Folder inner;
  inner.DiskPath = JoinDiskPath(folder.DiskPath, listedName);
  inner.Path = Join(folder.Path, name, *FSettings.Rules);
  inner.Anchor = folder.Anchor;
  inner.Relative = JoinDiskPath(folder.Relative, listedName);
  inner.StoredName = FSettings.StorePath == spNoPath ? name : AppendStoredName(folder.StoredName, name);
  return inner;
}

bool TZipSearch::acceptedFile(uint32_t attributes) const {
  const uint32_t fileAttributes = FSettings.Attributes & ~faDirectory;
  if (attributes & ~fileAttributes & kListingFilter) return false;
  return (attributes & fileAttributes) != 0 ||
         (attributes == 0 && (fileAttributes & kPlainFileBits) == kPlainFileBits);
}

void TZipSearch::searchFolder(const Folder& folder, const std::u16string& nameMask, bool maskHasSeparator,
                              bool maskHasWildcard, bool recurse) {
  // One listing serves both passes; names are matched here, on their text,
  // so the listing never has to read a name as a mask.
  const std::vector<FoundFile> listing = FFiles.List(folder.DiskPath, "*");
  for (const FoundFile& entry : listing) {
    if (!acceptedFile(entry.Attributes)) continue;
    if (!MatchesWildcard(DecodeListedName(entry.Name), nameMask)) continue;
    Folder file = enter(folder, entry.Name);
    if (entry.SymbolicLink && !linkStaysInside(file.DiskPath, file)) continue;
    hand(file, entry);
  }

  const bool foldersAreEntries = (FSettings.Attributes & faDirectory) != 0;
  if (!foldersAreEntries && !recurse) return;
  for (const FoundFile& entry : listing) {
    if ((entry.Attributes & faDirectory) == 0) continue;
    // Links to folders are not followed: a link back up the tree would make
    // the search endless, and one pointing elsewhere leaves the base folder.
    if (entry.SymbolicLink) continue;
    const Folder inner = enter(folder, entry.Name);
    if (excluded(inner.Path, true)) continue;
    const std::u16string name = DecodeListedName(entry.Name);
    if (foldersAreEntries && (MatchesWildcard(name, nameMask) || MatchesWildcard(name + u".", nameMask))) {
      hand(inner, entry);
      searchFolder(inner, nameMask, false, maskHasWildcard, true);
      continue;
    }
    if (!recurse) continue;
    if (!maskHasSeparator || maskHasWildcard) searchFolder(inner, nameMask, false, maskHasWildcard, true);
  }
}

void TZipSearch::findOne(const std::u16string& fullPath) {
  Folder named = callerFolder(fullPath);
  if (FSettings.StorePath == spNoPath) named.StoredName = NamePart(fullPath, *FSettings.Rules);
  // The caller named the path: its folder is taken as given, the file in it
  // is reached without following a link.
  named.Anchor = Utf16ToUtf8(DirectoryPart(fullPath, *FSettings.Rules));
  named.Relative = Utf16ToUtf8(NamePart(fullPath, *FSettings.Rules));
  const auto entry = FFiles.Find(named.DiskPath);
  if (!entry || (entry->Attributes & ~FSettings.Attributes & kListingFilter) != 0) return;
  hand(named, *entry);
}

bool TZipSearch::linkStaysInside(const std::string& diskPath, Folder& file) {
  // A link in the tree is followed only to a file inside the base folder:
  // whoever may create files there must not bring any file the user can read
  // into the archive. A mask that names a file outside still reaches it.
  // The entry then reads the target by its own path below the base folder,
  // so that retargeting the link later changes nothing.
  std::error_code error;
  if (!FBaseKnown) {
    FCanonicalBase = std::filesystem::canonical(std::filesystem::path(FSettings.BaseDir), error);
    FBaseKnown = true;
    if (error) FCanonicalBase.clear();
  }
  if (FCanonicalBase.empty()) return false;
  const std::filesystem::path target = std::filesystem::canonical(std::filesystem::path(diskPath), error);
  if (error) return false;
  auto base = FCanonicalBase.begin();
  auto step = target.begin();
  for (; base != FCanonicalBase.end(); ++base, ++step) {
    if (step == target.end() || *step != *base) return false;
  }
  if (step == target.end()) return false;
#ifdef _WIN32
  file.Anchor = Utf16ToUtf8(FCanonicalBase.u16string());
  file.Relative = Utf16ToUtf8(target.lexically_relative(FCanonicalBase).generic_u16string());
#else
  // Linux names are bytes: kept as they are.
  file.Anchor = FCanonicalBase.string();
  file.Relative = target.lexically_relative(FCanonicalBase).generic_string();
#endif
  return true;
}

bool TZipSearch::excluded(const std::u16string& path, bool isDirectory) const {
  for (const std::u16string& mask : FSettings.Exclusions) {
    if (MatchesMask(path, mask, isDirectory, FSettings.BaseDir, *FSettings.Rules)) return true;
  }
  return false;
}

void TZipSearch::hand(const Folder& folder, const FoundFile& entry) {
  TZipFound found;
  found.DiskPath = folder.DiskPath;
  found.Path = folder.Path;
  found.StoredName = folder.StoredName;
  found.Entry = entry;
  found.OpenBase = folder.Anchor;
  found.OpenRelative = folder.Relative;
  // The identity of what was listed, taken now: every later open must meet it.
  // The listing's own look serves where it saw the entry itself (a link's
  // entry is its target's, looked at here).
  if (!found.IsDirectory()) {
    found.Identity = entry.Identity ? entry.Identity : IdentifyEntry(JoinDiskPath(folder.Anchor, folder.Relative));
  }
  if (found.IsDirectory()) {
    if (excluded(found.Path, true)) return;
    if (found.StoredName.empty() || found.StoredName.back() != u'/') found.StoredName += u'/';
  } else if (excluded(found.Path, false)) {
    return;
  }
  FTarget.Found(found);
}

}  // namespace orvella
