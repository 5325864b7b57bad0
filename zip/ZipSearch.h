// The search of the archiver's add operation: finds the files and folders
// that match a mask below a base folder, filtered by a Windows attribute mask
// and by exclusion masks, and hands each one to a target that registers it.
//
// A mask and the folders the caller gives are read by the path rules of the
// platform (ZipPathRules.h). A name read from a directory listing is opaque:
// the file handed on is exactly the one listed (its path is built from the
// listed bytes), and its stored name is its path relative to the base
// folder, the listed names joined by "/". Nothing outside the base folder is
// read unless the mask itself names it: links to folders are not followed, and
// a link to a file is followed only when its target lies inside the base folder
// (the entry then reads that target by its path below the base folder).
//
// Threading: one search runs on one thread; its file layer must allow that.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileBeneath.h"
#include "platform/Files.h"
#include "zip/ZipPathRules.h"

namespace orvella {

// One file or folder the search found.
struct TZipFound {
  std::string DiskPath;       // the path the file system knows it by, byte for byte
  std::u16string Path;        // the same as text: for masks and messages
  std::u16string StoredName;  // its name in the archive; a folder's ends in "/"
  FoundFile Entry;            // attributes and size as listed
  // How to reach the file again without following a link (FileBeneath.h):
  // the folder the search started from (or, for a link the search accepted,
  // the base folder), the listed names below it joined by "/", and the
  // identity the file had when it was found (none when it vanished).
  std::string OpenBase;
  std::string OpenRelative;
  std::optional<FileIdentity> Identity;
  bool IsDirectory() const { return (Entry.Attributes & faDirectory) != 0; }
};

// `name` below `folder`, joined by "/" (the way the search builds the paths
// it hands on).
std::string JoinDiskPath(const std::string& folder, const std::string& name);

// Receives what the search finds, in the order it finds it.
class TZipSearchTarget {
 public:
  virtual ~TZipSearchTarget() = default;
  virtual void Found(const TZipFound& found) = 0;
};

struct TZipSearchSettings {
  std::u16string BaseDir;  // a full path: masks and stored names are relative to it
  uint32_t Attributes = 10431;  // what may be added; with 0x10 matching folders become entries
  bool Recurse = true;          // search the folders below BaseDir too
  TZipStorePathMode StorePath = spRelativePath;
  std::vector<std::u16string> Exclusions;  // masks of what is left out
  const ZipPathRules* Rules = &NativePathRules();
};

class TZipSearch {
 public:
  // `files` and `target` must outlive the search.
  TZipSearch(FileSystem& files, TZipSearchSettings settings, TZipSearchTarget& target);

  // Searches for `mask`. RAISES whatever the file layer or the target raises.
  void Run(const std::u16string& mask);

 private:
  // A folder or file on the search's way: its path on disk, as text, and its
  // stored name; and the folder the search started from with the listed
  // names below it.
  struct Folder {
    std::string DiskPath;
    std::u16string Path;
    std::u16string StoredName;
    std::string Anchor;
    std::string Relative;
  };

  void searchFolder(const Folder& folder, const std::u16string& nameMask, bool maskHasSeparator,
                    bool maskHasWildcard, bool recurse);
  void findOne(const std::u16string& fullPath);
  Folder callerFolder(const std::u16string& fullPath) const;
  Folder enter(const Folder& folder, const std::string& listedName) const;
  bool excluded(const std::u16string& path, bool isDirectory) const;
  void hand(const Folder& folder, const FoundFile& entry);
  bool acceptedFile(uint32_t attributes) const;
  bool linkStaysInside(const std::string& diskPath, Folder& file);

  FileSystem& FFiles;
  TZipSearchSettings FSettings;
  TZipSearchTarget& FTarget;
  bool FBaseKnown = false;
  std::filesystem::path FCanonicalBase;  // empty when it cannot be resolved
};

}  // namespace orvella
