// Starting the product on Windows: the shell's "open" verb runs a program of
// the current folder; a file that cannot be opened is no error.
#include "platform/CodePages.h"
#include "platform/Shell.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace orvella {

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

// The command line of a run with administrator rights splits back into the
// same arguments by the system's own rules.
TEST(ShellQuoting, TheSystemSplitsTheLineBackIntoTheArguments) {
  const std::vector<std::string> arguments = {"--uppgradera", "", "C:\\Program Files\\Orvella", "a\tb",
                                              "say \"hej\"", "a\\\\\"b", "C:\\Mapp med blank\\", "C:\\Orvella\\",
                                              "Företag 1"};
  const std::u16string line = Utf8ToUtf16("program.exe " + QuoteArguments(arguments));
  int count = 0;
  wchar_t** split = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(line.c_str()), &count);
  ASSERT_NE(split, nullptr);
  std::vector<std::string> back;
  for (int i = 1; i < count; ++i) back.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(split[i])));
  LocalFree(split);
  EXPECT_EQ(back, arguments);
}

// The system's run with administrator rights starts the program with its
// arguments, waits for it and reports its exit status. (Wine has no
// elevation prompt: it runs the program as the same user, so only a run
// that the user allows can be seen here; declining is the stand-in shell's
// case in Shell_test.)
// The elevated run works in the caller's folder (where the program file to
// upgrade is), not in its own nor in the system's.
TEST_F(ShellTest, ARunWithAdministratorRightsIsWaitedForAndReportsItsExitStatus) {
  fs::create_directory(folder.path() / "bin");
  fs::copy_file(ORV_SHELL_PROBE, folder.path() / "bin" / "Orvella2Upp.exe");
  EXPECT_TRUE(ElevationAvailable());
  const ElevatedRun run = RunElevated(*SystemElevationShell(), (folder.path() / "bin" / "Orvella2Upp.exe").string(),
                                      {"--uppgradera", "C:\\Program Files\\Orvella", "exit=7"});
  ASSERT_EQ(run.Outcome, ElevatedOutcome::Finished) << "system error " << run.Error;
  EXPECT_EQ(run.ExitCode, 7u);
  EXPECT_EQ(testfiles::readFile(folder.path() / "marker"),
            "started\n--uppgradera\nC:\\Program Files\\Orvella\nexit=7")
      << "ended before the run returned, in the caller's folder, with its arguments whole";
}

TEST_F(ShellTest, AMissingProgramFailsWithTheSystemsError) {
  const ElevatedRun run = RunElevated(*SystemElevationShell(), (folder.path() / "Orvella2Upp.exe").string(), {});
  EXPECT_EQ(run.Outcome, ElevatedOutcome::Failed);
  EXPECT_NE(run.Error, 0);
}

}  // namespace

}  // namespace orvella
