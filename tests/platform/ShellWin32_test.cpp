// Starting the product on Windows: the shell's "open" verb runs a program of
// the current folder; a file that cannot be opened is no error.
#include "platform/Shell.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDir = fs::current_path();
    fs::current_path(folder.path());
  }
  void TearDown() override { fs::current_path(previousDir); }
  static std::string waitForFile(const fs::path& path) {
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return testfiles::readFile(path);
  }
  testfiles::TemporaryFolder folder{"orv-shell"};
  fs::path previousDir;
};

TEST_F(ShellTest, RunsAProgramOfTheCurrentFolder) {
  fs::copy_file(ORV_SHELL_PROBE, folder.path() / "Orvella2.exe");
  ShellOpen("Orvella2.exe");
  EXPECT_EQ(waitForFile(folder.path() / "marker"), "started");
}

TEST_F(ShellTest, AMissingFileIsNoError) {
  ShellOpen("Orvella2.exe");
  ShellOpen("");
  EXPECT_FALSE(fs::exists(folder.path() / "marker"));
}

}  // namespace
