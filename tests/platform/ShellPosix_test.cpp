// Starting the product: an executable file runs by itself, anything else is
// handed to xdg-open (here a stand-in on PATH that records its argument).
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvella {

namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-shell-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    previousDir = fs::current_path();
    fs::current_path(dir);
    previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(dir / "bin");
    writeScript(dir / "bin" / "xdg-open", "#!/bin/sh\necho \"$1\" > \"" + (dir / "opened-with").string() + "\"\n");
    ::setenv("PATH", ((dir / "bin").string() + ":" + previousPath).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", previousPath.c_str(), 1);
    fs::current_path(previousDir);
    fs::remove_all(dir);
  }
  static void writeScript(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
  }
  static std::string waitForFile(const fs::path& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  fs::path dir, previousDir;
  std::string previousPath;
};

TEST_F(ShellTest, RunsAnExecutableFileOfTheCurrentFolder) {
  // A program of the same name on PATH must not be the one started.
  writeScript(dir / "bin" / "Orvella2.exe", "#!/bin/sh\necho path > marker\n");
  writeScript(dir / "Orvella2.exe", "#!/bin/sh\necho local > marker\n");
  ShellOpen("Orvella2.exe");
  EXPECT_EQ(waitForFile(dir / "marker"), "local\n");
  EXPECT_FALSE(fs::exists(dir / "opened-with"));
}

TEST_F(ShellTest, HandsOtherFilesToXdgOpen) {
  std::ofstream(dir / "Orvella2.exe") << "not a program";
  ShellOpen("Orvella2.exe");
  EXPECT_EQ(waitForFile(dir / "opened-with"), "./Orvella2.exe\n");
}

TEST_F(ShellTest, AMissingFileIsNoError) {
  ::setenv("PATH", "/nonexistent", 1);
  ShellOpen("Orvella2.exe");
  ShellOpen("");
}

}  // namespace

// Linux offers no elevation prompt here: a run fails at once, and says so.
TEST(ShellElevation, IsNotOfferedOnLinux) {
  EXPECT_FALSE(ElevationAvailable());
  const ElevatedRun run = RunSelfElevated({"--uppgradera"});
  EXPECT_EQ(run.Outcome, ElevatedOutcome::Failed);
  EXPECT_EQ(run.Error, ENOSYS);
}

}  // namespace orvella
