// The archiver's path rules as pure functions of text: how a mask is resolved
// against the folder it is searched in, how a caller's path is made full, how
// exclusion and no-compression masks match, the path of a file relative to
// the base folder and the name an entry is stored under.
//
// Two rule sets exist. The Windows rules: "\" separates like "/", "c:" is a
// drive prefix, "\\server\share" a network path, one trailing "." of a name
// is dropped, and folders compare without regard to case. The POSIX rules:
// only "/" separates, and "\", ":" and a trailing "." are ordinary characters
// of a name. `NativePathRules()` is the set of the platform the program runs
// on; the build picks it (ZipPathRulesPosix.cpp, ZipPathRulesWin32.cpp).
//
// The rules apply to text a caller gives (masks, BaseDir, FileName). A name
// read from a directory listing never passes through them: it is an opaque
// name (see DecodeListedName and AppendStoredName).
//
// The wildcard test itself ("*", "?", letters compared without regard to
// case) is the same on every platform.
//
// Threading: pure functions and constants; any thread.
#pragma once

#include <string>

namespace orvella {

// How much of a file's path its entry name keeps.
enum TZipStorePathMode { spNoPath, spRelativePath, spFullPath, spFullPathWithDrive };

struct ZipPathRules {
  bool Windows = false;  // "\" separators, drive colons, network paths, trailing dots, case-blind folders
  char16_t Separator = u'/';  // put between the folders of a joined path
};

extern const ZipPathRules kPosixPathRules;
extern const ZipPathRules kWindowsPathRules;

// The rule set of the platform this program was built for.
const ZipPathRules& NativePathRules();

namespace zippath {

bool IsSeparator(char16_t c, const ZipPathRules& rules);
bool HasSeparator(const std::u16string& path, const ZipPathRules& rules);
bool HasWildcard(const std::u16string& mask);
// A drive prefix "x:" (Windows rules only).
bool HasDriveColon(const std::u16string& path, const ZipPathRules& rules);
// A path that does not depend on the folder it is read from.
bool IsAbsolute(const std::u16string& path, const ZipPathRules& rules);

// The text after the last separator, and the text before it ("" when none).
std::u16string NamePart(const std::u16string& path, const ZipPathRules& rules);
std::u16string DirectoryPart(const std::u16string& path, const ZipPathRules& rules);
// `directory` and `name` with one separator between them.
std::u16string Join(const std::u16string& directory, const std::u16string& name, const ZipPathRules& rules);

// `path` made absolute against `base` (itself a full path), with repeated
// separators, "." steps and ".." steps removed, and no trailing separator
// except after a root. An empty path is `base`.
std::u16string FullPath(const std::u16string& path, const std::u16string& base, const ZipPathRules& rules);

// A mask resolved against the folder it is searched in:
//  - POSIX rules: a mask from the root ("/...") is unchanged, like a drive
//    path under the Windows rules;
//  - Windows rules: one leading separator: the folder + the rest; a lone
//    separator: the folder; two leading separators: unchanged (network paths);
//  - "./" (and ".\" under the Windows rules): the folder + the rest;
//  - an absolute mask, or one holding "../" (or "..\"): unchanged;
//  - any other mask: the folder + the mask; only this case is `Relative`.
struct ResolvedMask {
  std::u16string Path;
  bool Relative = false;
};
ResolvedMask ResolveMask(const std::u16string& mask, const std::u16string& directory, const ZipPathRules& rules);

// `path` relative to `base` (both full paths) when it lies inside it, else
// the full path. Folders compare without regard to case under the Windows
// rules only. Returns "" for the base itself.
std::u16string RelativeOrFull(const std::u16string& path, const std::u16string& base, const ZipPathRules& rules);

// The stored name of a path the caller gave (both full paths): one trailing
// separator dropped and, under the Windows rules, one trailing "."; then the
// part `mode` keeps; then, except for spFullPathWithDrive, the drive or
// network server prefix and one leading separator removed; "\" becomes "/"
// under the Windows rules.
std::u16string StoredName(const std::u16string& path, const std::u16string& base, TZipStorePathMode mode,
                          const ZipPathRules& rules);

// The stored name of an entry the search found by listing a folder whose
// own stored name is `folderName`: the listed name added as it is, after a
// "/" (`folderName` alone under spNoPath is ignored by the caller).
std::u16string AppendStoredName(const std::u16string& folderName, const std::u16string& listedName);

// What makes `name`, a stored name with "/" between its steps, unsafe to put
// into an archive: an extracting program (on Windows above all) could read it
// as a path leading outside its target folder. Empty for a safe name, else a
// description for the error text, of the first fault found:
//  - a "\" (a separator on Windows);
//  - a ":" (a drive prefix, or a stream of a file on Windows);
//  - a leading "/" (a path from the root);
//  - a ".." step: a step of dots and spaces only that holds two dots or
//    more, since Windows drops trailing dots and spaces from a step.
// A directory's trailing "/" is not a step. The test is the same on every
// platform: an archive made on Linux is read on Windows.
std::string UnsafeNameFault(const std::u16string& name);

// A name as a directory listing gives it (bytes) as text: its UTF-8 reading
// when the bytes are valid UTF-8, else each byte as its Windows-1252 character.
std::u16string DecodeListedName(const std::string& bytes);

// The mask test of exclusion and no-compression masks. `path` is a full path
// (a folder's with or without its trailing separator when `isDirectory`);
// `resolution` is the folder relative masks are read from (the base folder
// during an add).
//  - "*.*" matches everything;
//  - an absolute mask (after resolving it like a search mask) matches by the
//    wildcard test of the whole path when the folders are the same, and
//    covers every path below its folder when its name part is "*.*";
//  - a relative mask is tested against the path relative to `resolution`
//    (only its name when the mask holds no separator), first against the
//    resolved mask's name part, then against the mask itself.
bool MatchesMask(const std::u16string& path, const std::u16string& mask, bool isDirectory,
                 const std::u16string& resolution, const ZipPathRules& rules);

}  // namespace zippath

}  // namespace orvella
