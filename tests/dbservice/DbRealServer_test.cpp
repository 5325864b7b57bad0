// The backup request against a real database server: a private instance on
// 127.0.0.1 that the test run starts once (scripts/db-server) with a sample
// database. A backup made through our client must restore with the server's
// own tool, and failures must come back with the server's text.
#include <gtest/gtest.h>

#ifdef _WIN32

// No Windows client library of the real server is at hand: these tests run
// in the Linux build only.
TEST(RealServer, RunsOnLinuxOnly) {
  GTEST_SKIP() << "the real-server tests need the server's client library, which exists here for Linux only";
}

#else

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dbservice/DbServices.h"
#include "tests/dbservice/FakeClient.h"

namespace orvella {
namespace {

namespace fs = std::filesystem;

const std::string kServerDir = ORV_DB_SERVER_DIR;
const std::string kDataDir = kServerDir + "/data";  // the server may write here
const std::string kSampleDatabase = kDataDir + "/sample.fdb";

struct CommandResult {
  int status;
  std::string output;
};

CommandResult run(const std::string& command) {
  CommandResult result{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

std::string currentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "_" + info->name();
}

// "Orvella_" + today's date + the test's name, so parallel tests never share a file.
std::string datedBackupName() {
  std::time_t now = std::time(nullptr);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%Y%m%d", std::localtime(&now));
  return std::string("Orvella_") + stamp + "_" + currentTestName() + ".gbk";
}

// A loopback port with nothing listening on it.
int unusedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

class RealServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream portFile(kServerDir + "/port");
    ASSERT_TRUE(portFile >> port) << "no server in " << kServerDir
                                  << "; run through ctest, or: scripts/db-server start " << kServerDir
                                  << " && scripts/db-server create-db " << kServerDir << " " << kSampleDatabase;
    SetClientLibraryName("libfbclient.so.2");
    server = "localhost/" + std::to_string(port);
    backupFile = kDataDir + "/" + datedBackupName();
    fs::remove(backupFile);
  }
  void TearDown() override { fs::remove(backupFile); }

  // Configured as the program configures its backup component.
  void configure(TDbBackupService& service, const std::string& password = "bramblefx") {
    service.SetServerName(server);
    service.SetProtocol(TProtocol::TCP);
    service.SetLoginPrompt(false);
    service.SetParams({"user_name=SYSDBA", "password=" + password});
  }

  void requestBackup(TDbBackupService& service, const std::string& database, const std::string& file) {
    configure(service);
    service.Attach();
    ASSERT_TRUE(service.Active());
    service.SetDatabaseName(database);
    service.BackupFile().Clear();
    service.BackupFile().Add(file);
    service.SetVerbose(true);
    service.ServiceStart();
  }

  // Restores `backup` with the server's own tool into a new database and
  // reads a row back; returns the row's text, or the tool's complaint.
  CommandResult restoreAndRead(const std::string& backup) {
    const std::string restored = kDataDir + "/restored_" + currentTestName() + ".fdb";
    fs::remove(restored);
    CommandResult restore = run("gbak -c -se localhost/" + std::to_string(port) +
                                ":service_mgr -user SYSDBA -password bramblefx '" + backup + "' '" + restored + "'");
    if (restore.status != 0) return restore;
    CommandResult query = run("echo \"set list on; select name from customer where id = 2;\" | isql-fb -q "
                              "-user SYSDBA -password bramblefx 'localhost/" +
                              std::to_string(port) + ":" + restored + "'");
    fs::remove(restored);
    return query;
  }

  int port = 0;
  std::string server;
  std::string backupFile;
};

TEST_F(RealServerTest, ABackupRequestedAsTheProgramDoesItRestores) {
  {
    TDbBackupService service;
    requestBackup(service, kSampleDatabase, backupFile);
    EXPECT_TRUE(service.Active());
    service.Detach();  // at once, without reading the output
  }
  // The server goes on after the detach; wait until what it wrote restores.
  CommandResult restored{-1, ""};
  for (int attempt = 0; attempt < 120; ++attempt) {
    if (fs::exists(backupFile) && (restored = restoreAndRead(backupFile)).status == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_EQ(restored.status, 0) << restored.output;
  EXPECT_NE(restored.output.find("Björk & Söner"), std::string::npos) << restored.output;
}

TEST_F(RealServerTest, ReadingTheOutputOnAWorkerWaitsForTheFinishedBackup) {
  TDbBackupService service;
  requestBackup(service, kSampleDatabase, backupFile);
  std::vector<std::string> lines;
  std::string error;
  std::thread worker([&] {
    try {
      lines = service.ReadOutputToEnd();
    } catch (const Exception& e) {
      error = e.Message();
    }
  });
  worker.join();
  EXPECT_EQ(error, "");
  EXPECT_TRUE(service.OutputEof());
  ASSERT_FALSE(lines.empty());  // verbose output
  EXPECT_TRUE(service.Active());
  service.Detach();

  // Finished when the reading ended: no waiting needed.
  CommandResult restored = restoreAndRead(backupFile);
  ASSERT_EQ(restored.status, 0) << restored.output;
  EXPECT_NE(restored.output.find("Björk & Söner"), std::string::npos) << restored.output;
}

struct FailedBackupCase {
  const char* name;
  std::string database;
  std::string file;
  std::string expectedText;  // a part of the server's message
};

void PrintTo(const FailedBackupCase& c, std::ostream* os) { *os << c.name; }

class FailedBackupTest : public RealServerTest, public ::testing::WithParamInterface<FailedBackupCase> {};

TEST_P(FailedBackupTest, TheFailureIsRaisedEitherByTheStartOrFromTheOutput) {
  const FailedBackupCase& c = GetParam();
  TDbBackupService service;
  try {
    // The server usually accepts the request and reports the failure in the
    // output; when the action fails at once, the start itself reports it.
    requestBackup(service, c.database, c.file);
    service.ReadOutputToEnd();
    FAIL() << "the failed backup was reported as done";
  } catch (const EDbEngineError& e) {
    EXPECT_NE(e.Message().find(c.expectedText), std::string::npos) << e.Message();
    EXPECT_NE(e.EngineErrorCode(), 0);
  }
  EXPECT_FALSE(service.Active());
  EXPECT_FALSE(fs::exists(c.file));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedBackupTest,
    ::testing::Values(FailedBackupCase{"BackupFolderMissing", kSampleDatabase, kDataDir + "/no-such-folder/x.gbk",
                                       "no-such-folder"},
                      FailedBackupCase{"DatabaseMissing", kDataDir + "/no-such-database.fdb",
                                       kDataDir + "/never-written.gbk", "no-such-database.fdb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealServerTest, AWrongPasswordIsRefusedWithTheServersText) {
  TDbBackupService service;
  configure(service, "not-the-password");
  try {
    service.Attach();
    FAIL() << "attached with a wrong password";
  } catch (const EDbEngineError& e) {
    EXPECT_NE(e.Message().find("user name and password are not defined"), std::string::npos) << e.Message();
    EXPECT_NE(e.EngineErrorCode(), 0);
  }
  EXPECT_FALSE(service.Active());
}

TEST_F(RealServerTest, AServerThatIsNotRunningIsAnEngineError) {
  TDbBackupService service;
  configure(service);
  service.SetServerName("localhost/" + std::to_string(unusedPort()));
  try {
    service.Attach();
    FAIL() << "attached to a port where nothing listens";
  } catch (const EDbEngineError& e) {
    EXPECT_FALSE(e.Message().empty());
    EXPECT_NE(e.EngineErrorCode(), 0);
  }
  EXPECT_FALSE(service.Active());
}

TEST_F(RealServerTest, AnEmptyDatabaseNameIsRefusedBeforeAnythingIsSent) {
  TDbBackupService service;
  configure(service);
  service.Attach();
  service.BackupFile().Add(backupFile);
  try {
    service.ServiceStart();
    FAIL() << "started a backup without a database";
  } catch (const EDbClientError& e) {
    EXPECT_EQ(e.SqlErrorCode(), 94);
  }
  EXPECT_TRUE(service.Active());
  service.Detach();
  EXPECT_FALSE(fs::exists(backupFile));
}

TEST_F(RealServerTest, TheBenchToolSucceedsOnlyForAFinishedBackup) {
  const std::string bench = std::string(ORV_BINARY_DIR) + "/bench/orvella-bench backup " + server + " ";
  CommandResult good = run(bench + "'" + kSampleDatabase + "' '" + backupFile + "'");
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_TRUE(fs::exists(backupFile));

  CommandResult bad = run(bench + "'" + kSampleDatabase + "' '" + kDataDir + "/no-such-folder/x.gbk'");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.output.find("no-such-folder"), std::string::npos) << bad.output;
}

}  // namespace
}  // namespace orvella

#endif
