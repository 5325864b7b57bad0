// "Sänd databas" against a real FTP server on a loopback port, on either
// toolkit: the day's backup is compressed into "Archive" and uploaded by the
// worker, and the window reports success only for an upload the server
// confirmed.
#include "TransmissionTestSupport.h"

#include "platform/Files.h"
#include "tests/ftp/ScriptedFtpPeer.h"
#include "tests/platform/FaultyFiles.h"
#include "tests/zip/ZipTestSupport.h"

#include <atomic>
#include <cerrno>
#include <optional>

namespace orvella {

namespace {

using Entries = std::map<std::string, std::string>;

// The archive's entries as an independent reader extracts them.
Entries contentOf(const fs::path& archive) { return ziptest::extracted(archive, archive.string() + ".read"); }

TEST_F(TransmissionTest, UploadsTheArchiveAndASecondSendingReplacesIt) {
  FtpTestServer server;
  fs::create_directories(fs::path(server.home()) / "foretag");
  const fs::path remoteArchive = fs::path(server.home()) / "foretag" / archiveName();
  const std::string firstBackup = randomBytes(700 * 1024, 3) + std::string(300 * 1024, 'x');
  writeFile(backupDir / backupName(), firstBackup);
  TfmUppgradering& w = openFor(server.port());

  send(w);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  expectIdleWith(w, kSent, kLampSuccess);
  EXPECT_EQ(contentOf(localArchive()), (Entries{{backupName(), firstBackup}}));
  const std::string firstArchive = readFile(localArchive());
  EXPECT_EQ(readFile(remoteArchive), firstArchive);

  // The same day again, with a directory given without its leading "/".
  const std::string secondBackup = randomBytes(200 * 1024, 4);
  writeFile(backupDir / backupName(), secondBackup);
  w.edSokvagFTP->setText("foretag");
  send(w);
  expectIdleWith(w, kSent, kLampSuccess);
  EXPECT_EQ(contentOf(localArchive()), (Entries{{backupName(), secondBackup}}));
  EXPECT_EQ(readFile(remoteArchive), readFile(localArchive())) << "replaced, not appended to";
  EXPECT_NE(readFile(remoteArchive), firstArchive);
}

// Nothing worth sending: no archive can be written, or it would not hold the
// day's backup.
struct CompressionCase {
  const char* name;
  bool archiveFolder;
  bool backupFile;
};

void PrintTo(const CompressionCase& c, std::ostream* out) { *out << c.name; }

class CompressionFailureTest : public TransmissionTest, public ::testing::WithParamInterface<CompressionCase> {};

TEST_P(CompressionFailureTest, IsReportedAndNothingIsUploaded) {
  FtpTestServer server;
  fs::create_directories(fs::path(server.home()) / "foretag");
  if (!GetParam().archiveFolder) fs::remove(backupDir / "Archive");
  if (GetParam().backupFile) writeFile(backupDir / backupName(), "backup");
  writeFile(backupDir / "Orvella_000101.gbk", "another day's backup");
  TfmUppgradering& w = openFor(server.port());

  Click(w.btExternkopia);
  finish(w);
  EXPECT_TRUE(boxes.empty());
  expectIdleWith(w, kNotCompressed, kLampFailure);
  settle();
  EXPECT_TRUE(fs::is_empty(fs::path(server.home()) / "foretag"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressionFailureTest,
                         ::testing::Values(CompressionCase{"NoArchiveFolder", false, true},
                                           CompressionCase{"NoBackupFile", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The day's archive, once sent, is not emptied by a later "Sänd databas"
// that finds no backup: it stays byte for byte, and nothing is left beside it.
TEST_F(TransmissionTest, WithoutTheDaysBackupTheDaysArchiveStaysAsItWas) {
  FtpTestServer server;
  fs::create_directories(fs::path(server.home()) / "foretag");
  const std::string backup = randomBytes(300 * 1024, 8);
  writeFile(backupDir / backupName(), backup);
  TfmUppgradering& w = openFor(server.port());
  send(w);
  ASSERT_EQ(w.edKompText->text(), kSent);
  const std::string archive = readFile(localArchive());

  fs::remove(backupDir / backupName());
  send(w);

  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  expectIdleWith(w, kNotCompressed, kLampFailure);
  EXPECT_TRUE(readFile(localArchive()) == archive) << "the day's archive was changed";
  EXPECT_EQ(filesIn(backupDir / "Archive"), (std::vector<std::string>{archiveName()})) << "nothing left beside it";
  EXPECT_EQ(contentOf(localArchive()), (Entries{{backupName(), backup}}));
}

// A database location that cannot be read: the general error box says why,
// and then the page shows that nothing was sent.
TEST_F(TransmissionTest, AnUnreadableDatabaseLocationShowsTheErrorAndThenTheFailure) {
  FtpTestServer server;
  writeFile(backupDir / backupName(), "backup");
  store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::DWord, std::string(4, '\1')});
  TfmUppgradering& w = openFor(server.port());

  Click(w.btExternkopia);
  finish(w);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  expectIdleWith(w, kNotSent, kLampFailure);
  EXPECT_TRUE(filesIn(backupDir / "Archive").empty()) << "nothing compressed";
}

// While an upload runs, "Uppgradera" is disabled, also after a page change:
// an upgrade with the auto-start box ticked would close the window and break
// the upload off. It is enabled again with the upload's report.
TEST_F(TransmissionTest, UppgraderaWaitsForTheTransmission) {
  std::atomic<bool> release{false};
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send("220 ready\r\n");
    p.command();  // the user name; the login then waits for the test
    for (int i = 0; i < 3000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p.send("530 Login incorrect.\r\n");
    p.waitForClientClose();
  });
  writeFile(backupDir / backupName(), "backup");
  TfmUppgradering& w = openFor(peer.port());
  w.cbStarta->setChecked(true);

  Click(w.btExternkopia);
  EXPECT_FALSE(w.btExternkopia->isEnabled()) << "sending";
  EXPECT_FALSE(w.btUppgradera->isEnabled());
  w.pcUppgradering->setCurrentIndex(0);
  settle();
  EXPECT_FALSE(w.btUppgradera->isEnabled()) << "the page change leaves it disabled while sending";

  release = true;
  EXPECT_TRUE(waitUntil([&] { return w.btExternkopia->isEnabled(); }));
  peer.finish();
  EXPECT_EQ(w.edKompText->text(), kNotSent);
  EXPECT_TRUE(w.btUppgradera->isEnabled()) << "enabled again with the report";
  EXPECT_TRUE(w.isVisible());
}

// The real file system, except that the day's backup cannot be opened the
// first `refusals` times it is asked for, as while the database server still
// writes it.
class BusyBackupFiles : public ForwardingFiles {
 public:
  BusyBackupFiles(std::string backupName, int refusals) : FName(std::move(backupName)), FRefusals(refusals) {}
  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    if (fs::path(path).filename() == FName && FRefusals > 0) {
      --FRefusals;
      error = EACCES;
      return nullptr;
    }
    return ForwardingFiles::OpenRead(path, error);
  }

 private:
  std::string FName;
  int FRefusals;
};

// An unreadable backup: the archiver asks Abort, Retry or Ignore in a
// question box of the window. Abort and Ignore leave an archive without the
// backup, which is not sent; Retry once the file is readable sends it.
struct QuestionCase {
  const char* name;
  std::vector<TMessageButton> answers;
  bool sent;
};

void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

class UnreadableBackupTest : public TransmissionTest, public ::testing::WithParamInterface<QuestionCase> {
 protected:
  // Outlives the window, whose transmission reads through it.
  std::optional<BusyBackupFiles> files;
};

TEST_P(UnreadableBackupTest, IsAQuestionAndOnlyARetryThatReadsItSends) {
  FtpTestServer server;
  fs::create_directories(fs::path(server.home()) / "foretag");
  writeFile(backupDir / backupName(), randomBytes(64 * 1024, 6));
  TfmUppgradering& w = openFor(server.port());
  files.emplace(backupName(), 1);
  w.SetFileSystem(&*files);
  answers = GetParam().answers;

  send(w);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Question);
  EXPECT_EQ(boxes[0].Title, kApplicationTitle);
  EXPECT_EQ(boxes[0].Buttons,
            (TMessageButtons{TMessageButton::Abort, TMessageButton::Retry, TMessageButton::Ignore}));
  EXPECT_NE(boxes[0].Text.find(backupName()), std::string::npos) << boxes[0].Text;
  EXPECT_NE(boxes[0].Text.find("File processing error, possibly disk is full"), std::string::npos);
  const fs::path remoteArchive = fs::path(server.home()) / "foretag" / archiveName();
  if (GetParam().sent) {
    expectIdleWith(w, kSent, kLampSuccess);
    EXPECT_EQ(readFile(remoteArchive), readFile(localArchive()));
  } else {
    expectIdleWith(w, kNotCompressed, kLampFailure);
    EXPECT_TRUE(filesIn(backupDir / "Archive").empty()) << "no archive without the backup, no temporary file";
    settle();
    EXPECT_TRUE(fs::is_empty(fs::path(server.home()) / "foretag")) << "nothing uploaded";
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, UnreadableBackupTest,
                         ::testing::Values(QuestionCase{"Abort", {TMessageButton::Abort}, false},
                                           QuestionCase{"Ignore", {TMessageButton::Ignore}, false},
                                           QuestionCase{"Retry", {TMessageButton::Retry}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every failing upload is reported as not sent, and the window is usable.
struct UploadCase {
  const char* name;
  std::vector<std::string> serverArguments;
  std::string password;
  std::string directory;
  bool serverDown;
};

void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

class UploadFailureTest : public TransmissionTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadFailureTest, IsReportedAsNotSent) {
  FtpTestServer::Options options;
  options.extraArguments = GetParam().serverArguments;
  if (!GetParam().password.empty()) options.password = GetParam().password;
  FtpTestServer server(options);
  fs::create_directories(fs::path(server.home()) / "foretag");
  if (GetParam().serverDown) server.stop();
  writeFile(backupDir / backupName(), randomBytes(600 * 1024, 5));
  TfmUppgradering& w = openFor(server.port(), GetParam().directory);

  send(w);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().Text);
  expectIdleWith(w, kNotSent, kLampFailure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadFailureTest,
    ::testing::Values(UploadCase{"ServerDown", {}, "", "/foretag", true},
                      UploadCase{"LoginRefused", {}, "another", "/foretag", false},
                      UploadCase{"DirectoryMissing", {}, "", "/elsewhere", false},
                      UploadCase{"TransferBrokenOff", {"--break-transfers-after", "100000"}, "", "/foretag", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransmissionTest, ABadPortIsShownAndTheWindowLeavesItsSendingState) {
  writeFile(backupDir / backupName(), "backup");
  TfmUppgradering& w = open();
  w.edServerFTP->setText("127.0.0.1:70000");
  w.edSokvagBackup->setText(backupDir.string());

  Click(w.btExternkopia);
  finish(w);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_NE(boxes[0].Text.find("70000"), std::string::npos) << boxes[0].Text;
  expectIdleWith(w, kNotSent, kLampFailure);
}

}  // namespace

}  // namespace orvella
