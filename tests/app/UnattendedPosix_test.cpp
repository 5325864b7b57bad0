// The program itself without a window, as cron runs it: no display, the
// settings in the registry store, the nightly "--sakerhetskopiera --sand"
// against a real database server and a real FTP server, and the FTP jobs
// against the FTP servers people run. The exit status
// is 0 only when both succeeded; each line goes to standard output.
#include "UpgradeTestSupport.h"

#include "app/FtpSettings.h"
#include "app/JobTexts.h"
#include "tests/support/FtpTestServer.h"
#include "tests/support/PackagedFtpServer.h"

#include <sys/stat.h>
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>  // environ

namespace orvella {

namespace {

const std::string kServerDir = ORV_DB_SERVER_DIR;

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when ended otherwise
  std::vector<std::string> lines;
};

class UnattendedProgramTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    backupDir = workDir / "backup";
    fs::create_directories(backupDir / "Archive");
    // As BackupPosix_test: a server started by root runs as another account.
    struct stat server {};
    if (::geteuid() == 0 && ::stat(kServerDir.c_str(), &server) == 0 && server.st_uid != 0) {
      fs::permissions(workDir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
      ASSERT_EQ(::chown(backupDir.c_str(), server.st_uid, server.st_gid), 0);
    }
  }

  void storeSettings(int ftpPort, const std::string& database) {
    std::ifstream portFile(kServerDir + "/port");
    int dbPort = 0;
    ASSERT_TRUE(portFile >> dbPort) << "no database server in " << kServerDir << "; run through ctest";
    storeText(kServerFtpKey, "127.0.0.1:" + std::to_string(ftpPort));
    storeText(kSokvagFtpKey, "/foretag");
    storeText(kSokvagBackupKey, backupDir.string());
    storeText(kCompanyKey, "");
    store(kCompanyKey, kDatabaseLocationValue,
          {TRegistryValueKind::String, "localhost/" + std::to_string(dbPort) + ":" + database + std::string(1, '\0')});
  }

  // Runs the built program in the test's folder, without a display, with
  // this process's store (XDG_CONFIG_HOME); collects its standard output.
  static ProgramRun runProgram(const std::vector<std::string>& arguments) {
    const std::string program = std::string(ORV_BINARY_DIR) + "/app/Orvella2Upp";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("QT_QPA_PLATFORM="))
        continue;
      environment.push_back(text);
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(pipeFds[1], STDOUT_FILENO);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> env;
      for (auto& entry : environment) env.push_back(entry.data());
      env.push_back(nullptr);
      ::execve(program.c_str(), argv.data(), env.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
    return run;
  }

  static std::vector<std::string> linesOf(const ProgramRun& run, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : run.lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  std::string sampleDatabase() const { return kServerDir + "/data/sample.fdb"; }
  std::string backupName() const { return "Orvella_" + todaysStamp() + ".gbk"; }
  std::string archiveName() const { return "Orvella_" + todaysStamp() + ".zip"; }

  fs::path backupDir;
};

TEST_F(UnattendedProgramTest, TheNightlyBackupAndSendingSucceed) {
  FtpTestServer server;
  fs::create_directories(fs::path(server.home()) / "foretag");
  storeSettings(server.port(), sampleDatabase());

  const ProgramRun run = runProgram({"--sakerhetskopiera", "--sand"});

  EXPECT_EQ(run.status, 0) << testing::PrintToString(run.lines);
  EXPECT_EQ(linesOf(run, "--sakerhetskopiera: " + std::string(kBackupDone)),
            (std::vector<std::string>{"--sakerhetskopiera: " + std::string(kBackupDone) + backupDir.string()}))
      << "the server's verdict, after its end";
  EXPECT_EQ(linesOf(run, "--sand: " + std::string(kSent)).size(), 1u) << testing::PrintToString(run.lines);
  ASSERT_TRUE(fs::exists(backupDir / backupName()));
  EXPECT_GT(fs::file_size(backupDir / backupName()), 0u);
  const fs::path remoteArchive = fs::path(server.home()) / "foretag" / archiveName();
  ASSERT_TRUE(fs::exists(remoteArchive));
  EXPECT_EQ(readFile(remoteArchive), readFile(backupDir / "Archive" / archiveName()));
}

// A backup the server cannot make fails the run with its cause; the sending
// after it finds no backup of the day and fails too.
TEST_F(UnattendedProgramTest, AFailedBackupFailsTheRunWithTheServersReason) {
  FtpTestServer server;
  fs::create_directories(fs::path(server.home()) / "foretag");
  storeSettings(server.port(), kServerDir + "/data/missing.fdb");

  const ProgramRun run = runProgram({"--sakerhetskopiera", "--sand"});

  EXPECT_EQ(run.status, 1);
  const auto backup = linesOf(run, "--sakerhetskopiera: " + std::string(kBackupFailed) + " (");
  ASSERT_EQ(backup.size(), 1u) << testing::PrintToString(run.lines);
  EXPECT_NE(backup[0].find("missing.fdb"), std::string::npos) << backup[0];
  EXPECT_EQ(linesOf(run, "--sand: " + std::string(kNotCompressed)).size(), 1u) << testing::PrintToString(run.lines);
  EXPECT_TRUE(fs::is_empty(fs::path(server.home()) / "foretag"));
}

// The program's FTP jobs without the window, as whoever looks after an
// installation runs them, against the FTP servers people run (Debian's
// proftpd, vsftpd and pure-ftpd, each as the user running the test, with the
// program's account): the upgrade, the test and the sending all succeed,
// byte for byte. A server that cannot run here is skipped with the reason.
class UnattendedOnServerTest : public UnattendedProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnattendedOnServerTest, UpgradeTestAndSendingSucceed) {
  const std::string reason = PackagedFtpServer::WhyNot(GetParam(), kFtpUser);
  if (!reason.empty()) GTEST_SKIP() << reason;
  PackagedFtpServer::Options options;
  options.server = GetParam();
  PackagedFtpServer server(options);
  // Without root no server changes its root folder: the folder's whole path.
  const fs::path folder = fs::path(server.root()) / "foretag";
  fs::create_directories(folder);
  const std::string newProgram = windowsProgram("MZ new program\n", randomBytes(300 * 1024, 5));
  writeFile(folder / "Orvella2.exe", newProgram);
  writeFile(folder / "Orvella2.dsk", "probe");
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  writeFile(backupDir / backupName(), randomBytes(400 * 1024, 6));
  storeText(kServerFtpKey, "127.0.0.1:" + std::to_string(server.port()));
  storeText(kSokvagFtpKey, folder.string());
  storeText(kSokvagBackupKey, backupDir.string());

  const ProgramRun run = runProgram({"--uppgradera", "--testa", "--sand"});

  EXPECT_EQ(run.status, 0) << testing::PrintToString(run.lines);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), newProgram);
  EXPECT_EQ(readFile(workDir / ("Orvella2_" + todaysStamp() + ".exe")), kOldProgram);
  EXPECT_FALSE(fs::exists(workDir / "Orvella2.dsk")) << "the test's probe goes again";
  ASSERT_TRUE(fs::exists(folder / archiveName())) << testing::PrintToString(run.lines);
  EXPECT_EQ(readFile(folder / archiveName()), readFile(backupDir / "Archive" / archiveName()));
}

INSTANTIATE_TEST_SUITE_P(Servers, UnattendedOnServerTest, ::testing::Values("proftpd", "vsftpd", "pure-ftpd"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

struct UsageCase {
  std::vector<std::string> arguments;
  int status;
  std::string firstLine;  // its beginning
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << testing::PrintToString(c.arguments); }

class UnattendedUsageTest : public UnattendedProgramTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UnattendedUsageTest, NeedsNoDisplay) {
  const ProgramRun run = runProgram(GetParam().arguments);
  EXPECT_EQ(run.status, GetParam().status);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0].substr(0, GetParam().firstLine.size()), GetParam().firstLine) << run.lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Options, UnattendedUsageTest,
    ::testing::Values(
        UsageCase{{"--help"}, 0, "Usage: Orvella2Upp [--uppgradera] [--testa] [--sakerhetskopiera] [--sand]"},
        UsageCase{{"--sand", "--nu"}, 2, "Orvella2Upp: unknown option '--nu'"},
        UsageCase{{"--testa"}, 1, "--testa: " + std::string(kTestFailed) + " ("} /* no settings */));

}  // namespace

}  // namespace orvella
