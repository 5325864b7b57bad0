// Files for tests: whole-file reads and writes, and a temporary folder that
// is removed with its contents when the test is done.
#pragma once

#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
// Names of our own layers that the system defines as macros.
#undef CreateFile
#undef DeleteFile
#undef FreeModule
#undef AnsiToOem
#else
#include <unistd.h>
#include <utime.h>
#endif

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <random>
#include <string>

namespace orvella {

namespace testfiles {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Writes `content` as the whole file, making missing parent folders.
inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A path from UTF-8 text (a plain std::string is read in the system's ANSI
// code page on Windows).
inline std::filesystem::path utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Removes a folder with its contents, read-only files included (Windows
// refuses to delete those).
inline void removeAll(const std::filesystem::path& path) {
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                   ignored);
  }
  std::filesystem::remove_all(path, ignored);
#ifdef _WIN32
  // Paths longer than the classic limit (the archiver's tests make them)
  // go only in their long form.
  if (std::filesystem::exists(path, ignored) && path.is_absolute()) {
    std::filesystem::remove_all(std::filesystem::path(L"\\\\?\\" + path.wstring()), ignored);
  }
#endif
}

// Sets the last-write time of `path` to a local date and time; false when
// the system refuses.
inline bool setLocalWriteTime(const std::filesystem::path& path, int year, int month, int day, int hour, int minute,
                              int second) {
#ifdef _WIN32
  SYSTEMTIME local{};
  local.wYear = WORD(year);
  local.wMonth = WORD(month);
  local.wDay = WORD(day);
  local.wHour = WORD(hour);
  local.wMinute = WORD(minute);
  local.wSecond = WORD(second);
  SYSTEMTIME universal{};
  FILETIME when{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) || !SystemTimeToFileTime(&universal, &when))
    return false;
  HANDLE file = CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool set = SetFileTime(file, nullptr, nullptr, &when) != 0;
  CloseHandle(file);
  return set;
#else
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const time_t when = std::mktime(&local);
  const utimbuf times{when, when};
  return ::utime(path.c_str(), &times) == 0;
#endif
}

// This process's number, for names no other test run uses at the same time.
inline unsigned long processId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

// A fresh folder under the system's temporary folder, named after `prefix`.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix = "orv-test") : FPath(makeTemporaryFolder(prefix)) {}
  ~TemporaryFolder() { removeAll(FPath); }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return FPath; }

  // A fresh folder that nobody removes by itself.
  static std::filesystem::path makeTemporaryFolder(const std::string& prefix) {
    std::filesystem::path FPath;
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
      const auto candidate =
          std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random() % 100000000));
      if (std::filesystem::create_directory(candidate)) FPath = candidate;
    }
    if (FPath.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    FPath = pattern;
#endif
    return FPath;
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace testfiles

}  // namespace orvella
