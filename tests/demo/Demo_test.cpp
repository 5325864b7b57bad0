// The first run as a newcomer gets it: scripts/demo makes local FTP and
// database servers, a sample database and the settings that point at them;
// the window then does all four jobs against them with the green lamp, and
// nothing is written outside the demo folder and the registry store.
#include "tests/app/OperationsTestSupport.h"

#include <signal.h>

namespace orvella {

namespace {

const fs::path kSourceDir = ORV_SOURCE_DIR;

int runScript(const std::string& arguments) {
  const std::string command = "'" + (kSourceDir / "scripts" / "demo").string() + "' " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

bool processAlive(const fs::path& pidFile) {
  std::ifstream in(pidFile);
  pid_t pid = 0;
  return (in >> pid) && pid > 0 && ::kill(pid, 0) == 0;
}

// Whether the process has ended: gone, or ended and waiting to be reaped.
bool processEnded(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (stat.empty()) return true;
  const size_t close = stat.rfind(") ");
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
}

// Starts `program` detached from this process (its own session, parent gone)
// and returns its pid.
pid_t startDetached(const fs::path& program) {
  const fs::path pidFile = program.string() + ".pid";
  const std::string command = "setsid sh -c '\"$0\" </dev/null >/dev/null 2>&1 & echo $! >\"$1\"' '" +
                              program.string() + "' '" + pidFile.string() + "'";
  if (std::system(command.c_str()) != 0) return 0;
  for (int i = 0; i < 100 && !fs::exists(pidFile); ++i) ::usleep(20000);
  ::usleep(100000);  // the stand-in sets its signal handling first
  std::ifstream in(pidFile);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// Every file below `dir`, relative to it.
std::vector<std::string> treeOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

class DemoTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();  // a private registry store and an empty current folder
    char pattern[] = "/tmp/orv-demo-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    homeDir = pattern;
    // Started by root, the demo's database server runs as another account,
    // which must pass through this home to the demo folder.
    if (::geteuid() == 0) fs::permissions(homeDir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    homeMode = fs::status(homeDir).permissions();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "ORV_SETTINGS_TOOL"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", homeDir.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");  // the default, under HOME
    // The registry store's own writer, from this build.
    ::setenv("ORV_SETTINGS_TOOL", (fs::path(ORV_BINARY_DIR) / "platform" / "orvella-settings").c_str(), 1);
    demoDir = homeDir / ".local" / "share" / "orvella-demo";
  }

  void TearDown() override {
    runScript("reset");
    OperationsTest::TearDown();
    for (const auto& [name, value] : saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(homeDir);
  }

  // Saves the window as it stands, with the pointer on `pointed` so that the
  // information box shows its hint, as a person would see it.
  void saveScreenshot(TfmUppgradering& w, const TControl* pointed, const std::string& name) {
    pointAt(pointed);
    const fs::path folder = fs::path(ORV_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    SavePicture(&w, (folder / name).string());
  }

  fs::path homeDir;
  fs::perms homeMode{};
  fs::path demoDir;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DemoTest, AllFourJobsSucceedAgainstTheDemoServersAndNothingLeaksOut) {
  ASSERT_EQ(runScript("has-settings"), 256) << "a fresh store holds no settings";
  ASSERT_EQ(runScript("setup"), 0) << "see " << demoDir;
  ASSERT_EQ(runScript("is-demo"), 0);
  const fs::path emptyCurrentFolder = workDir;
  fs::current_path(demoDir / "program");
  const std::string stamp = todaysStamp();
  const std::string oldProgram = readFile("Orvella2.exe");
  const fs::path ftpFolder = demoDir / "ftp" / "foretag" / "kvalda";
  const fs::path backupFolder = demoDir / "backup";

  TfmUppgradering& w = open();
  ASSERT_TRUE(w.edServerFTP->text().starts_with("127.0.0.1:"));

  // Program: Uppgradera.
  Click(w.btUppgradera);
  finish(w);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  EXPECT_EQ(w.edProgramText->text(), std::string("Uppgradering av Orvella är klar!"));
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_EQ(readFile("Orvella2.exe"), readFile(ftpFolder / "Orvella2.exe"));
  EXPECT_EQ(readFile("Orvella2_" + stamp + ".exe"), oldProgram);
  EXPECT_TRUE(w.btStarta->isEnabled());
  saveScreenshot(w, w.btStarta, "demo-program.png");

  // Inställning: Testa.
  w.pcUppgradering->setCurrentIndex(2);
  settle();
  Click(w.btTest);
  finish(w);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Text, "Kommunikationen med FTP-servern fungerar!");
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_FALSE(fs::exists("Orvella2.dsk"));
  saveScreenshot(w, w.btTest, "demo-installning.png");

  // Databas: Säkerhetskopiera, with the report's interval shortened.
  w.pcUppgradering->setCurrentIndex(1);
  settle();
  w.tiVisaTabla->setInterval(50);
  Click(w.btInternkopia);
  ASSERT_TRUE(waitUntil([&] { return w.shStatus->color() != kLampNeutral; }));
  EXPECT_EQ(w.shStatus->color(), kLampSuccess) << w.edDatabasText->text();
  EXPECT_EQ(w.edDatabasText->text(), std::string("Databasen är kopierad till: ") + w.edSokvagBackup->text());
  const fs::path backupFile = backupFolder / ("Orvella_" + stamp + ".gbk");
  ASSERT_TRUE(fs::exists(backupFile));
  EXPECT_GT(fs::file_size(backupFile), 0u);

  // Databas: Sänd databas.
  Click(w.btExternkopia);
  ASSERT_TRUE(waitUntil([&] { return w.shStatus->color() != kLampNeutral; }));
  EXPECT_EQ(w.shStatus->color(), kLampSuccess) << w.edKompText->text();
  EXPECT_EQ(w.edKompText->text(), std::string("Databasen är kopierad och sänd till mottagaren"));
  const std::string archiveName = "Orvella_" + stamp + ".zip";
  const std::string archive = readFile(backupFolder / "Archive" / archiveName);
  EXPECT_FALSE(archive.empty());
  EXPECT_EQ(readFile(ftpFolder / archiveName), archive);
  saveScreenshot(w, w.btExternkopia, "demo-databas.png");
  window.reset();

  // Nothing outside the demo folder and the registry store was written.
  EXPECT_TRUE(treeOf(emptyCurrentFolder).empty());
  for (const auto& entry : fs::directory_iterator(homeDir))
    EXPECT_EQ(entry.path(), homeDir / ".local") << "written outside the demo folder";
  EXPECT_EQ(fs::status(homeDir).permissions(), homeMode) << "the home folder was opened up";
  for (const std::string& name : treeOf(configDir))
    EXPECT_TRUE(name.rfind("orvella/registry.reg", 0) == 0) << name << " written beside the registry store";

  // Resetting stops the demo's servers and removes the demo and its settings.
  const fs::path ftpPid = demoDir / "ftp.pid", dbPid = demoDir / "db" / "pid";
  ASSERT_TRUE(processAlive(ftpPid));
  ASSERT_TRUE(processAlive(dbPid));
  std::ifstream ftpIn(ftpPid), dbIn(dbPid);
  pid_t ftpServer = 0, dbServer = 0;
  ftpIn >> ftpServer;
  dbIn >> dbServer;
  fs::current_path(emptyCurrentFolder);
  ASSERT_EQ(runScript("reset"), 0);
  // Ended; the process that reaps them (not the script) may not have yet.
  EXPECT_TRUE(processEnded(ftpServer));
  EXPECT_TRUE(processEnded(dbServer));
  EXPECT_FALSE(fs::exists(demoDir));
  EXPECT_EQ(runScript("has-settings"), 256);
}

TEST_F(DemoTest, ResetReturnsOnlyOnceItsServersHaveEnded) {
  // Stand-ins for the demo's servers that take their time to end when asked,
  // as a server busy with a client does; their names are what reset checks.
  const fs::path standIns = homeDir / "stand-ins";
  fs::create_directories(standIns);
  writeFile(standIns / "ftp-server", "#!/bin/sh\ntrap 'sleep 9; exit 0' TERM\nwhile :; do sleep 0.1; done\n");
  writeFile(standIns / "firebird", "#!/bin/sh\ntrap 'sleep 2; exit 0' TERM\nwhile :; do sleep 0.1; done\n");
  for (const char* name : {"ftp-server", "firebird"})
    fs::permissions(standIns / name, fs::perms::owner_all);
  fs::create_directories(demoDir / "db");
  const pid_t ftpServer = startDetached(standIns / "ftp-server");
  const pid_t dbServer = startDetached(standIns / "firebird");
  ASSERT_GT(ftpServer, 0);
  ASSERT_GT(dbServer, 0);
  writeFile(demoDir / "ftp.pid", std::to_string(ftpServer) + "\n");
  writeFile(demoDir / "db" / "pid", std::to_string(dbServer) + "\n");

  ASSERT_EQ(runScript("reset"), 0);
  EXPECT_TRUE(processEnded(ftpServer)) << "reset returned while the FTP server still ran";
  EXPECT_TRUE(processEnded(dbServer)) << "reset returned while the database server still ran";
  EXPECT_FALSE(fs::exists(demoDir));
}

}  // namespace

}  // namespace orvella
