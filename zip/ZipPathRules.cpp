/*
 * Applies archive path rules to plain text: separator and drive tests, splitting and joining,
 * making a path full, resolving masks, choosing the name an entry is stored under, checking stored
 * names for unsafe steps, decoding listed names and testing exclusion masks. FullPath picks
 * posixFullPath or windowsFullPath. The Windows variant first splits both paths into a root and a
 * rest with splitWindowsRoot. Both variants then collect steps with appendSteps and rebuild the
 * text with joinSteps. MatchesMask chains ResolveMask, FullPath, DirectoryPart, NamePart and
 * RelativeOrFull before the wildcard test. No state is shared beyond the two read-only rule
 * constants.
 */
#include "zip/ZipPathRules.h"

#include <vector>

#include "platform/CodePages.h"
#include "platform/Files.h"

namespace orvella {

const ZipPathRules kPosixPathRules{false, u'/'};
// Windows rules join folders with "\", but StoredName turns every "\" of a stored name into "/".
const ZipPathRules kWindowsPathRules{true, u'\\'};

namespace zippath {

namespace {

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Folders compare without regard to case where the file system does.
std::u16string folderKey(const std::u16string& path, const ZipPathRules& rules) {
  // Under Windows rules "C:\Data" and "c:\data" give the same key; under POSIX rules the text is
  // compared as it stands.
  return rules.Windows ? LowerCaseText(path) : path;
}

bool beginsWithTwoSeparators(const std::u16string& path, const ZipPathRules& rules) {
  return path.size() >= 2 && IsSeparator(path[0], rules) && IsSeparator(path[1], rules);
}

// Splits a Windows path into its root ("c:", "\\server\share" or "" for a
// path from the current drive's root) and the rest. `rooted` tells whether
// the rest starts at that root.
struct WindowsRoot {
  std::u16string Root;
  std::u16string Rest;
  bool Rooted = false;
  bool HasRoot = false;
};

// Examples: "c:\a" gives Root "c:", Rest "\a" and Rooted true, while "c:x" gives Rooted false,
// meaning relative to that drive's current folder.
WindowsRoot splitWindowsRoot(const std::u16string& path, const ZipPathRules& rules) {
  WindowsRoot split;
  if (HasDriveColon(path, rules)) {
    split.Root = path.substr(0, 2);
    split.Rest = path.substr(2);
    split.HasRoot = true;
    split.Rooted = !split.Rest.empty() && IsSeparator(split.Rest[0], rules);
    return split;
  }
  // In "\\srv\share\x" the first pass scans "srv" and steps over the following "\", and the second
  // pass scans "share". That gives Root "\\srv\share" and Rest "\x". For "\\srv\" the root keeps
  // its trailing separator, which joinSteps relies on.
  if (beginsWithTwoSeparators(path, rules)) {
    // \\server\share: both parts belong to the root.
    size_t at = 2;
    for (int part = 0; part < 2; ++part) {
      while (at < path.size() && !IsSeparator(path[at], rules)) ++at;
      if (part == 0 && at < path.size()) ++at;
    }
    split.Root = path.substr(0, at);
    split.Rest = path.substr(at);
    split.HasRoot = true;
    split.Rooted = true;
    return split;
  }
  // With no root, "\a" is Rooted (from the current drive's root) and "a" is not.
  split.Rest = path;
  split.Rooted = !path.empty() && IsSeparator(path[0], rules);
  return split;
}

// Appends the steps of `path` to `parts`, resolving "." and "..".
void appendSteps(const std::u16string& path, std::vector<std::u16string>& parts, const ZipPathRules& rules) {
  // Runs of separators are skipped, so "a//b" gives two steps. A ".." with nothing left to pop is
  // dropped, so "/../x" gives only "x" and a path never climbs above its root.
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i], rules)) ++i;
    size_t end = i;
    while (end < path.size() && !IsSeparator(path[end], rules)) ++end;
    if (end > i) {
      const std::u16string part = path.substr(i, end - i);
      if (part == u"..") {
        if (!parts.empty()) parts.pop_back();
      } else if (part != u".") {
        parts.push_back(part);
      }
    }
    i = end;
  }
}

// Every step is preceded by a separator, so root "" with steps a and b gives "/a/b". With no steps
// the root gets one separator, so "" gives "/" and "c:" gives "c:\".
std::u16string joinSteps(const std::u16string& root, const std::vector<std::u16string>& parts, char16_t separator) {
  std::u16string result = root;
  // A network root whose share is missing ("\\server\") already ends in a separator.
  const bool rootEndsInSeparator = !root.empty() && (root.back() == u'\\' || root.back() == u'/');
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 || !rootEndsInSeparator) result += separator;
    result += parts[i];
  }
  if (parts.empty() && !rootEndsInSeparator) result += separator;
  return result;
}

std::u16string posixFullPath(const std::u16string& path, const std::u16string& base, const ZipPathRules& rules) {
  std::vector<std::u16string> parts;
  // The base is used only when the path does not start at the root. Example: "x/../y" against
  // "/home/u" gives steps home, u, y and then "/home/u/y". An empty path yields the base itself.
  if (path.empty() || !IsSeparator(path[0], rules)) appendSteps(base, parts, rules);
  appendSteps(path, parts, rules);
  return joinSteps(u"", parts, rules.Separator);
}

std::u16string windowsFullPath(const std::u16string& path, const std::u16string& base, const ZipPathRules& rules) {
  const WindowsRoot target = splitWindowsRoot(path, rules);
  const WindowsRoot from = splitWindowsRoot(base, rules);
  // A path with its own drive or share keeps it; otherwise, as with "\x" or "x", it takes the
  // base's root.
  std::u16string root = target.HasRoot ? target.Root : from.Root;
  std::vector<std::u16string> parts;
  // A drive-relative path ("c:x") continues the base when the base is on that drive.
  const bool sameDrive = target.HasRoot && from.HasRoot && LowerCaseText(target.Root) == LowerCaseText(from.Root);
  // Examples with base "C:\work": "c:x" gives "C:\work\x" and takes the base's spelling of the
  // drive; "d:x" gives "d:\x"; "\x" gives "C:\x", because a rooted path drops the base's steps.
  if (!target.Rooted && (!target.HasRoot || sameDrive)) {
    appendSteps(from.Rest, parts, rules);
    if (sameDrive) root = from.Root;
  }
  appendSteps(target.Rest, parts, rules);
  // A drive root always gets its separator, so "c:" with no steps gives "c:\".
  if (root.size() == 2 && root[1] == u':' && isLetter(root[0])) return joinSteps(root, parts, rules.Separator);
  // "\\srv\share" with no steps stays without a trailing separator.
  if (!root.empty() && parts.empty()) return root;  // a network share's root
  return joinSteps(root, parts, rules.Separator);
}

// At least one character is kept, so "/" stays "/".
std::u16string stripTrailingSeparators(std::u16string path, const ZipPathRules& rules) {
  while (path.size() > 1 && IsSeparator(path.back(), rules)) path.pop_back();
  return path;
}

}  // namespace

// "/" separates under both rule sets, and "\" only under Windows rules.
bool IsSeparator(char16_t c, const ZipPathRules& rules) { return c == u'/' || (rules.Windows && c == u'\\'); }

bool HasSeparator(const std::u16string& path, const ZipPathRules& rules) {
  for (char16_t c : path) {
    if (IsSeparator(c, rules)) return true;
  }
  return false;
}

bool HasWildcard(const std::u16string& mask) { return mask.find_first_of(u"*?") != std::u16string::npos; }

bool HasDriveColon(const std::u16string& path, const ZipPathRules& rules) {
  // Only a letter counts, so "1:x" has no drive colon.
  return rules.Windows && path.size() >= 2 && path[1] == u':' && isLetter(path[0]);
}

bool IsAbsolute(const std::u16string& path, const ZipPathRules& rules) {
  // Under Windows rules "c:x" counts as absolute even though it depends on that drive's current
  // folder.
  return HasDriveColon(path, rules) || (!path.empty() && IsSeparator(path[0], rules));
}

// "a/b/" gives "", and a path with no separator is returned whole.
std::u16string NamePart(const std::u16string& path, const ZipPathRules& rules) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1], rules)) return path.substr(i);
  }
  return path;
}

std::u16string DirectoryPart(const std::u16string& path, const ZipPathRules& rules) {
  for (size_t i = path.size(); i > 0; --i) {
    // A separator at the first position keeps the root, so "/a" gives "/". "a/b" gives "a".
    if (IsSeparator(path[i - 1], rules)) return i == 1 ? path.substr(0, 1) : path.substr(0, i - 1);
  }
  return std::u16string();
}

std::u16string Join(const std::u16string& directory, const std::u16string& name, const ZipPathRules& rules) {
  if (directory.empty()) return name;
  // No doubled separator: "/" with "a" gives "/a".
  if (IsSeparator(directory.back(), rules)) return directory + name;
  return directory + rules.Separator + name;
}

std::u16string FullPath(const std::u16string& path, const std::u16string& base, const ZipPathRules& rules) {
  return rules.Windows ? windowsFullPath(path, base, rules) : posixFullPath(path, base, rules);
}

// The order matters. Drive and double-separator masks are caught first; otherwise "\\srv\x" would
// fall into the single-leading-separator case below and be joined to the folder.
ResolvedMask ResolveMask(const std::u16string& mask, const std::u16string& directory, const ZipPathRules& rules) {
  if (HasDriveColon(mask, rules)) return {mask, false};
  // A POSIX path from the root is what a drive path is on Windows.
  if (!rules.Windows && !mask.empty() && mask[0] == u'/') return {mask, false};
  if (beginsWithTwoSeparators(mask, rules)) return {mask, false};
  if (mask.size() == 1 && IsSeparator(mask[0], rules)) return {directory, false};
  if (!mask.empty() && IsSeparator(mask[0], rules)) return {Join(directory, mask.substr(1), rules), false};
  if (mask.size() >= 2 && mask[0] == u'.' && IsSeparator(mask[1], rules)) {
    return {Join(directory, mask.substr(2), rules), false};
  }
  // A "../" anywhere in the mask, not only at its start, leaves it unchanged.
  if (mask.find(u"../") != std::u16string::npos || (rules.Windows && mask.find(u"..\\") != std::u16string::npos)) {
    return {mask, false};
  }
  // Example: "*.txt" in "C:\w" gives "C:\w\*.txt", and only this result is marked Relative.
  return {Join(directory, mask, rules), true};
}

std::u16string RelativeOrFull(const std::u16string& path, const std::u16string& base, const ZipPathRules& rules) {
  const std::u16string pathKey = folderKey(path, rules);
  const std::u16string baseKey = folderKey(stripTrailingSeparators(base, rules), rules);
  if (pathKey == baseKey) return std::u16string();
  // Example under Windows rules: base "C:\Work\" and path "c:\work\a\b" give keys "c:\work" and
  // "c:\work\a\b". The separator after the prefix yields "a\b", cut from the caller's own
  // spelling.
  if (pathKey.size() > baseKey.size() && pathKey.compare(0, baseKey.size(), baseKey) == 0) {
    // The stripped base ends in a separator only when it is a lone root, as with base "/" and path
    // "/x", which gives "x".
    if (!baseKey.empty() && IsSeparator(baseKey.back(), rules)) return path.substr(baseKey.size());
    // The boundary must be a separator, so "/work2/a" is not taken as lying inside "/work".
    if (IsSeparator(path[baseKey.size()], rules)) return path.substr(baseKey.size() + 1);
  }
  return path;
}

std::u16string StoredName(const std::u16string& path, const std::u16string& base, TZipStorePathMode mode,
                          const ZipPathRules& rules) {
  std::u16string full = path;
  if (full.size() > 1 && IsSeparator(full.back(), rules)) full.pop_back();
  // The dot is tested after the separator is dropped, so "a.txt.\" first becomes "a.txt." and then
  // "a.txt".
  if (rules.Windows && full.size() > 1 && full.back() == u'.') full.pop_back();

  std::u16string name;
  switch (mode) {
    case spNoPath: name = NamePart(full, rules); break;
    case spRelativePath: name = RelativeOrFull(full, base, rules); break;
    case spFullPath:
    case spFullPathWithDrive: name = full; break;
  }
  if (mode != spFullPathWithDrive) {
    if (rules.Windows) {
      const size_t colon = name.find(u':');
      if (colon != std::u16string::npos) {
        name.erase(0, colon + 1);
      } else if (beginsWithTwoSeparators(name, rules)) {
        // Only the server is removed and the share stays: "\\srv\share\a" becomes "\share\a" and
        // then "share/a".
        size_t serverEnd = 2;
        while (serverEnd < name.size() && !IsSeparator(name[serverEnd], rules)) ++serverEnd;
        name.erase(0, serverEnd);
      }
    }
    if (!name.empty() && IsSeparator(name[0], rules)) name.erase(0, 1);
  }
  if (rules.Windows) {
    for (char16_t& c : name) {
      if (c == u'\\') c = u'/';
    }
  }
  return name;
}

namespace {

// A step Windows would read as "..": dots and spaces only, two dots or more.
bool isParentStep(const std::u16string& name, size_t from, size_t to) {
  size_t dots = 0;
  for (size_t i = from; i < to; ++i) {
    if (name[i] == u'.') {
      ++dots;
    } else if (name[i] != u' ') {
      return false;
    }
  }
  return dots >= 2;
}

}  // namespace

std::string UnsafeNameFault(const std::u16string& name) {
  // The checks run in this order, so a name holding both "\" and ":" reports the "\".
  if (name.find(u'\\') != std::u16string::npos) return "a \"\\\"";
  if (name.find(u':') != std::u16string::npos) return "a \":\" (a drive or stream)";
  if (!name.empty() && name[0] == u'/') return "a leading \"/\"";
  size_t from = 0;
  // The "<=" makes the step after the last "/" get checked too. A trailing "/" leaves an empty
  // step, which has no dots and passes. Example: "a/../b" fails at its second step.
  while (from <= name.size()) {
    size_t to = name.find(u'/', from);
    if (to == std::u16string::npos) to = name.size();
    if (isParentStep(name, from, to)) return "a \"..\" step";
    from = to + 1;
  }
  return std::string();
}

std::u16string AppendStoredName(const std::u16string& folderName, const std::u16string& listedName) {
  if (folderName.empty()) return listedName;
  // Stored names always use "/", whatever the rule set.
  if (folderName.back() == u'/') return folderName + listedName;
  return folderName + u'/' + listedName;
}

std::u16string DecodeListedName(const std::string& bytes) {
  std::u16string text = Utf8ToUtf16(bytes);
  // The UTF-8 reading is the name only when it gives the bytes back.
  if (Utf16ToUtf8(text) == bytes) return text;
  return AnsiToUtf16(bytes);
}

bool MatchesMask(const std::u16string& path, const std::u16string& mask, bool isDirectory,
                 const std::u16string& resolution, const ZipPathRules& rules) {
  // "*.*" returns before any resolving, so it matches without regard to the resolution folder.
  if (mask == u"*.*") return true;
  std::u16string subject = path;
  std::u16string pattern = mask;
  // Trailing separators are stripped from both, so a folder "C:\w\sub\" can match the mask
  // "C:\w\sub".
  if (isDirectory) {
    subject = stripTrailingSeparators(subject, rules);
    pattern = stripTrailingSeparators(pattern, rules);
  }
  const ResolvedMask resolved = ResolveMask(pattern, resolution, rules);
  const std::u16string maskName = NamePart(resolved.Path, rules);
  if (!resolved.Relative) {
    // The mask's folder as a full path; its name part keeps its wildcards.
    const std::u16string maskFolder = LowerCaseText(FullPath(DirectoryPart(resolved.Path, rules), resolution, rules));
    const std::u16string pathFolder = LowerCaseText(DirectoryPart(subject, rules));
    if (pathFolder != maskFolder) {
      if (maskName != u"*.*" || pathFolder.size() <= maskFolder.size() ||
          pathFolder.compare(0, maskFolder.size(), maskFolder) != 0) {
        return false;
      }
      // Example: mask "C:\w\*.*" covers "C:\w\sub\a.txt", because its folder "c:\w\sub" continues
      // with "\" after "c:\w". It does not cover "C:\w2\a", where the next character is "2".
      return IsSeparator(maskFolder.back(), rules) || IsSeparator(pathFolder[maskFolder.size()], rules);
    }
    return MatchesWildcard(NamePart(subject, rules), maskName);
  }
  std::u16string candidate = RelativeOrFull(subject, resolution, rules);
  // Example: mask "*.txt" with resolution "C:\w" and path "C:\w\sub\a.txt" tests only "a.txt". A
  // mask such as "sub\*.txt" is tested against "sub\a.txt".
  if (!HasSeparator(pattern, rules)) candidate = NamePart(candidate, rules);
  return MatchesWildcard(candidate, maskName) || MatchesWildcard(candidate, pattern);
}

}  // namespace zippath

}  // namespace orvella
