// The jobs without the window, in this process, on either toolkit, against a
// real FTP server: they run in the order given with the stored settings,
// write one line per result (a failure naming its cause), and succeed as a
// whole only when each did. Only the backup binds the database client
// library. UnattendedPosix_test.cpp runs the program itself.
#include "ObstacleTestSupport.h"

#include "app/JobTexts.h"
#include "app/Unattended.h"
#include "dbservice/DbClientLib.h"

namespace orvella {

namespace {

class UnattendedTest : public UpgradeTest {
 protected:
  void SetUp() override {
    UpgradeTest::SetUp();
    backupDir = workDir / "backup";
    fs::create_directories(backupDir / "Archive");
  }
  void TearDown() override {
    SetClientLibraryName(DefaultClientLibraryName());
    UpgradeTest::TearDown();
  }

  // The settings as the window's "Spara" stores them.
  void storeSettings(const FtpTestServer& server, const std::string& folder = "/foretag/kvalda") {
    storeText(kServerFtpKey, "127.0.0.1:" + std::to_string(server.port()));
    storeText(kSokvagFtpKey, folder);
    storeText(kSokvagBackupKey, backupDir.string());
  }

  int run(const std::vector<TUnattendedJob>& jobs, FileSystem* files = nullptr) {
    lines.clear();
    return RunUnattended(jobs, [&](const std::string& line) { lines.push_back(line); }, files);
  }

  // The lines that begin with `prefix`.
  std::vector<std::string> linesOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  std::string backupName() const { return "Orvella_" + todaysStamp() + ".gbk"; }
  std::string archiveName() const { return "Orvella_" + todaysStamp() + ".zip"; }

  fs::path backupDir;
  std::vector<std::string> lines;
};

TEST_F(UnattendedTest, UpgradeTestAndSendingSucceedInTheOrderGiven) {
  FtpTestServer server;
  const std::string newProgram = windowsProgram("MZ new program\n", randomBytes(300 * 1024, 1));
  writeFile(remote(server, "Orvella2.exe"), newProgram);
  writeFile(remote(server, "Orvella2.dsk"), "probe");
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  const std::string backup = randomBytes(200 * 1024, 2);
  writeFile(backupDir / backupName(), backup);
  storeSettings(server);

  EXPECT_EQ(run({TUnattendedJob::Test, TUnattendedJob::Upgrade, TUnattendedJob::Send}), 0);

  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), newProgram);
  EXPECT_EQ(readFile(workDir / datedCopy()), kOldProgram);
  EXPECT_FALSE(fs::exists(workDir / "Orvella2.dsk")) << "the probe is removed again";
  EXPECT_EQ(readFile(remote(server, archiveName())), readFile(backupDir / "Archive" / archiveName()));
  ASSERT_FALSE(lines.empty());
  // The results, in the order given; progress lines may stand between them.
  std::vector<std::string> results;
  for (const auto& line : lines)
    if (line.find(kTestWorks) != std::string::npos || line.find(kUpgradeDone) != std::string::npos ||
        line.find(kSent) != std::string::npos)
      results.push_back(line);
  EXPECT_EQ(results, (std::vector<std::string>{std::string("--testa: ") + kTestWorks,
                                               std::string("--uppgradera: ") + kUpgradeDone,
                                               std::string("--sand: ") + kSent}));
}

// Each failing job says why in one line, and the run as a whole fails; the
// jobs after a failed one still run.
TEST_F(UnattendedTest, EachFailureIsOneLineWithItsCauseAndTheRunFails) {
  FtpTestServer server;
  storeSettings(server, "/missing");
  writeFile(backupDir / backupName(), "backup");

  EXPECT_EQ(run({TUnattendedJob::Upgrade, TUnattendedJob::Send}), 1);

  const auto upgrade = linesOf("--uppgradera: ");
  ASSERT_EQ(upgrade.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(upgrade[0].rfind(std::string("--uppgradera: ") + kUpgradeFailed + " (", 0), 0u) << upgrade[0];
  EXPECT_EQ(upgrade[0].back(), ')') << "the cause";
  const auto sending = linesOf("--sand: " + std::string(kNotSent));
  ASSERT_EQ(sending.size(), 1u) << testing::PrintToString(lines);
  EXPECT_NE(sending[0].find("(", std::string(kNotSent).size()), std::string::npos) << sending[0];
}

// The stored FTPS setting holds without the window too: a server without
// TLS fails the job with the reason, and nothing is sent.
TEST_F(UnattendedTest, TheStoredFtpsSettingRequiresTls) {
  FtpTestServer server;
  storeSettings(server);
  storeText(kFtpsKey, "True");
  writeFile(backupDir / backupName(), "backup");

  EXPECT_EQ(run({TUnattendedJob::Send}), 1);

  const auto sending = linesOf("--sand: ");
  ASSERT_EQ(sending.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(sending[0], "--sand: " + std::string(kNotSent) + " (" + kTlsNotOffered + ")");
  EXPECT_FALSE(fs::exists(remote(server, archiveName()))) << "nothing reached the server";
}

// Orvella runs: the upgrade says so in its one line, fails the run and
// changes nothing; once Orvella has ended the next run upgrades.
TEST_F(UnattendedTest, AProgramFileInUseIsOneLineAndFailsTheRun) {
  FtpTestServer server;
  storeSettings(server);
  const std::string newProgram = windowsProgram("MZ new program\n");
  writeFile(remote(server, "Orvella2.exe"), newProgram);
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  ProgramHolder holder(workDir / "Orvella2.exe");
  ASSERT_TRUE(holder.holding());
  const std::string held = readFile(workDir / "Orvella2.exe");

  EXPECT_EQ(run({TUnattendedJob::Upgrade}), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string("--uppgradera: ") + kProgramInUse}));
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", "backup"})) << "no dated copy";
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), held);

  holder.release();
  EXPECT_EQ(run({TUnattendedJob::Upgrade}), 0);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), newProgram);
}

// Both causes, as the file system tells them: one line each, the run fails,
// nothing copied or fetched.
TEST_F(UnattendedTest, AnObstacleToTheUpgradeIsOneLineAndFailsTheRun) {
  FtpTestServer server;
  storeSettings(server);
  writeFile(remote(server, "Orvella2.exe"), windowsProgram("MZ new program\n"));
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  const struct {
    bool inUse;
    bool folderWritable;
    const char* text;
  } cases[] = {{true, true, kProgramInUse}, {false, false, kFolderNotWritable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ObstructedFiles obstructed;
    obstructed.inUse = c.inUse;
    obstructed.folderWritable = c.folderWritable;
    EXPECT_EQ(run({TUnattendedJob::Upgrade}, &obstructed), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("--uppgradera: ") + c.text}));
    EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", "backup"})) << "no dated copy";
    EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);
  }
}

TEST_F(UnattendedTest, ASettingThatNamesNoPortStopsOnlyItsJob) {
  storeText(kServerFtpKey, "127.0.0.1:70000");
  EXPECT_EQ(run({TUnattendedJob::Test}), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"--testa: cannot start: '70000' is not a valid port number"}));
}

// Where no database client library is installed, the FTP jobs still run:
// only the backup binds the library, and it fails naming it.
TEST_F(UnattendedTest, OnlyTheBackupNeedsTheDatabaseClientLibrary) {
  SetClientLibraryName("liborvella-no-client-library");
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.dsk"), "probe");
  storeSettings(server);
  storeText(kCompanyKey, "");
  store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::String, std::string("dbserver:/db/orvella.fdb") + '\0'});

  EXPECT_EQ(run({TUnattendedJob::Test, TUnattendedJob::Backup}), 1);

  EXPECT_EQ(linesOf("--testa: "), (std::vector<std::string>{std::string("--testa: ") + kTestWorks}));
  const auto backup = linesOf("--sakerhetskopiera: ");
  ASSERT_EQ(backup.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(backup[0].rfind(std::string("--sakerhetskopiera: ") + kBackupFailed + " (", 0), 0u) << backup[0];
  EXPECT_NE(backup[0].find("liborvella-no-client-library"), std::string::npos) << backup[0];
}

// Without the day's backup there is nothing to send: the line names the
// missing backup, and the server gets nothing.
TEST_F(UnattendedTest, WithoutTheDaysBackupNothingIsSent) {
  FtpTestServer server;
  fs::create_directories(fs::path(server.home()) / "foretag");
  storeSettings(server, "/foretag");

  EXPECT_EQ(run({TUnattendedJob::Send}), 1);
  EXPECT_TRUE(boxes.empty());
  const auto sending = linesOf("--sand: " + std::string(kNotCompressed));
  ASSERT_EQ(sending.size(), 1u) << testing::PrintToString(lines);
  EXPECT_NE(sending[0].find(backupName()), std::string::npos) << sending[0];
  EXPECT_TRUE(fs::is_empty(fs::path(server.home()) / "foretag"));
}

}  // namespace

}  // namespace orvella
