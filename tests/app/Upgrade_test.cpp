// "Uppgradera", "Starta" and "Testa" against a real FTP server on a loopback
// port (given to the window as "127.0.0.1:PORT"): the program file is
// replaced only by a complete download, the dated copy keeps the old one, a
// failure is reported and leaves no session behind, and the product is
// started from the new file.
#include "OperationsTestSupport.h"

#include "tests/support/FtpTestServer.h"

#include <sys/stat.h>

#include <optional>

namespace {

const std::string kOldProgram = "old program\n";
const std::string kDone = "Uppgradering av Orvella är klar!";
const std::string kFailed = "Uppgradering misslyckades. Kontrollera inställningarna!";

class UpgradeTest : public OperationsTest {
 protected:
  // Opens the window pointed at `server` and its folder "/foretag/kvalda".
  TfmUppgradering& openFor(const FtpTestServer& server, bool autoStart = false) {
    TfmUppgradering& w = open();
    w.edServerFTP->setText("127.0.0.1:" + std::to_string(server.port()));
    w.edSokvagFTP->setText("/foretag/kvalda");
    w.cbStarta->setChecked(autoStart);
    return w;
  }
  static fs::path remote(const FtpTestServer& server, const std::string& name) {
    return fs::path(server.home()) / "foretag" / "kvalda" / name;
  }
  std::string datedCopy() const { return "Orvella2_" + todaysStamp() + ".exe"; }
};

TEST_F(UpgradeTest, ReplacesTheProgramFileAndKeepsTheOldOneAsTheDatedCopy) {
  FtpTestServer server;
  const std::string newProgram = randomBytes(900 * 1024, 1);
  writeFile(remote(server, "Orvella2.exe"), newProgram);
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  writeFile(workDir / datedCopy(), "an earlier copy of the day");
  TfmUppgradering& w = openFor(server);

  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);

  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(readFile(workDir / datedCopy()), kOldProgram);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), newProgram);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", datedCopy()})) << "no partial file left";
  EXPECT_EQ(w.edProgramText->text(), kDone);
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_FALSE(w.btUppgradera->isEnabled());
  EXPECT_TRUE(w.btStarta->isEnabled());
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_TRUE(w.isVisible()) << "the auto-start box is not ticked";

  // The session was closed: a second upgrade (now copying the new file) works.
  w.btUppgradera->setEnabled(true);
  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(readFile(workDir / datedCopy()), newProgram);
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
}

TEST_F(UpgradeTest, WithAutoStartRunsTheNewProgramAndClosesTheWindow) {
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.exe"), "#!/bin/sh\necho new > started-by-new\n");
  writeFile(workDir / "Orvella2.exe", "#!/bin/sh\necho old > started-by-old\n");
  fs::permissions(workDir / "Orvella2.exe", fs::perms::owner_all);
  TfmUppgradering& w = openFor(server, true);

  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);

  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(waitUntil([&] { return fs::exists(workDir / "started-by-new"); }, std::chrono::seconds(10)));
  EXPECT_FALSE(fs::exists(workDir / "started-by-old"));
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.pnProgramTabla->isVisibleTo(w.tsUppgradering));
  EXPECT_EQ(fs::status(workDir / "Orvella2.exe").permissions() & fs::perms::owner_all, fs::perms::owner_all)
      << "the new file keeps the old file's permissions";
}

// Under the usual locales the dated copy and the download are both made:
// the copy carries the date as YYMMDD.
class UpgradeUnderLocale : public UpgradeTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    UpgradeTest::SetUp();
    if (const char* previous = std::getenv("LC_ALL")) saved = previous;
    ::setenv("LC_ALL", GetParam(), 1);
  }
  void TearDown() override {
    if (saved) ::setenv("LC_ALL", saved->c_str(), 1);
    else ::unsetenv("LC_ALL");
    UpgradeTest::TearDown();
  }
  std::optional<std::string> saved;
};

TEST_P(UpgradeUnderLocale, KeepsTheOldProgramUnderTheDatesStamp) {
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.exe"), "new");
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);

  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  const std::string dated = "Orvella2_" + FormatDate(Today(), "yyMMdd") + ".exe";
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", dated}));
  EXPECT_EQ(readFile(workDir / dated), kOldProgram);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), "new");
  EXPECT_EQ(w.edProgramText->text(), kDone);
}

INSTANTIATE_TEST_SUITE_P(Locales, UpgradeUnderLocale,
                         ::testing::Values("sv_SE.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, 5);
                         });

// A dated copy that cannot be made stops the upgrade before the download:
// the reason in the general error box, the program file untouched.
struct UncopyableCase {
  const char* name;
  bool programIsFolder;  // else the dated name is taken by a folder with files in it
};

void PrintTo(const UncopyableCase& c, std::ostream* out) { *out << c.name; }

class UncopyableProgramTest : public UpgradeTest, public ::testing::WithParamInterface<UncopyableCase> {};

TEST_P(UncopyableProgramTest, StopsTheUpgradeBeforeTheDownload) {
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.exe"), "new");
  const fs::path program = workDir / "Orvella2.exe";
  const fs::path blocked = GetParam().programIsFolder ? program : workDir / datedCopy();
  fs::create_directories(blocked);
  writeFile(blocked / "inside", "kept");
  if (!GetParam().programIsFolder) writeFile(program, kOldProgram);
  TfmUppgradering& w = openFor(server, true);

  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_NE(boxes[0].Text.find("Cannot create file \"" + datedCopy() + "\"."), std::string::npos) << boxes[0].Text;
  EXPECT_EQ(readFile(blocked / "inside"), "kept");
  if (!GetParam().programIsFolder) {
    EXPECT_EQ(readFile(program), kOldProgram) << "nothing downloaded";
  }
  EXPECT_EQ(w.edProgramText->text(), std::string("Uppgradering - pågår under några minuter ..."));
  EXPECT_EQ(w.shStatus->color(), kLampNeutral);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_TRUE(w.btUppgradera->isEnabled());
  EXPECT_TRUE(w.isVisible()) << "nothing started";
}

INSTANTIATE_TEST_SUITE_P(Copies, UncopyableProgramTest,
                         ::testing::Values(UncopyableCase{"DatedNameIsAFolder", false},
                                           UncopyableCase{"ProgramIsAFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Failed downloads: the program file stays exactly as it was, the failure is
// shown, the product is not started, and the next click is not refused with
// "Already connected.".
struct FailedDownload {
  const char* name;
  std::vector<std::string> serverArguments;
  bool remoteFilePresent;
};

void PrintTo(const FailedDownload& download, std::ostream* out) { *out << download.name; }

class UpgradeFailureTest : public UpgradeTest, public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(UpgradeFailureTest, LeavesTheProgramFileAndReportsTheFailure) {
  FtpTestServer::Options options;
  options.extraArguments = GetParam().serverArguments;
  FtpTestServer server(options);
  if (GetParam().remoteFilePresent) writeFile(remote(server, "Orvella2.exe"), randomBytes(600 * 1024, 2));
  writeFile(workDir / "Orvella2.exe", "#!/bin/sh\necho old > started-by-old\n");
  fs::permissions(workDir / "Orvella2.exe", fs::perms::owner_all);
  TfmUppgradering& w = openFor(server, true);

  for (int click = 0; click < 2; ++click) {
    SCOPED_TRACE(click);
    QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
    EXPECT_EQ(readFile(workDir / "Orvella2.exe"), "#!/bin/sh\necho old > started-by-old\n");
    EXPECT_EQ(readFile(workDir / datedCopy()), readFile(workDir / "Orvella2.exe"));
    EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", datedCopy()}));
    EXPECT_EQ(w.edProgramText->text(), kFailed);
    EXPECT_EQ(w.shStatus->color(), kLampFailure);
    EXPECT_TRUE(w.btUppgradera->isEnabled());
    EXPECT_FALSE(w.btStarta->isEnabled());
    EXPECT_EQ(ScreenCursor(), kDefaultCursor);
    EXPECT_TRUE(w.isVisible());
  }
  settle();
  EXPECT_FALSE(fs::exists(workDir / "started-by-old"));
}

INSTANTIATE_TEST_SUITE_P(Downloads, UpgradeFailureTest,
                         ::testing::Values(FailedDownload{"RemoteFileMissing", {}, false},
                                           FailedDownload{"TransferBrokenOff",
                                                          {"--break-transfers-after", "200000"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, AfterAMissingRemoteFileTheNextClickDownloadsIt) {
  FtpTestServer server;
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);
  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);
  ASSERT_EQ(w.edProgramText->text(), kFailed);

  writeFile(remote(server, "Orvella2.exe"), "new");
  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w.edProgramText->text(), kDone);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), "new");
}

TEST_F(UpgradeTest, RefusedLoginAndBadPortGoToTheGeneralErrorHandler) {
  FtpTestServer::Options options;
  options.password = "another";
  FtpTestServer server(options);
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);

  QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[0].Title, kApplicationTitle);
  EXPECT_NE(boxes[0].Text.find("530"), std::string::npos) << boxes[0].Text;
  EXPECT_EQ(w.edProgramText->text(), std::string("Uppgradering - pågår under några minuter ..."));
  EXPECT_EQ(w.shStatus->color(), kLampNeutral);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);

  for (const char* field : {"127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:ftp", "127.0.0.1:"}) {
    SCOPED_TRACE(field);
    boxes.clear();
    w.edServerFTP->setText(field);
    QTest::mouseClick(QtWidget(w.btUppgradera), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
    EXPECT_NE(boxes[0].Text.find("is not a valid"), std::string::npos) << boxes[0].Text;
    EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  }
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);
}

TEST_F(UpgradeTest, TestFetchesTheProbeAndLeavesNothingBehind) {
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.dsk"), "probe");
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);
  w.pcUppgradering->setCurrentIndex(2);
  settle();

  QTest::mouseClick(QtWidget(w.btTest), Qt::LeftButton);

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Information);
  EXPECT_EQ(boxes[0].Text, "Test av kommunikation med FTP-servern.\rTryck Ok och vänta några sekunder");
  EXPECT_EQ(boxes[1].Text, "Kommunikationen med FTP-servern fungerar!");
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe"})) << "no probe, no dated copy";
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 2);
  EXPECT_TRUE(w.btUppgradera->isEnabled());
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);

  // Without the probe on the server: the failure message and the red lamp.
  fs::remove(remote(server, "Orvella2.dsk"));
  boxes.clear();
  QTest::mouseClick(QtWidget(w.btTest), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Icon, TMessageIcon::Information);
  EXPECT_EQ(boxes[1].Text, "Fel på kommunikationen. Kontrollera inställningarna!");
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe"}));
}

TEST_F(UpgradeTest, TestWithAWrongPasswordShowsTheServersRefusal) {
  FtpTestServer::Options options;
  options.password = "another";
  FtpTestServer server(options);
  TfmUppgradering& w = openFor(server);
  w.SetStatusLamp(kLampSuccess);

  QTest::mouseClick(QtWidget(w.btTest), Qt::LeftButton);

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[1].Text.substr(0, 3), "530") << boxes[1].Text;
  EXPECT_EQ(w.shStatus->color(), kLampSuccess) << "the lamp keeps its colour";
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
}

}  // namespace
