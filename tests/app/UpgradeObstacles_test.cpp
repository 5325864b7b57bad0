// "Uppgradera" when the program file cannot be changed, on either toolkit:
// the program file in use (Orvella runs) or its folder not writable (an
// ordinary user under the system's program folder). The upgrade says which,
// with the red lamp, changes nothing on disk and works again once the cause
// is gone. Where the window can run a program with administrator rights it
// offers the upgrade so, and reports what that run did.
#include "ObstacleTestSupport.h"

#include "app/JobTexts.h"
#include "platform/Shell.h"

#include <condition_variable>
#include <mutex>

namespace orvella {

namespace {

// The system's part of a run with administrator rights, scripted; it keeps
// what it was asked in `calls`. WaitForExit waits until `release` when
// `holdUntilReleased` is set.
struct ElevationScript {
  ElevationShell::Start start = ElevationShell::Start::Started;
  unsigned long exitCode = 0;
  bool holdUntilReleased = false;

  int starts = 0;
  std::string program;
  std::string parameters;

  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  void release() {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
  }
};

class ScriptedElevation : public ElevationShell {
 public:
  explicit ScriptedElevation(ElevationScript& script) : FScript(script) {}
  Start StartElevated(const std::string& program, const std::string& parameters, int& error) override {
    std::lock_guard<std::mutex> guard(FScript.lock);
    ++FScript.starts;
    FScript.program = program;
    FScript.parameters = parameters;
    if (FScript.start == Start::Failed) error = 5;
    return FScript.start;
  }
  bool WaitForExit(unsigned long& exitCode, int&) override {
    std::unique_lock<std::mutex> guard(FScript.lock);
    FScript.changed.wait(guard, [&] { return !FScript.holdUntilReleased || FScript.released; });
    exitCode = FScript.exitCode;
    return true;
  }

 private:
  ElevationScript& FScript;
};

class UpgradeObstacleTest : public UpgradeTest {
 protected:
  // The window pointed at a server that has a new program.
  TfmUppgradering& openWithNewProgram(const FtpTestServer& server) {
    writeFile(remote(server, "Orvella2.exe"), kNewProgram);
    TfmUppgradering& w = openFor(server);
    w.SetFileSystem(&obstructed);
    return w;
  }
  void useScriptedElevation(TfmUppgradering& w) {
    w.SetElevationShell([this] { return std::make_unique<ScriptedElevation>(elevation); });
  }
  // Nothing copied, fetched or replaced.
  void expectNothingChanged(const std::string& program = kOldProgram) {
    EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe"})) << "no dated copy, no download";
    EXPECT_EQ(readFile(workDir / "Orvella2.exe"), program);
  }
  // A click once the cause is gone upgrades.
  void expectTheNextClickUpgrades(TfmUppgradering& w) {
    boxes.clear();
    Click(w.btUppgradera);
    finish(w);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
    EXPECT_EQ(w.edProgramText->text(), kDone);
    EXPECT_EQ(w.shStatus->color(), kLampSuccess);
    EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kNewProgram);
  }

  const std::string kNewProgram = windowsProgram("MZ new program\n", randomBytes(200 * 1024, 3));
  ObstructedFiles obstructed;
  ElevationScript elevation;
};

struct ObstacleCase {
  const char* name;
  bool inUse;
  bool folderWritable;
  const char* text;
};

void PrintTo(const ObstacleCase& c, std::ostream* out) { *out << c.name; }

class ObstacleAtTheClickTest : public UpgradeObstacleTest, public ::testing::WithParamInterface<ObstacleCase> {};

// No offer of administrator rights (none made on Linux; taken away on
// Windows): the cause in the progress field, the red lamp, nothing changed,
// no box; once the cause is gone the next click upgrades.
TEST_P(ObstacleAtTheClickTest, SaysWhyAndChangesNothing) {
  FtpTestServer server;
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openWithNewProgram(server);
#ifdef _WIN32
  w.SetElevationShell({});
#endif
  obstructed.inUse = GetParam().inUse;
  obstructed.folderWritable = GetParam().folderWritable;

  Click(w.btUppgradera);
  finish(w);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  EXPECT_EQ(w.edProgramText->text(), GetParam().text);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_TRUE(w.btUppgradera->isEnabled());
  EXPECT_FALSE(w.btStarta->isEnabled());
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  expectNothingChanged();

  obstructed.inUse = false;
  obstructed.folderWritable = true;
  expectTheNextClickUpgrades(w);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ObstacleAtTheClickTest,
    ::testing::Values(ObstacleCase{"ProgramInUse", true, true, kProgramInUse},
                      ObstacleCase{"FolderNotWritable", false, false, kFolderNotWritable},
                      // The user closes Orvella first, then sees to the folder.
                      ObstacleCase{"Both", true, false, kProgramInUse}),
    [](const auto& info) { return std::string(info.param.name); });

// The program file held for real (a running program on Linux, a handle
// without delete sharing on Windows): the same, through the real file system.
TEST_F(UpgradeObstacleTest, AProgramFileHeldByARunningProgramIsReportedInUse) {
  FtpTestServer server;
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  ProgramHolder holder(workDir / "Orvella2.exe");
  ASSERT_TRUE(holder.holding());
  const std::string held = readFile(workDir / "Orvella2.exe");
  writeFile(remote(server, "Orvella2.exe"), kNewProgram);
  TfmUppgradering& w = openFor(server);

  Click(w.btUppgradera);
  finish(w);
  EXPECT_EQ(w.edProgramText->text(), kProgramInUse);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  expectNothingChanged(held);

  holder.release();
  expectTheNextClickUpgrades(w);
}

// The program file is taken into use while the download runs: the replace
// fails, and the failure is told by its cause. The download goes, the old
// program file and its dated copy stay.
TEST_F(UpgradeObstacleTest, AProgramFileTakenIntoUseDuringTheDownloadIsReportedInUse) {
  FtpTestServer server;
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openWithNewProgram(server);
#ifdef _WIN32
  // Held for real: the system refuses the replace, and says why.
  std::unique_ptr<ProgramHolder> holder;
  obstructed.onOpenRead = [&](const std::string& path) {
    if (path != "Orvella2.exe" && !holder) holder = std::make_unique<ProgramHolder>(workDir / "Orvella2.exe");
  };
  const fs::path kept = workDir / "Orvella2.exe";
  const std::string keptContent = kOldProgram;
#else
  // Linux replaces a running program's file without complaint: here a
  // folder takes the program's name, so that the replace fails, and the
  // file system says the program file is in use.
  obstructed.onOpenRead = [&](const std::string& path) {
    if (path == "Orvella2.exe" || obstructed.inUse) return;
    fs::remove(workDir / "Orvella2.exe");
    fs::create_directory(workDir / "Orvella2.exe");
    writeFile(workDir / "Orvella2.exe" / "inside", "kept");
    obstructed.inUse = true;
  };
  const fs::path kept = workDir / "Orvella2.exe" / "inside";
  const std::string keptContent = "kept";
#endif

  Click(w.btUppgradera);
  finish(w);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  EXPECT_EQ(w.edProgramText->text(), kProgramInUse);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_TRUE(w.btUppgradera->isEnabled());
  EXPECT_EQ(readFile(kept), keptContent);
  EXPECT_EQ(readFile(workDir / datedCopy()), kOldProgram);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", datedCopy()})) << "the download is gone";
}

// The offer of administrator rights: the question, and what follows each
// answer and each end of the elevated run.
struct ElevationCase {
  const char* name;
  TMessageButton answer;
  ElevationShell::Start start;
  unsigned long exitCode;
  const char* text;
  TColorValue lamp;
};

void PrintTo(const ElevationCase& c, std::ostream* out) { *out << c.name; }

class ElevationDecisionTest : public UpgradeObstacleTest, public ::testing::WithParamInterface<ElevationCase> {};

TEST_P(ElevationDecisionTest, RunsTheUnattendedUpgradeElevatedOnlyOnJa) {
  const ElevationCase& c = GetParam();
  FtpTestServer server;
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openWithNewProgram(server);
  useScriptedElevation(w);
  obstructed.folderWritable = false;
  elevation.start = c.start;
  elevation.exitCode = c.exitCode;
  answers = {c.answer};

  Click(w.btUppgradera);
  finish(w);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Question);
  EXPECT_EQ(boxes[0].Title, kApplicationTitle);
  EXPECT_EQ(boxes[0].Text, kElevationQuestion);
  EXPECT_EQ(boxes[0].Buttons, (TMessageButtons{TMessageButton::Yes, TMessageButton::No}));
  if (c.answer == TMessageButton::Yes) {
    EXPECT_EQ(elevation.starts, 1);
    EXPECT_EQ(elevation.program, OwnProgramFile());
    EXPECT_EQ(elevation.parameters, "--uppgradera");
  } else {
    EXPECT_EQ(elevation.starts, 0) << "Nej runs nothing";
  }
  EXPECT_EQ(w.edProgramText->text(), c.text);
  EXPECT_EQ(w.shStatus->color(), c.lamp);
  const bool upgraded = c.lamp == kLampSuccess;
  EXPECT_EQ(w.btUppgradera->isEnabled(), !upgraded);
  EXPECT_EQ(w.btStarta->isEnabled(), upgraded);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_TRUE(w.isVisible());
  expectNothingChanged();  // the scripted run changes nothing, and the window itself nothing either
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ElevationDecisionTest,
    ::testing::Values(
        ElevationCase{"JaAndUpgraded", TMessageButton::Yes, ElevationShell::Start::Started, 0, kUpgradeDone,
                      kLampSuccess},
        ElevationCase{"JaAndFailed", TMessageButton::Yes, ElevationShell::Start::Started, 1, kUpgradeFailed,
                      kLampFailure},
        ElevationCase{"JaButNotStarted", TMessageButton::Yes, ElevationShell::Start::Failed, 0, kUpgradeFailed,
                      kLampFailure},
        ElevationCase{"Nej", TMessageButton::No, ElevationShell::Start::Started, 0, kElevationDeclined,
                      kLampFailure},
        ElevationCase{"PromptDeclined", TMessageButton::Yes, ElevationShell::Start::Declined, 0,
                      kElevationDeclined, kLampFailure}),
    [](const auto& info) { return std::string(info.param.name); });

// While the elevated run goes on, the window answers (a page change, the
// hint) and Uppgradera cannot start a second upgrade; its result comes when
// the run ends.
TEST_F(UpgradeObstacleTest, TheWindowAnswersWhileTheElevatedUpgradeRuns) {
  FtpTestServer server;
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openWithNewProgram(server);
  useScriptedElevation(w);
  obstructed.folderWritable = false;
  elevation.holdUntilReleased = true;
  answers = {TMessageButton::Yes};

  Click(w.btUppgradera);
  ASSERT_TRUE(waitUntil([&] { return elevation.starts == 1; }));
  settle(50);
  EXPECT_TRUE(w.JobRunning());
  EXPECT_FALSE(w.btUppgradera->isEnabled());
  EXPECT_EQ(w.edProgramText->text(), kProgramProgress);
  w.pcUppgradering->setCurrentIndex(1);
  settle();
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 1);
  w.pcUppgradering->setCurrentIndex(0);
  settle();
  Click(w.btUppgradera);
  settle();
  EXPECT_EQ(elevation.starts, 1) << "no second run";

  elevation.release();
  finish(w);
  EXPECT_EQ(w.edProgramText->text(), kUpgradeDone);
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace

}  // namespace orvella
