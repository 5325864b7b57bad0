/*
 * Implements the file layer on Windows through the wide-character Win32 calls. Each UTF-8 path is
 * turned into UTF-16 at the call, and each system error is brought to an errno value through
 * errnoOf before a caller sees it. Win32File wraps one HANDLE for reading, writing, seeking and
 * sizing. SystemFiles opens its handles through openHandle, lists folders with FindFirstFileW plus
 * the shared wildcard test, and names temporary files from a per-thread random generator. FullPath
 * separates a drive or "\\server\share" root with splitRoot before dropping "." and ".." steps.
 * ReserveFileBeside makes an empty file beside a target, and ReplaceInOneStep then moves a
 * finished file over that target with MoveFileExW.
 */
#include "platform/Files.h"

#include <windows.h>
// The file system's operations carry the names the system's macros take.
#undef CreateFile
#undef DeleteFile

#include <cerrno>
#include <random>

#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/FileHandleOf.h"
#include "platform/SystemError.h"

namespace orvella {

const char kPathSeparator[] = "\\";

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Goes through the UTF-16 form and copies unit by unit; wchar_t is 16 bits on Windows, so each
// unit keeps its value.
std::wstring wide(const std::string& text) {
  const std::u16string utf16 = Utf8ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

// Reads the wide text up to its terminating zero unit, as the system's find data and the buffer in
// CurrentDirectory provide.
std::string narrow(const wchar_t* text) {
  return Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text)));
}

// The errno value of the same meaning as a system error, so that callers see
// one set of numbers on both platforms.
int errnoOf(DWORD error) {
  // Any code not listed becomes EIO, so callers can only tell apart the meanings named here; a
  // sharing violation, for example, comes out as EACCES, the same as a plain refusal.
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DIRECTORY: return EISDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
  }
}

class Win32File : public FileHandle {
 public:
  // Takes ownership of the handle: the destructor closes it unless Close has run.
  explicit Win32File(HANDLE handle) : FHandle(handle) {}
  ~Win32File() override {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }

  bool Close() override {
    // FHandle becomes INVALID_HANDLE_VALUE even when CloseHandle fails, so the destructor never
    // closes the same handle a second time.
    const bool closed = CloseHandle(FHandle) != 0;
    if (!closed) FError = errnoOf(GetLastError());
    FHandle = INVALID_HANDLE_VALUE;
    return closed;
  }

  size_t Read(void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      // ReadFile takes a DWORD count, so a large request goes in pieces of 1u << 30 bytes (1 GiB):
      // 3 GiB takes three calls.
      const DWORD chunk = DWORD(std::min<size_t>(count - done, 1u << 30));
      DWORD moved = 0;
      if (!ReadFile(FHandle, static_cast<char*>(buffer) + done, chunk, &moved, nullptr)) {
        FError = errnoOf(GetLastError());
        break;
      }
      // Success with zero bytes is end of file: the loop stops with a short count and FError
      // unchanged.
      if (moved == 0) break;
      done += moved;
    }
    return done;
  }

  size_t Write(const void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const DWORD chunk = DWORD(std::min<size_t>(count - done, 1u << 30));
      DWORD moved = 0;
      if (!WriteFile(FHandle, static_cast<const char*>(buffer) + done, chunk, &moved, nullptr)) {
        FError = errnoOf(GetLastError());
        break;
      }
      // A write that succeeds yet moves nothing would repeat forever; it is reported as ENOSPC, as
      // a zero write is on Linux.
      if (moved == 0) {
        FError = ENOSPC;
        break;
      }
      done += moved;
    }
    return done;
  }

  // This handle keeps no offset of its own; Seek and Position ask the system each time.
  bool Seek(uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(FHandle, to, nullptr, FILE_BEGIN)) return fail();
    return true;
  }

  uint64_t Position() override {
    LARGE_INTEGER zero{}, at{};
    // Moving by zero from FILE_CURRENT reads the position without changing it; a failure returns 0
    // and leaves FError as it was.
    if (!SetFilePointerEx(FHandle, zero, &at, FILE_CURRENT)) return 0;
    return uint64_t(at.QuadPart);
  }

  uint64_t Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(FHandle, &size)) {
      fail();
      return 0;
    }
    return uint64_t(size.QuadPart);
  }

  bool SetSize(uint64_t size) override {
    // SetEndOfFile works at the current position, so the position is saved, moved to `size` and
    // restored afterwards: at 100 with SetSize(40) the handle seeks to 40, cuts, then seeks back
    // to 100.
    const uint64_t position = Position();
    if (!Seek(size)) return false;
    const bool cut = SetEndOfFile(FHandle) != 0;
    if (!cut) fail();
    Seek(position);
    return cut;
  }

  // fail() records the error and returns false, so a failed flush reports false with LastError
  // set.
  bool Flush() override { return FlushFileBuffers(FHandle) ? true : fail(); }

  int LastError() const override { return FError; }
  intptr_t SystemHandle() const override { return reinterpret_cast<intptr_t>(FHandle); }

 private:
  // Reads GetLastError at once, before another system call can overwrite it.
  bool fail() {
    FError = errnoOf(GetLastError());
    return false;
  }

  HANDLE FHandle;
  int FError = 0;
};

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  // A trailing colon is a bare drive: "C:" joined with "x" gives "C:x", relative to that drive,
  // not "C:\x".
  if (isSeparator(directory.back()) || directory.back() == ':') return directory + name;
  return directory + "\\" + name;
}

// The first character is never stripped as a trailing separator, so "\" stays "\" while "dir\\"
// gives "dir"; a colon also ends the name, so "C:name" gives "name".
std::string lastComponent(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && isSeparator(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSeparator(path[start - 1]) && path[start - 1] != ':') --start;
  return path.substr(start, end - start);
}

// The attribute bits an archive keeps: read-only, hidden, system, directory, archive.
constexpr DWORD kKeptAttributes = faReadOnly | faHidden | faSysFile | faDirectory | faArchive;

// Only the five kept bits pass; the size of a directory is 0. LastWrite and Identity stay empty
// here; List adds the time itself.
FoundFile describe(const std::string& name, DWORD attributes, uint64_t size) {
  FoundFile found;
  found.Name = name;
  found.Attributes = attributes & kKeptAttributes;
  found.Size = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : size;
  found.SymbolicLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return found;
}

// Devices and the like are no files to archive.
bool holdsData(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DEVICE) == 0; }

// A null time zone means the current one, so the UTC stamp is shown as local time under its rules.
std::optional<DosDateTime> localDosTime(const FILETIME& utc) {
  SYSTEMTIME universal{}, local{};
  if (!FileTimeToSystemTime(&utc, &universal)) return std::nullopt;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return std::nullopt;
  return MakeDosDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

std::unique_ptr<FileHandle> openHandle(const std::string& path, DWORD access, DWORD disposition, int& error) {
  // Sharing reading, writing and deleting lets other programs go on using the file while this
  // handle is open.
  HANDLE handle = ::CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = errnoOf(GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32File>(handle);
}

// A name no other file in the folder has yet: `prefix` and six random letters.
std::string uniqueName(const std::string& folder, const std::string& prefix, std::mt19937& random) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = prefix;
  // sizeof letters - 1 leaves out the terminating zero, so the index runs over the 62 letters and
  // digits only.
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  return joinPath(folder, name);
}

std::mt19937& randomNames() {
  // thread_local gives each thread its own generator, so drawing names needs no lock; the seed
  // mixes a random device with the process id.
  thread_local std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId()};
  return random;
}

class SystemFiles : public FileSystem {
 public:
  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    return openHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, error);
  }

  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    // A folder is refused with EISDIR before any open; a path whose attributes cannot be read goes
    // on to the open, which reports its own error.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = EISDIR;
      return nullptr;
    }
    return openHandle(path, GENERIC_READ, OPEN_EXISTING, error);
  }

  std::unique_ptr<FileHandle> CreateTempFile(const std::string& directory, const std::string& prefix,
                                             std::string& path, int& error) override {
    // CREATE_NEW fails with EEXIST on a taken name, so a collision draws a new name; any other
    // error ends at once. After 100 collisions nullptr is returned with `error` left at EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = uniqueName(directory, prefix, randomNames());
      auto file = openHandle(candidate, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, error);
      if (file) {
        path = candidate;
        return file;
      }
      if (error != EEXIST) return nullptr;
    }
    return nullptr;
  }

  bool DeleteFile(const std::string& path) override { return ::DeleteFileW(wide(path).c_str()) != 0; }

  std::vector<FoundFile> List(const std::string& directory, const std::string& pattern) override {
    std::vector<FoundFile> result;
    WIN32_FIND_DATAW entry{};
    // Asks for every entry with "*" and filters with MatchesWildcard below.
    HANDLE search = FindFirstFileW(wide(joinPath(directory.empty() ? "." : directory, "*")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return result;
    // The system's own matching knows short names and other rules; ours is
    // the same on every platform.
    const std::u16string mask = Utf8ToUtf16(pattern);
    do {
      const std::string name = narrow(entry.cFileName);
      // continue in a do-while goes to the condition, so FindNextFileW still advances past a
      // skipped entry.
      if (name == "." || name == ".." || !holdsData(entry.dwFileAttributes)) continue;
      if (!MatchesWildcard(Utf8ToUtf16(name), mask)) continue;
      FoundFile found = describe(name, entry.dwFileAttributes, (uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
      // A reparse point's times are its own, not those of what it leads to.
      if (!found.SymbolicLink) found.LastWrite = localDosTime(entry.ftLastWriteTime);
      result.push_back(std::move(found));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return result;
  }

  std::optional<FoundFile> Find(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Unlike List, Find fills in no last-write time; LastWriteTime and SameFile give the time and
    // the identity.
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (!holdsData(data.dwFileAttributes)) return std::nullopt;
    return describe(lastComponent(path), data.dwFileAttributes,
                    (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  }

  std::optional<DosDateTime> LastWriteTime(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return localDosTime(data.ftLastWriteTime);
  }

  bool SameFile(const std::string& first, const std::string& second) override {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return identify(first, a) && identify(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }

  std::string CurrentDirectory() override {
    // With a zero length the call returns the size needed including the terminator; the second
    // call returns the count without it, so a result of 0 or not below `length` (the folder
    // changed between calls) gives "C:\".
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, buffer.data());
    if (written == 0 || written >= length) return "C:\\";
    buffer.resize(written);
    return narrow(buffer.c_str());
  }

 private:
  // Opens with no access rights, only to read the volume serial number and file index that
  // SameFile compares.
  static bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Backup semantics let a folder be opened too.
    HANDLE handle = ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return ok;
  }
};

bool hasDrive(const std::string& path) {
  // OR-ing 0x20 lowers an ASCII letter, so "c:" and "C:" both count as drives.
  return path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
}

bool isUnc(const std::string& path) { return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]); }

// The root of an absolute path ("C:\" or "\\server\share\") and the rest.
void splitRoot(const std::string& path, std::string& root, std::string& rest) {
  if (isUnc(path)) {
    size_t i = 2;
    // Steps over the server name, then the share name: "\\srv\sh\a\b" gives root "\\srv\sh\" and
    // rest "\a\b".
    for (int part = 0; part < 2; ++part) {
      while (i < path.size() && !isSeparator(path[i])) ++i;
      if (part == 0 && i < path.size()) ++i;
    }
    root = "\\\\" + path.substr(2, i - 2);
    for (char& c : root)
      if (c == '/') c = '\\';
    root += "\\";
    rest = i < path.size() ? path.substr(i) : "";
    return;
  }
  // For a drive path the first two characters plus "\" make the root: "C:/x" gives "C:\" and "/x",
  // whose separator the caller skips.
  root = path.substr(0, 2) + "\\";
  rest = path.substr(2);
}

}  // namespace

DosDateTime CurrentDosDateTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return MakeDosDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

bool FileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to, int& error) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused; write
  // through: the move is on the disk when this returns.
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  error = errnoOf(GetLastError());
  return false;
}

bool FileSystem::InUse(const std::string& path) {
  // Asks for what a replacement needs, writing and deleting, while sharing
  // everything: only a holder that shares less (or a running program's
  // file, which the system maps) makes this fail with a sharing violation.
  // OPEN_EXISTING and no write: nothing changes.
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  const DWORD error = GetLastError();
  // A file mapped into a running program also counts as in use, besides a holder that shares less.
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

std::unique_ptr<FileHandle> AdoptFileHandle(void* handle) { return std::make_unique<Win32File>(handle); }

int ErrnoOfSystemError(unsigned long error) { return errnoOf(error); }

std::wstring WidePath(const std::string& path) { return wide(path); }

FileSystem& SystemFileSystem() {
  static SystemFiles files;
  return files;
}

std::string FullPath(const std::string& path, const std::string& base) {
  std::string combined;
  // Taken as they stand are only "\\server" paths and a drive followed by a separator; "C:x" and
  // "\x" still need the base.
  if (isUnc(path) || (hasDrive(path) && path.size() > 2 && isSeparator(path[2]))) {
    combined = path;
  } else {
    std::string root = base.empty() ? SystemFileSystem().CurrentDirectory() : base;
    // A base that is not absolute itself is first made absolute against the current directory.
    if (!isUnc(root) && !(hasDrive(root) && root.size() > 2 && isSeparator(root[2]))) root = FullPath(root, "");
    if (hasDrive(path)) {
      // "D:name": relative to the base when that is on the same drive, else to the drive's root.
      combined = (root[0] | 0x20) == (path[0] | 0x20) ? joinPath(root, path.substr(2))
                                                      : path.substr(0, 2) + "\\" + path.substr(2);
    } else if (!path.empty() && isSeparator(path[0])) {
      std::string baseRoot, ignored;
      splitRoot(root, baseRoot, ignored);
      // A path with only a leading separator takes the base's root: "\x" against "D:\work" gives
      // "D:\x".
      combined = baseRoot + path.substr(1);
    } else {
      combined = joinPath(root, path);
    }
  }
  std::string root, rest;
  splitRoot(combined, root, rest);
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSeparator(rest[i])) ++i;
    size_t end = i;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    if (end > i) {
      const std::string part = rest.substr(i, end - i);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (part != ".") {
        parts.push_back(part);
      }
    }
    i = end;
  }
  std::string result = root;
  // The root already ends in a separator, so the first part joins without one: root "C:\" with
  // parts a and b gives "C:\a\b", and "C:\.." gives "C:\" because ".." at the root is dropped.
  for (size_t p = 0; p < parts.size(); ++p) result += (p ? "\\" : "") + parts[p];
  return result;
}

std::string ReserveFileBeside(const std::string& target) {
  // Splits at the last backslash, slash or colon, so "C:name" keeps "C:" as its folder.
  const size_t slash = target.find_last_of("\\/:");
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = uniqueName(folder, "." + name + ".", randomNames());
    // Not marked hidden: a hidden file refuses to be created anew over it.
    HANDLE handle = ::CreateFileW(wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return candidate;
    }
    const DWORD error = GetLastError();
    // Only a name collision leads to another attempt; any other failure throws at once with the
    // system's code.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      throw EFCreateError("Cannot create file \"" + target + "\". " +
                          MakeOSError(int(error), SystemErrorText(int(error))).Message());
  }
  throw EFCreateError("Cannot create file \"" + target + "\". " +
                      MakeOSError(ERROR_FILE_EXISTS, SystemErrorText(ERROR_FILE_EXISTS)).Message());
}

void ReplaceInOneStep(const std::string& replacement, const std::string& target) {
  // MOVEFILE_REPLACE_EXISTING lets the move take over an existing target; write-through returns
  // only once the move is on the disk.
  if (!MoveFileExW(wide(replacement).c_str(), wide(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const int error = int(GetLastError());
    throw MakeOSError(error, SystemErrorText(error));
  }
}

}  // namespace orvella
