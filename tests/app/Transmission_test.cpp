// "Sänd databas" against a real FTP server on a loopback port: the day's
// backup is compressed into "Archive" and uploaded by the worker, and the
// window reports success only for an upload the server confirmed.
#include "OperationsTestSupport.h"

#include "tests/support/FtpTestServer.h"

#include <cstdio>

namespace {

const QString kSent = QString::fromUtf8("Databasen är kopierad och sänd till mottagaren");
const QString kNotSent = QString::fromUtf8("Fel har uppstått! Databasen kunde inte sändas");
const QString kNotCompressed = QString::fromUtf8("Fel har uppstått! Databasen kunde inte komprimeras");

std::string runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

class TransmissionTest : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    backupDir = workDir / "backup";
    fs::create_directories(backupDir / "Archive");
  }

  TfmUppgradering& openFor(int port, const std::string& directory = "/foretag") {
    TfmUppgradering& w = open();
    w.edServerFTP->setText(QString("127.0.0.1:%1").arg(port));
    w.edSokvagFTP->setText(QString::fromStdString(directory));
    w.edSokvagBackup->setText(QString::fromStdString(backupDir.string()));
    w.pcUppgradering->setCurrentIndex(1);
    settle();
    return w;
  }

  // Clicks "Sänd databas" and waits for the window to leave its sending state.
  void send(TfmUppgradering& w) {
    QTest::mouseClick(w.btExternkopia, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.btExternkopia->isEnabled(); }));
  }

  static void expectIdleWith(TfmUppgradering& w, const QString& text, TColorValue lamp) {
    EXPECT_EQ(w.edKompText->text(), text);
    EXPECT_EQ(w.shStatus->color(), lamp);
    EXPECT_TRUE(w.btInternkopia->isEnabled());
    EXPECT_TRUE(w.btExternkopia->isEnabled());
    EXPECT_EQ(ScreenCursor(), kDefaultCursor);
  }

  std::string backupName() const { return "Orvella_" + todaysStamp() + ".gbk"; }
  std::string archiveName() const { return "Orvella_" + todaysStamp() + ".zip"; }
  fs::path localArchive() const { return backupDir / "Archive" / archiveName(); }

  fs::path backupDir;
};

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
  const std::string archive = localArchive().string();
  EXPECT_EQ(runCommand("unzip -Z1 '" + archive + "'"), backupName() + "\n");
  EXPECT_EQ(runCommand("unzip -p '" + archive + "' '" + backupName() + "'"), firstBackup);
  const std::string firstArchive = readFile(localArchive());
  EXPECT_EQ(readFile(remoteArchive), firstArchive);

  // The same day again, with a directory given without its leading "/".
  const std::string secondBackup = randomBytes(200 * 1024, 4);
  writeFile(backupDir / backupName(), secondBackup);
  w.edSokvagFTP->setText("foretag");
  send(w);
  expectIdleWith(w, kSent, kLampSuccess);
  EXPECT_EQ(runCommand("unzip -p '" + archive + "' '" + backupName() + "'"), secondBackup);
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

  QTest::mouseClick(w.btExternkopia, Qt::LeftButton);
  EXPECT_TRUE(boxes.empty());
  expectIdleWith(w, kNotCompressed, kLampFailure);
  settle();
  EXPECT_TRUE(fs::is_empty(fs::path(server.home()) / "foretag"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressionFailureTest,
                         ::testing::Values(CompressionCase{"NoArchiveFolder", false, true},
                                           CompressionCase{"NoBackupFile", true, false}),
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
  w.edSokvagBackup->setText(QString::fromStdString(backupDir.string()));

  QTest::mouseClick(w.btExternkopia, Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_NE(boxes[0].Text.find("70000"), std::string::npos) << boxes[0].Text;
  expectIdleWith(w, kNotSent, kLampFailure);
}

}  // namespace
