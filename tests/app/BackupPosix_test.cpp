// "Säkerhetskopiera" against a real database server (a private instance
// started for the test run; its client library is there on Linux only): the
// report comes when both the report timer has ticked and the server has
// finished, and shows the server's verdict.
#include "OperationsTestSupport.h"
#include "ProcessCountsPosix.h"

#include <sys/stat.h>
#include <unistd.h>

namespace orvella {

namespace {

const std::string kServerDir = ORV_DB_SERVER_DIR;
const std::string kDone = "Databasen är kopierad till: ";
const std::string kFailed = "Fel har uppstått! Databasen kunde inte säkerhetskopieras.";

class BackupTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    std::ifstream portFile(kServerDir + "/port");
    ASSERT_TRUE(portFile >> port) << "no database server in " << kServerDir << "; run through ctest";
    // The private server runs as the test's own user: it writes here as is.
    // Started by root, it runs as another account (the owner of its folder),
    // which is then given the backup folder and a way through to it.
    backupDir = workDir / "backup";
    fs::create_directories(backupDir);
    struct stat server {};
    if (::geteuid() == 0 && ::stat(kServerDir.c_str(), &server) == 0 && server.st_uid != 0) {
      fs::permissions(workDir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
      ASSERT_EQ(::chown(backupDir.c_str(), server.st_uid, server.st_gid), 0);
    }
  }

  TfmUppgradering& openWith(const std::string& databaseFile, const fs::path& folder) {
    return openForBackup("localhost/" + std::to_string(port) + ":" + databaseFile, folder.string());
  }

  std::string sampleDatabase() const { return kServerDir + "/data/sample.fdb"; }
  std::string backupName() const { return "Orvella_" + todaysStamp() + ".gbk"; }

  int port = 0;
  fs::path backupDir;
};

TEST_F(BackupTest, AFinishedBackupIsReportedGreenWithTheFolder) {
  TfmUppgradering& w = openWith(sampleDatabase(), backupDir);
  Click(w.btInternkopia);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  EXPECT_FALSE(w.btInternkopia->isEnabled());
  EXPECT_FALSE(w.btExternkopia->isEnabled()) << "no transmission while the server writes the backup";
  ASSERT_TRUE(reported(w));
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_EQ(w.edDatabasText->text(), kDone + backupDir.string());
  EXPECT_GT(fs::file_size(backupDir / backupName()), 0u);
  EXPECT_TRUE(w.btInternkopia->isEnabled());
  EXPECT_TRUE(w.btExternkopia->isEnabled());
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_FALSE(w.tiVisaTabla->enabled());
  EXPECT_EQ(w.btInternkopia->hint(),
            "Servernamn: localhost/" + std::to_string(port) + "  Databas: " + sampleDatabase());
}

// Closing the window right after "Säkerhetskopiera" ends the program at
// once: the reading of the server's output ends, the service is detached and
// the server finishes the backup on its own, as large as a backup that was
// waited for.
TEST_F(BackupTest, ClosingDuringABackupLeavesItToTheServer) {
  TfmUppgradering& w = openWith(sampleDatabase(), backupDir);
  Click(w.btInternkopia);
  ASSERT_TRUE(reported(w));
  ASSERT_EQ(w.shStatus->color(), kLampSuccess);
  const auto waitedFor = fs::file_size(backupDir / backupName());
  fs::remove(backupDir / backupName());

  const int threadsBefore = threadCount();
  Click(w.btInternkopia);
  ASSERT_FALSE(w.btInternkopia->isEnabled()) << "the backup runs";
  const auto took = closeWindow(window, [] {});
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_LE(threadCount(), threadsBefore) << "the reader is gone";
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);

  const fs::path backup = backupDir / backupName();
  EXPECT_TRUE(waitUntil([&] {
    std::error_code error;
    return fs::file_size(backup, error) == waitedFor && !error;
  })) << "the server finished the backup";
}

// Requests the server accepts and then cannot carry out.
struct FailedBackup {
  const char* name;
  bool missingFolder;
  bool missingDatabase;
};

void PrintTo(const FailedBackup& backup, std::ostream* out) { *out << backup.name; }

class BackupFailureTest : public BackupTest, public ::testing::WithParamInterface<FailedBackup> {};

TEST_P(BackupFailureTest, IsReportedRed) {
  const fs::path folder = GetParam().missingFolder ? backupDir / "missing" : backupDir;
  const std::string database = GetParam().missingDatabase ? kServerDir + "/data/missing.fdb" : sampleDatabase();
  TfmUppgradering& w = openWith(database, folder);
  Click(w.btInternkopia);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  ASSERT_TRUE(reported(w));
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(w.edDatabasText->text(), kFailed);
  EXPECT_TRUE(w.btInternkopia->isEnabled());
  EXPECT_TRUE(w.btExternkopia->isEnabled());
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
}

INSTANTIATE_TEST_SUITE_P(Requests, BackupFailureTest,
                         ::testing::Values(FailedBackup{"MissingFolder", true, false},
                                           FailedBackup{"MissingDatabase", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reason in the general error box, then the backup's failure at once.
TEST_F(BackupTest, AnUnreachableServerGoesToTheGeneralErrorHandler) {
  TfmUppgradering& w = openWith(sampleDatabase(), backupDir);
  store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::String, std::string("localhost/1:/nowhere.fdb") + '\0'});
  Click(w.btInternkopia);
  finish(w);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_TRUE(w.btInternkopia->isEnabled());
  EXPECT_TRUE(w.btExternkopia->isEnabled());
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_FALSE(w.tiVisaTabla->enabled());
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(w.edDatabasText->text(), std::string("Fel har uppstått! Databasen kunde inte säkerhetskopieras."));
}

}  // namespace

}  // namespace orvella
