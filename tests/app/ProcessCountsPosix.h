// What a Linux test process holds, counted from /proc: its threads and its
// open sockets. The tests of closing the window during work compare them.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace orvella {

// The threads of this process. Runtimes that start a helper thread of their
// own with the first thread of a program (a sanitizer's, for one) have done
// so before the first count.
inline int threadCount() {
  static const bool warmedUp = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmedUp;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.is_directory() ? 1 : 0;
  return count;
}

// The sockets this process holds open.
inline int socketCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().rfind("socket:", 0) == 0) ++count;
  }
  return count;
}

}  // namespace orvella
