/*
 * Platform-neutral file helpers built on the FileSystem interface, plus name and time conversions
 * for archive entries. CopyToNewFile copies a source into a temporary file beside the target and
 * only then moves it into place without replacing anything, so a finished copy is the only thing
 * that can take the name. ObstacleToChanging combines FileSystem's in-use test with a probe file
 * that FolderWritable creates and deletes. The remaining functions turn dates, modes and names
 * into DOS date, time and attribute values, and compare names case-insensitively for Latin-1
 * letters with DOS wildcards.
 */
#include "platform/Files.h"

#include "platform/CodePages.h"
#include "platform/Exceptions.h"

#include <cerrno>
#include <vector>

namespace orvella {

namespace {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

// Always throws; the message joins the target name with the system text of MakeOSError.
[[noreturn]] void cannotCreate(const std::string& target, int error) {
  throw EFCreateError("Cannot create file \"" + target + "\". " + MakeOSError(error).Message());
}

// Moves every byte of `input` to `output`, then flushes and closes `output`;
// returns 0 or the errno value of the first failure.
int copyBytes(FileHandle& input, FileHandle& output) {
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const size_t read = input.Read(buffer.data(), buffer.size());
    // A short read with an error number is a failure; a short read without one is the end of the
    // input, handled below.
    if (read < buffer.size() && input.LastError() != 0) return input.LastError();
    // A short write that leaves no error number is reported as ENOSPC.
    if (read > 0 && output.Write(buffer.data(), read) != read) return output.LastError() ? output.LastError() : ENOSPC;
    if (read < buffer.size()) break;
  }
  // Buffered data still unwritten at Flush or Close counts as a failed copy, reported as EIO when
  // no error number is set.
  if (!output.Flush()) return output.LastError() ? output.LastError() : EIO;
  if (!output.Close()) return output.LastError() ? output.LastError() : EIO;
  return 0;
}

bool isRegularFile(FileSystem& files, const std::string& path) {
  const std::optional<FoundFile> found = files.Find(path);
  // Anything Find reports without faDirectory counts as a file here.
  return found && (found->Attributes & faDirectory) == 0;
}

}  // namespace

// "a/b.txt" gives "a", "/x" gives "/", "C:\x" gives "C:\" (split 3 with a colon at 1), and a bare
// "name" gives ".".
std::string FolderOf(const std::string& path) {
  size_t split = path.size();
  while (split > 0 && !isPathSeparator(path[split - 1])) --split;
  if (split == 0) return ".";
  // The root keeps its separator; any other folder loses it.
  const bool root = split == 1 || (split == 3 && path[1] == ':');
  return path.substr(0, root ? split : split - 1);
}

bool FileSystem::FolderWritable(const std::string& folder) {
  std::string probe;
  int error = 0;
  std::unique_ptr<FileHandle> file = CreateTempFile(folder, ".orvella-probe.", probe, error);
  if (!file) return false;
  // The probe is closed before it is deleted.
  file.reset();
  DeleteFile(probe);
  return true;
}

ChangeObstacle ObstacleToChanging(FileSystem& files, const std::string& path) {
  // In-use is tested only for an existing file, and it is reported before an unwritable folder.
  if (files.Find(path) && files.InUse(path)) return ChangeObstacle::FileInUse;
  if (!files.FolderWritable(FolderOf(path))) return ChangeObstacle::FolderNotWritable;
  return ChangeObstacle::None;
}

bool CopyToNewFile(FileSystem& files, const std::string& source, const std::string& target) {
  // An existing file at the target is left untouched (false); a folder there throws EISDIR.
  if (const std::optional<FoundFile> existing = files.Find(target)) {
    if (existing->Attributes & faDirectory) cannotCreate(target, EISDIR);
    return false;
  }
  int error = 0;
  std::unique_ptr<FileHandle> input = files.OpenRead(source, error);
  if (!input) cannotCreate(target, error ? error : EIO);

  // Unlike FolderOf, this folder keeps its trailing separator and is empty when target has none:
  // "dir/a.txt" gives "dir/" and the temporary prefix ".a.txt.".
  size_t split = target.size();
  while (split > 0 && !isPathSeparator(target[split - 1])) --split;
  const std::string folder = target.substr(0, split);
  std::string temporary;
  std::unique_ptr<FileHandle> output =
      files.CreateTempFile(folder, "." + target.substr(split) + ".", temporary, error);
  if (!output) cannotCreate(target, error ? error : EIO);

  error = copyBytes(*input, *output);
  if (error == 0 && files.MoveWithoutReplacing(temporary, target, error)) return true;
  // The temporary file is closed before it is deleted.
  output.reset();
  files.DeleteFile(temporary);
  // Another copy took the name meanwhile: it is the one kept.
  if (error == EEXIST && isRegularFile(files, target)) return false;
  cannotCreate(target, error ? error : EIO);
}

DosDateTime MakeDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  // Times outside the DOS range clamp to its first or last moment; 2107 is 1980 plus 127, the most
  // the 7-bit year field holds.
  if (year < 1980) { year = 1980; month = 1; day = 1; hour = 0; minute = 0; second = 0; }
  if (year > 2107) { year = 2107; month = 12; day = 31; hour = 23; minute = 59; second = 58; }
  if (second > 59) second = 59;  // a leap second
  DosDateTime result;
  // Seconds are stored halved, so odd seconds round down: 13:45:31 gives 13*2048 + 45*32 + 15 =
  // 28079. Each year past 1980 adds 512 to Date.
  result.Time = static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
  result.Date = static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
  return result;
}

uint32_t FileAttributes(const std::string& name, bool directory, unsigned mode) {
  uint32_t attributes = directory ? faDirectory : faArchive;
  // Read-only only when no one (owner, group or others) has a write bit.
  if ((mode & 0222) == 0) attributes |= faReadOnly;
  if (!name.empty() && name[0] == '.') attributes |= faHidden;
  return attributes;
}

// Folds ASCII and the Latin-1 range 0xE0-0xFE, skipping 0xF7 as LowerCaseChar skips 0xD7; 0xFF
// pairs with 0x178, outside Latin-1.
char16_t UpperCaseChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  return c;
}

char16_t LowerCaseChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  return c;
}

std::u16string LowerCaseText(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = LowerCaseChar(c);
  return out;
}

// A bare "*.*" matches every name, with or without a dot. Otherwise '?' matches any one unit, and
// on a mismatch the last '*' takes one more unit: mask "a*c" on "abc" fails 'c' against 'b',
// retries from t = 2 and matches.
bool MatchesWildcard(const std::u16string& text, const std::u16string& mask) {
  if (mask == u"*.*") return true;
  size_t t = 0, m = 0;
  size_t starMask = std::u16string::npos, starText = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starText = t;
    } else if (m < mask.size() && (mask[m] == u'?' || UpperCaseChar(mask[m]) == UpperCaseChar(text[t]))) {
      ++m;
      ++t;
    } else if (starMask != std::u16string::npos) {
      m = starMask + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

bool MatchesWildcard(const std::string& text, const std::string& mask) {
  // Malformed UTF-8 becomes U+FFFD on both sides, which only '?', '*' or another U+FFFD matches.
  return MatchesWildcard(Utf8ToUtf16(text), Utf8ToUtf16(mask));
}

}  // namespace orvella
