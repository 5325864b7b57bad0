#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/FileHandleOf.h"
#include "platform/SystemError.h"

namespace orvella {

const char kPathSeparator[] = "/";

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

class PosixFile : public FileHandle {
 public:
  explicit PosixFile(int fd) : FFd(fd) {}
  ~PosixFile() override {
    if (FFd >= 0) ::close(FFd);
  }

  bool Close() override {
    const int result = ::close(FFd);
    FFd = -1;
    // After EINTR the descriptor is gone all the same on Linux.
    if (result != 0 && errno != EINTR) { FError = errno; return false; }
    return true;
  }

  size_t Read(void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(FFd, static_cast<char*>(buffer) + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) { FError = errno; break; }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    moved(done);
    return done;
  }

  size_t Write(const void* buffer, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(FFd, static_cast<const char*>(buffer) + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) { FError = n < 0 ? errno : ENOSPC; break; }
      done += static_cast<size_t>(n);
    }
    moved(done);
    return done;
  }

  bool Seek(uint64_t offset) override {
    if (::lseek(FFd, static_cast<off_t>(offset), SEEK_SET) < 0) {
      FError = errno;
      FPosition = -1;
      return false;
    }
    FPosition = static_cast<int64_t>(offset);
    return true;
  }

  uint64_t Position() override {
    if (FPosition < 0) FPosition = ::lseek(FFd, 0, SEEK_CUR);
    return FPosition < 0 ? 0 : static_cast<uint64_t>(FPosition);
  }

  uint64_t Size() override {
    struct stat st {};
    if (::fstat(FFd, &st) != 0) { FError = errno; return 0; }
    return static_cast<uint64_t>(st.st_size);
  }

  bool SetSize(uint64_t size) override {
    if (::ftruncate(FFd, static_cast<off_t>(size)) != 0) { FError = errno; return false; }
    return true;
  }

  bool Flush() override {
    if (::fsync(FFd) != 0) { FError = errno; return false; }
    return true;
  }

  int LastError() const override { return FError; }
  intptr_t SystemHandle() const override { return FFd; }

 private:
  // Every move of the file's offset goes through this handle, so it keeps
  // the offset itself instead of asking the system at each Position().
  void moved(size_t count) {
    if (FPosition >= 0) FPosition += static_cast<int64_t>(count);
  }

  int FFd;
  int FError = 0;
  int64_t FPosition = -1;  // the file's offset; -1 while unknown
};

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (isSeparator(directory.back())) return directory + name;
  return directory + "/" + name;
}

std::optional<DosDateTime> localDosTime(time_t when) {
  struct tm local {};
  if (::localtime_r(&when, &local) == nullptr) return std::nullopt;
  return MakeDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec);
}

// The entry `name` in the folder `folder` (a descriptor, or AT_FDCWD with a
// path). One look at an entry that is no link; a link is looked at again
// through to its target, which gives the attributes and size, but no time or
// identity: those would be the target's, not the entry's.
std::optional<FoundFile> describe(int folder, const char* path, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  FoundFile found;
  found.Name = name;
  found.SymbolicLink = S_ISLNK(st.st_mode);
  if (found.SymbolicLink) {
    if (::fstatat(folder, path, &st, 0) != 0) return std::nullopt;
  } else {
    found.LastWrite = localDosTime(st.st_mtim.tv_sec);
    found.Identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }
  const bool directory = S_ISDIR(st.st_mode);
  if (!directory && !S_ISREG(st.st_mode)) return std::nullopt;
  found.Attributes = FileAttributes(name, directory, st.st_mode);
  found.Size = directory ? 0 : static_cast<uint64_t>(st.st_size);
  return found;
}

std::string lastComponent(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && isSeparator(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return path.substr(start, end - start);
}

class SystemFiles : public FileSystem {
 public:
  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) { error = errno; return nullptr; }
    return std::make_unique<PosixFile>(fd);
  }

  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) { error = errno; return nullptr; }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }

  std::unique_ptr<FileHandle> CreateTempFile(const std::string& directory, const std::string& prefix,
                                             std::string& path, int& error) override {
    std::string pattern = joinPath(directory, prefix + "XXXXXX");
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) { error = errno; return nullptr; }
    path = pattern;
    return std::make_unique<PosixFile>(fd);
  }

  bool DeleteFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  std::vector<FoundFile> List(const std::string& directory, const std::string& pattern) override {
    std::vector<FoundFile> result;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return result;
    const std::u16string mask = Utf8ToUtf16(pattern);
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!MatchesWildcard(Utf8ToUtf16(name), mask)) continue;
      // Looked at from the listed folder itself: one path walk for the
      // folder, none for each of its entries.
      if (auto found = describe(::dirfd(dir), entry->d_name, name)) result.push_back(std::move(*found));
    }
    ::closedir(dir);
    return result;
  }

  std::optional<FoundFile> Find(const std::string& path) override {
    return describe(AT_FDCWD, path.c_str(), lastComponent(path));
  }

  std::optional<DosDateTime> LastWriteTime(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return localDosTime(st.st_mtim.tv_sec);
  }

  bool SameFile(const std::string& first, const std::string& second) override {
    struct stat a {}, b {};
    if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

  std::string CurrentDirectory() override {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
    return buffer;
  }
};

}  // namespace

DosDateTime CurrentDosDateTime() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  return MakeDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec);
}

namespace {

// Makes a new name in `folder` durable: the folder's own entry list is
// written to the disk. Best effort: a folder that cannot be opened for it
// leaves the name to the system's next write-back.
void syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

bool FileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to, int& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      error = errno;
      return false;
    }
    // A file system without that kind of rename: a second name that the
    // system refuses when taken, then the first name goes.
    if (::link(from.c_str(), to.c_str()) != 0) {
      error = errno;
      return false;
    }
    ::unlink(from.c_str());
  }
  syncFolderOf(to);
  return true;
}

bool FileSystem::InUse(const std::string& path) {
  // Opening for writing, without truncating or creating, changes nothing; the
  // system refuses it with ETXTBSY while the file runs as a program.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor >= 0) {
    ::close(descriptor);
    return false;
  }
  return errno == ETXTBSY;
}

std::unique_ptr<FileHandle> AdoptFileHandle(int descriptor) { return std::make_unique<PosixFile>(descriptor); }

FileSystem& SystemFileSystem() {
  static SystemFiles files;
  return files;
}

std::string FullPath(const std::string& path, const std::string& base) {
  std::string combined;
  if (!path.empty() && isSeparator(path[0])) {
    combined = path;
  } else {
    std::string root = base.empty() ? SystemFileSystem().CurrentDirectory() : base;
    if (root.empty() || !isSeparator(root[0])) root = FullPath(root, "");
    combined = joinPath(root, path);
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < combined.size()) {
    while (i < combined.size() && isSeparator(combined[i])) ++i;
    size_t end = i;
    while (end < combined.size() && !isSeparator(combined[end])) ++end;
    if (end > i) {
      const std::string part = combined.substr(i, end - i);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (part != ".") {
        parts.push_back(part);
      }
    }
    i = end;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string ReserveFileBeside(const std::string& target) {
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    throw EFCreateError("Cannot create file \"" + target + "\". " + MakeOSError(error, SystemErrorText(error)).Message());
  }
  ::close(descriptor);
  return pattern;
}

void ReplaceInOneStep(const std::string& replacement, const std::string& target) {
  // The replacement takes the permissions the target has, or those a newly
  // created file would have: starting the product depends on them.
  struct stat status {};
  mode_t mode;
  if (::stat(target.c_str(), &status) == 0) {
    mode = status.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::chmod(replacement.c_str(), mode);
  if (::rename(replacement.c_str(), target.c_str()) != 0) {
    const int error = errno;
    throw MakeOSError(error, SystemErrorText(error));
  }
}

}  // namespace orvella
