// "Uppgradera" and "Testa" against a real FTP server on a loopback port
// (given to the window as "127.0.0.1:PORT"), on either toolkit: the program
// file is replaced only by a complete download, the dated copy keeps the old
// one, and a failure is reported and leaves no session behind.
#include "UpgradeTestSupport.h"

namespace {

TEST_F(UpgradeTest, ReplacesTheProgramFileAndKeepsTheOldOneAsTheDatedCopy) {
  FtpTestServer server;
  const std::string newProgram = randomBytes(900 * 1024, 1);
  writeFile(remote(server, "Orvella2.exe"), newProgram);
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  writeFile(workDir / datedCopy(), "an earlier copy of the day");
  TfmUppgradering& w = openFor(server);

  Click(w.btUppgradera);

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
  Click(w.btUppgradera);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(readFile(workDir / datedCopy()), newProgram);
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
}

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

  Click(w.btUppgradera);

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
    Click(w.btUppgradera);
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
  Click(w.btUppgradera);
  ASSERT_EQ(w.edProgramText->text(), kFailed);

  writeFile(remote(server, "Orvella2.exe"), "new");
  Click(w.btUppgradera);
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

  Click(w.btUppgradera);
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
    Click(w.btUppgradera);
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

  Click(w.btTest);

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
  Click(w.btTest);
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

  Click(w.btTest);

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[1].Text.substr(0, 3), "530") << boxes[1].Text;
  EXPECT_EQ(w.shStatus->color(), kLampSuccess) << "the lamp keeps its colour";
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
}

}  // namespace
