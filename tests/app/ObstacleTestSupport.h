// What keeps the upgrade from changing the program file, made on request:
// a file system that says the program file is in use or its folder cannot
// be written, and a real holder of the program file (a running program on
// Linux, a handle without delete sharing on Windows).
#pragma once

#include "UpgradeTestSupport.h"

#include "tests/platform/FaultyFiles.h"

#include <filesystem>
#include <functional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ
#endif

namespace orvella {

// The real file system, which on request says that every file is in use or
// that no folder takes a new file, and tells when a file is opened for
// reading (the upgrade reads its download before it replaces the program).
class ObstructedFiles : public ForwardingFiles {
 public:
  bool inUse = false;
  bool folderWritable = true;
  std::function<void(const std::string&)> onOpenRead;

  bool InUse(const std::string& path) override { return inUse || FReal.InUse(path); }
  bool FolderWritable(const std::string& folder) override {
    return folderWritable && FileSystem::FolderWritable(folder);
  }
  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    if (onOpenRead) onOpenRead(path);
    return FReal.OpenRead(path, error);
  }
};

// Holds `program` in use as long as it lives. On Linux the file is replaced
// by a copy of a real program that then runs (the system refuses to write a
// running program's file); on Windows it is held open sharing reading and
// writing but not deleting, as a running program's file is.
class ProgramHolder {
 public:
  explicit ProgramHolder(const std::filesystem::path& program) {
#ifdef _WIN32
    FHandle = CreateFileW(program.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    std::string name = program.string(), seconds = "60";
    char* argv[] = {name.data(), seconds.data(), nullptr};
    // posix_spawn returns once the program runs (or failed to).
    if (posix_spawn(&FChild, name.c_str(), nullptr, nullptr, argv, environ) != 0) FChild = 0;
#endif
  }
  ~ProgramHolder() { release(); }
  ProgramHolder(const ProgramHolder&) = delete;
  ProgramHolder& operator=(const ProgramHolder&) = delete;

  bool holding() const {
#ifdef _WIN32
    return FHandle != INVALID_HANDLE_VALUE;
#else
    return FChild != 0;
#endif
  }

  void release() {
#ifdef _WIN32
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
#else
    if (FChild == 0) return;
    kill(FChild, SIGKILL);
    int status = 0;
    waitpid(FChild, &status, 0);
    FChild = 0;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE FHandle = INVALID_HANDLE_VALUE;
#else
  pid_t FChild = 0;
#endif
};

}  // namespace orvella
