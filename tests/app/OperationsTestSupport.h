// What the tests of the window's operations share: a fresh current folder
// for the program files, file helpers, and waiting on the message loop until
// an operation has reported.
#pragma once

#include "WindowTestSupport.h"

#include "app/DateStamp.h"
#include "controls/ScreenCursor.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace orvella {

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

// Destroys the window as closing the program does and tells how long that
// took. A close that hangs is ended after `rescueAfter` by `rescue` (which
// unblocks what the program waits for), so the test fails instead of hanging.
inline std::chrono::milliseconds closeWindow(std::unique_ptr<TfmUppgradering>& window,
                                             const std::function<void()>& rescue,
                                             std::chrono::seconds rescueAfter = std::chrono::seconds(30)) {
  std::mutex lock;
  std::condition_variable closed;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> guard(lock);
    if (!closed.wait_for(guard, rescueAfter, [&] { return done; })) rescue();
  });
  const auto start = std::chrono::steady_clock::now();
  window->close();
  window.reset();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  }
  closed.notify_all();
  watchdog.join();
  return took;
}

class OperationsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    previousDir = fs::current_path();
    workDir = testfiles::TemporaryFolder::makeTemporaryFolder("orv-operations");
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
      RunMessageLoopFor(20);
    }
    return true;
  }

  // Runs the message loop until the window's jobs have all given their
  // result: the jobs work on threads of their own while the window answers.
  static void finish(TfmUppgradering& w) {
    ASSERT_TRUE(waitUntil([&] { return !w.JobRunning(); })) << "a job did not end";
    settle();
  }

  // Opens the window on the database page for a backup of the database at
  // `location` ("server:path") into `folder`, with the report's interval
  // shortened for the tests.
  TfmUppgradering& openForBackup(const std::string& location, const std::string& folder) {
    storeText(kCompanyKey, "");  // creates the key
    store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::String, location + std::string(1, '\0')});
    storeText(kSokvagBackupKey, folder);
    TfmUppgradering& w = open();
    w.tiVisaTabla->setInterval(50);
    w.pcUppgradering->setCurrentIndex(1);
    settle();
    return w;
  }

  // Waits until the lamp shows a report.
  static bool reported(TfmUppgradering& w) {
    return waitUntil([&] { return w.shStatus->color() != kLampNeutral; });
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

}  // namespace orvella
