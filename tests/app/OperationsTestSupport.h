// What the tests of the window's operations share: a fresh current folder
// for the program files, file helpers, and waiting on the message loop until
// an operation has reported.
#pragma once

#include "WindowTestSupport.h"

#include "app/DateStamp.h"
#include "controls/ScreenCursor.h"
#include "tests/support/TestFiles.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

using testfiles::readFile;
using testfiles::writeFile;

// Bytes that do not compress away, so a transfer takes many chunks.
inline std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

inline std::string todaysStamp() { return TodaysDateStamp(); }

class OperationsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    previousDir = fs::current_path();
    char pattern[] = "/tmp/orv-operations-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    workDir = pattern;
    fs::current_path(workDir);
  }

  void TearDown() override {
    WindowTest::TearDown();
    fs::current_path(previousDir);
    fs::remove_all(workDir);
  }

  // Runs the message loop until `done` holds, for at most `limit`.
  static bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return true;
  }

  std::vector<std::string> filesIn(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path previousDir;
  fs::path workDir;
};
