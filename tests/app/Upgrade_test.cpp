// "Uppgradera" and "Testa" against a real FTP server on a loopback port
// (given to the window as "127.0.0.1:PORT"), on either toolkit: the program
// file is replaced only by a complete download, the dated copy keeps the old
// one, and a failure is reported and leaves no session behind.
#include "UpgradeTestSupport.h"

#include "app/JobTexts.h"
#include "tests/ftp/ScriptedFtpPeer.h"
#include "tests/platform/FaultyFiles.h"

#include <atomic>
#include <optional>

namespace orvella {

namespace {

TEST_F(UpgradeTest, ReplacesTheProgramFileAndKeepsTheOldOneAsTheDatedCopy) {
  FtpTestServer server;
  const std::string newProgram = windowsProgram("MZ new program\n", randomBytes(900 * 1024, 1));
  writeFile(remote(server, "Orvella2.exe"), newProgram);
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);

  Click(w.btUppgradera);
  finish(w);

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

  // The session was closed: a second upgrade works. The dated copy still
  // holds the program from before the day's first upgrade: the way back.
  w.btUppgradera->setEnabled(true);
  Click(w.btUppgradera);
  finish(w);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(readFile(workDir / datedCopy()), kOldProgram);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", datedCopy()}));
  EXPECT_EQ(w.shStatus->color(), kLampSuccess);
}

// A dated copy of the day made earlier stays as it is, whatever the upgrade
// after it does: completed, refused by the server, or not even connected.
struct EarlierCopyCase {
  const char* name;
  bool remoteProgram;
  bool serverDown;
};

void PrintTo(const EarlierCopyCase& c, std::ostream* out) { *out << c.name; }

class EarlierDatedCopyTest : public UpgradeTest, public ::testing::WithParamInterface<EarlierCopyCase> {};

TEST_P(EarlierDatedCopyTest, IsNeverReplaced) {
  FtpTestServer server;
  if (GetParam().remoteProgram) writeFile(remote(server, "Orvella2.exe"), windowsProgram("MZ new\n"));
  if (GetParam().serverDown) server.stop();
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  const std::string earlier = windowsProgram("MZ the program before the day's first upgrade\n");
  writeFile(workDir / datedCopy(), earlier);
  TfmUppgradering& w = openFor(server);

  Click(w.btUppgradera);
  finish(w);

  EXPECT_EQ(readFile(workDir / datedCopy()), earlier);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", datedCopy()}));
  EXPECT_EQ(w.edProgramText->text(), GetParam().remoteProgram && !GetParam().serverDown ? kDone : kFailed);
}

INSTANTIATE_TEST_SUITE_P(Upgrades, EarlierDatedCopyTest,
                         ::testing::Values(EarlierCopyCase{"Completed", true, false},
                                           EarlierCopyCase{"RemoteFileMissing", false, false},
                                           EarlierCopyCase{"ServerDown", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk while the dated copy is written: the copy is not made, nothing
// half-written is left under its name or beside it, and the upgrade stops
// before the download with the reason and its failure text.
TEST_F(UpgradeTest, AFullDiskDuringTheDatedCopyLeavesNoCopyAndStopsTheUpgrade) {
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.exe"), windowsProgram("MZ new\n"));
  const std::string oldProgram = windowsProgram("MZ old\n", randomBytes(500 * 1024, 9));
  writeFile(workDir / "Orvella2.exe", oldProgram);
  TfmUppgradering& w = openFor(server, true);
  files.room = 100 * 1024;
  w.SetFileSystem(&files);

  Click(w.btUppgradera);
  finish(w);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_NE(boxes[0].Text.find("Cannot create file \"" + datedCopy() + "\"."), std::string::npos) << boxes[0].Text;
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe"})) << "no copy, no temporary file";
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), oldProgram) << "nothing downloaded";
  EXPECT_EQ(w.edProgramText->text(), kFailed);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_TRUE(w.isVisible()) << "nothing started";
}

// A dated copy that cannot be made stops the upgrade before the download:
// the reason in the general error box, then the upgrade's failure text and
// the red lamp; the program file untouched.
struct UncopyableCase {
  const char* name;
  bool programIsFolder;  // else the dated name is taken by a folder with files in it
};

void PrintTo(const UncopyableCase& c, std::ostream* out) { *out << c.name; }

class UncopyableProgramTest : public UpgradeTest, public ::testing::WithParamInterface<UncopyableCase> {};

TEST_P(UncopyableProgramTest, StopsTheUpgradeBeforeTheDownload) {
  FtpTestServer server;
  writeFile(remote(server, "Orvella2.exe"), windowsProgram("MZ new\n"));
  const fs::path program = workDir / "Orvella2.exe";
  const fs::path blocked = GetParam().programIsFolder ? program : workDir / datedCopy();
  fs::create_directories(blocked);
  writeFile(blocked / "inside", "kept");
  if (!GetParam().programIsFolder) writeFile(program, kOldProgram);
  TfmUppgradering& w = openFor(server, true);

  Click(w.btUppgradera);
  finish(w);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_NE(boxes[0].Text.find("Cannot create file \"" + datedCopy() + "\"."), std::string::npos) << boxes[0].Text;
  EXPECT_EQ(readFile(blocked / "inside"), "kept");
  if (!GetParam().programIsFolder) {
    EXPECT_EQ(readFile(program), kOldProgram) << "nothing downloaded";
  }
  EXPECT_EQ(w.edProgramText->text(), kFailed);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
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
// "Already connected.". A download that is no Windows program is a failed
// download too: an empty file, an error page, a program cut short.
struct FailedDownload {
  const char* name;
  std::vector<std::string> serverArguments;
  std::optional<std::string> remoteFile;
};

void PrintTo(const FailedDownload& download, std::ostream* out) { *out << download.name; }

class UpgradeFailureTest : public UpgradeTest, public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(UpgradeFailureTest, LeavesTheProgramFileAndReportsTheFailure) {
  FtpTestServer::Options options;
  options.extraArguments = GetParam().serverArguments;
  FtpTestServer server(options);
  if (GetParam().remoteFile) writeFile(remote(server, "Orvella2.exe"), *GetParam().remoteFile);
  writeFile(workDir / "Orvella2.exe", "#!/bin/sh\necho old > started-by-old\n");
  fs::permissions(workDir / "Orvella2.exe", fs::perms::owner_all);
  TfmUppgradering& w = openFor(server, true);

  for (int click = 0; click < 2; ++click) {
    SCOPED_TRACE(click);
    Click(w.btUppgradera);
    finish(w);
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

INSTANTIATE_TEST_SUITE_P(
    Downloads, UpgradeFailureTest,
    ::testing::Values(
        FailedDownload{"RemoteFileMissing", {}, std::nullopt},
        FailedDownload{"TransferBrokenOff",
                       {"--break-transfers-after", "200000"},
                       windowsProgram("MZ new\n", randomBytes(600 * 1024, 2))},
        FailedDownload{"EmptyFile", {}, ""},
        FailedDownload{"HtmlErrorPage", {}, "<html><body><h1>404 Not Found</h1></body></html>\n"},
        FailedDownload{"ProgramCutShort", {}, windowsProgram("MZ new\n").substr(0, 0x42)},
        FailedDownload{"HeaderWithoutSignature", {}, "MZ" + std::string(0x3A, ' ') + std::string("\x40\0\0\0", 4) +
                                                         "NE" + std::string(0x40, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// The server announces one size with SIZE and sends a Windows program of
// another: it does not replace the program file.
TEST_F(UpgradeTest, ADownloadOfAnotherSizeThanAnnouncedIsRefused) {
  const std::string sent = windowsProgram("MZ new\n", randomBytes(4000, 12));
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.reply("SIZE /foretag/kvalda/Orvella2.exe", "213 " + std::to_string(sent.size() + 1000) + "\r\n");
    p.command();  // the passive request
    p.send(ScriptedFtpPeer::passiveReply(p.openData()));
    p.command();  // the download's command
    p.send("150 Opening BINARY mode data connection.\r\n");
    p.acceptData();
    p.sendData(sent);
    p.closeData();
    p.send("226 Transfer complete.\r\n");
    p.waitForClientClose();
  });
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = open();
  w.edServerFTP->setText("127.0.0.1:" + std::to_string(peer.port()));
  w.edSokvagFTP->setText("/foretag/kvalda");
  w.cbStarta->setChecked(true);

  Click(w.btUppgradera);
  finish(w);
  peer.finish();

  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", datedCopy()})) << "no partial file left";
  EXPECT_EQ(w.edProgramText->text(), kFailed);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_TRUE(w.isVisible()) << "nothing started";
}

// With FTPS ticked, a server that offers no TLS gets the request for it
// and nothing more: not the account, not a command of the upgrade. The
// reason is told in Swedish, and the program file stays.
TEST_F(UpgradeTest, WithFtpsTickedAServerWithoutTlsGetsNoAccount) {
  std::string afterRefusal;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send("220 Plain FTP only.\r\n");
    p.reply("AUTH TLS", "500 AUTH not understood.\r\n");
    afterRefusal = p.command();
  });
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = open();
  w.edServerFTP->setText("127.0.0.1:" + std::to_string(peer.port()));
  w.edSokvagFTP->setText("/foretag/kvalda");
  w.cbStarta->setChecked(false);
  w.cbFTPS->setChecked(true);

  Click(w.btUppgradera);
  finish(w);
  peer.finish();

  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(afterRefusal, "<closed>") << "the client sent more after the refusal";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, std::string(kTlsNotOffered) + ".");
  EXPECT_EQ(w.edProgramText->text(), kFailed);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);
}

TEST_F(UpgradeTest, AfterAMissingRemoteFileTheNextClickDownloadsIt) {
  FtpTestServer server;
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);
  Click(w.btUppgradera);
  finish(w);
  ASSERT_EQ(w.edProgramText->text(), kFailed);

  writeFile(remote(server, "Orvella2.exe"), windowsProgram("MZ new\n"));
  Click(w.btUppgradera);
  finish(w);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w.edProgramText->text(), kDone);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), windowsProgram("MZ new\n"));
}

// The reason goes to the general error handler, and then the upgrade ends
// with its failure text and the red lamp.
TEST_F(UpgradeTest, RefusedLoginAndBadPortGoToTheGeneralErrorHandler) {
  FtpTestServer::Options options;
  options.password = "another";
  FtpTestServer server(options);
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server);

  Click(w.btUppgradera);
  finish(w);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[0].Title, kApplicationTitle);
  EXPECT_NE(boxes[0].Text.find("530"), std::string::npos) << boxes[0].Text;
  EXPECT_EQ(w.edProgramText->text(), kFailed);
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);

  for (const char* field : {"127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:ftp", "127.0.0.1:"}) {
    SCOPED_TRACE(field);
    boxes.clear();
    w.edServerFTP->setText(field);
    Click(w.btUppgradera);
    finish(w);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
    EXPECT_NE(boxes[0].Text.find("is not a valid"), std::string::npos) << boxes[0].Text;
    EXPECT_EQ(w.edProgramText->text(), kFailed);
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
  finish(w);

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
  finish(w);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Icon, TMessageIcon::Information);
  EXPECT_EQ(boxes[1].Text, "Fel på kommunikationen. Kontrollera inställningarna!");
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe"}));
}

TEST_F(UpgradeTest, TestWithAWrongPasswordShowsTheServersRefusalAndTheFailure) {
  FtpTestServer::Options options;
  options.password = "another";
  FtpTestServer server(options);
  TfmUppgradering& w = openFor(server);
  w.SetStatusLamp(kLampSuccess);

  Click(w.btTest);
  finish(w);

  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[1].Text.substr(0, 3), "530") << boxes[1].Text;
  EXPECT_EQ(boxes[2].Icon, TMessageIcon::Information);
  EXPECT_EQ(boxes[2].Text, "Fel på kommunikationen. Kontrollera inställningarna!");
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
}

// With the FTP server down, "Uppgradera" and "Testa" show the refused
// connection in the general error box and then their failure, never a
// "pågår" without end.
struct ServerDownCase {
  const char* name;
  bool test;  // "Testa", else "Uppgradera"
};

// A download that takes its time: the window answers meanwhile and shows
// below the progress text how far the download has come, in Swedish with a
// decimal comma; closing the window breaks the download off within seconds
// and leaves the program file as it was, with no partial file beside it.
TEST_F(UpgradeTest, ALongDownloadShowsItsProgressAndClosingBreaksItOff) {
  std::atomic<bool> stop{false};
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    for (int i = 0; i < 20; ++i) {
      const std::string line = p.command();
      if (line == "<closed>") return;
      if (line.rfind("SIZE ", 0) == 0) {
        p.send("213 1000000\r\n");
      } else if (line == "PASV") {
        p.send(ScriptedFtpPeer::passiveReply(p.openData()));
      } else if (line.rfind("retr ", 0) == 0) {
        p.send("150 Opening BINARY mode data connection.\r\n");
        p.acceptData();
        // A trickle until the test has seen enough.
        for (int chunk = 0; chunk < 1500 && !stop && p.errors().empty(); ++chunk) {
          p.sendData(std::string(4096, 'M'));
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        p.closeData();
        p.waitForClientClose();
        return;
      } else {
        p.send("200 OK\r\n");
      }
    }
  });
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = open();
  w.edServerFTP->setText("127.0.0.1:" + std::to_string(peer.port()));
  w.edSokvagFTP->setText("/foretag/kvalda");

  Click(w.btUppgradera);
  const std::string fetching = "Hämtar Orvella2.exe: ";
  EXPECT_TRUE(waitUntil([&] { return w.edFramsteg->text().rfind(fetching, 0) == 0; })) << w.edFramsteg->text();
  const std::string line = w.edFramsteg->text();
  EXPECT_NE(line.find(" av 1,0 MB ("), std::string::npos) << line;
  EXPECT_NE(line.find(" MB/s, cirka "), std::string::npos) << line;
  EXPECT_NE(line.find(" kvar"), std::string::npos) << line;
  w.pcUppgradering->setCurrentIndex(2);
  settle();
  EXPECT_EQ(w.pcUppgradering->currentIndex(), 2) << "the window answers while it downloads";
  EXPECT_FALSE(w.btTest->isEnabled()) << "no test while the upgrade runs";
  w.pcUppgradering->setCurrentIndex(0);
  settle();
  EXPECT_TRUE(w.pnProgramTabla->isVisible()) << "the running job keeps its panel";
  EXPECT_EQ(w.edProgramText->text(), "Uppgradering - pågår under några minuter ...");
  // The page during the transfer, as the toolkit draws it, for a person to
  // look at (screenshots/transfer.png in the build folder).
  settle(300);  // a fresh progress line; the Win32 controls draw when the loop runs
  const fs::path folder = fs::path(ORV_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  EXPECT_TRUE(SavePicture(&w, (folder / "transfer.png").string()));

  closeWindow(window, [&] { stop = true; });
  // The peer goes on sending until the client's end of the data connection
  // is gone: closing broke the download off.
  peer.finish();
  EXPECT_FALSE(stop) << "closing waited for the download";
  EXPECT_NE(std::find(peer.errors().begin(), peer.errors().end(), "data send failed"), peer.errors().end())
      << testing::PrintToString(peer.errors());
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);
  EXPECT_EQ(filesIn(workDir), (std::vector<std::string>{"Orvella2.exe", datedCopy()})) << "no partial file left";
}

void PrintTo(const ServerDownCase& c, std::ostream* out) { *out << c.name; }

class ServerDownTest : public UpgradeTest, public ::testing::WithParamInterface<ServerDownCase> {};

TEST_P(ServerDownTest, ShowsTheErrorAndThenTheFailure) {
  FtpTestServer server;
  server.stop();
  writeFile(workDir / "Orvella2.exe", kOldProgram);
  TfmUppgradering& w = openFor(server, true);
  if (GetParam().test) {
    w.pcUppgradering->setCurrentIndex(2);
    settle();
  }

  Click(GetParam().test ? w.btTest : w.btUppgradera);
  finish(w);

  const size_t first = GetParam().test ? 1 : 0;  // after the test's opening message
  ASSERT_EQ(boxes.size(), first + (GetParam().test ? 2 : 1));
  EXPECT_EQ(boxes[first].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[first].Title, kApplicationTitle);
  if (GetParam().test) {
    EXPECT_EQ(boxes[first + 1].Text, "Fel på kommunikationen. Kontrollera inställningarna!");
  } else {
    EXPECT_EQ(w.edProgramText->text(), kFailed);
  }
  EXPECT_EQ(w.shStatus->color(), kLampFailure);
  EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  EXPECT_EQ(readFile(workDir / "Orvella2.exe"), kOldProgram);
  EXPECT_TRUE(w.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Operations, ServerDownTest,
                         ::testing::Values(ServerDownCase{"Upgrade", false}, ServerDownCase{"Test", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella
