// The FTP client against the servers people run, Debian's proftpd, vsftpd and
// pure-ftpd, each started as the user running the tests (never as root) on a
// free loopback port and driven as the program's jobs drive the client: the
// upgrade (the program file downloaded into a file beside it), the FTP test
// (the probe file downloaded) and the transmission (the day's archive stored
// under its name, and removed again when its upload did not finish).
//
// Each serves the program's fixed account. A server that cannot run here is
// skipped with the reason (tests/support/packaged-ftp-server says it, and how
// each one runs without root): vsftpd needs an unprivileged user namespace,
// which some systems refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/support/PackagedFtpServer.h"
#include "tests/ftp/PausingStream.h"
#include "tests/support/TestFiles.h"

namespace orvella {

namespace {

using testfiles::readFile;
using testfiles::writeFile;

const char kProgramUser[] = "286542-gbmvtq";
const char kProgramPassword[] = "vintra5839";
// The maker's folder, as the settings name it, below the server's root.
const char kFolder[] = "foretag/kvalda";

struct ServerCase {
  const char* server;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.server; }

const ServerCase kServers[] = {{"proftpd"}, {"vsftpd"}, {"pure-ftpd"}};

std::string serverName(const testing::TestParamInfo<ServerCase>& info) {
  std::string name = info.param.server;
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name;
}

// Bytes that differ at every offset, so that a shifted, doubled or cut file
// never compares equal.
std::string pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4099 + static_cast<size_t>(seed)) % 251);
  return bytes;
}

class PackagedServer : public testing::TestWithParam<ServerCase> {
 protected:
  void SetUp() override {
    const std::string reason = PackagedFtpServer::WhyNot(GetParam().server, kProgramUser);
    if (!reason.empty()) GTEST_SKIP() << reason;
    PackagedFtpServer::Options options;
    options.server = GetParam().server;
    options.user = kProgramUser;
    options.password = kProgramPassword;
    server = std::make_unique<PackagedFtpServer>(options);
    std::filesystem::create_directories(remote(""));
    local = testfiles::TemporaryFolder::makeTemporaryFolder("orv-ftpd-local").string();
  }
  void TearDown() override {
    if (!local.empty()) testfiles::removeAll(local);
  }

  // A logged-in client in the maker's folder, as the program's jobs make one.
  void openSession(TNetFTP& ftp) {
    ftp.Host = "127.0.0.1";
    ftp.Port = server->port();
    ftp.User = server->user();
    ftp.Password = server->password();
    ftp.Passive = true;
    ftp.OpenSession();
    // Without root no server here can change its root folder: the maker's
    // folder is named by its whole path.
    ftp.ChangeDirectory(server->root() + "/" + kFolder);
    ftp.TransferType(ftBinary);
  }

  std::string remote(const std::string& name) const { return server->root() + "/" + kFolder + "/" + name; }
  std::string localFile(const std::string& name) const { return local + "/" + name; }

  std::unique_ptr<PackagedFtpServer> server;
  std::string local;
};

// The program's fixed account logs in with its password and no other.
TEST_P(PackagedServer, ServesTheProgramsAccountWithItsPasswordOnly) {
  writeFile(remote("Orvella2.dsk"), "probe");
  TNetFTP ftp;
  openSession(ftp);
  EXPECT_EQ(ftp.User, kProgramUser);
  ftp.DownloadFile("Orvella2.dsk", localFile("Orvella2.dsk"), true);
  EXPECT_EQ(readFile(localFile("Orvella2.dsk")), "probe");
  ftp.HangUp();

  TNetFTP wrong;
  wrong.Host = "127.0.0.1";
  wrong.Port = server->port();
  wrong.User = kProgramUser;
  wrong.Password = "vintra5838";
  try {
    wrong.OpenSession();
    ADD_FAILURE() << "a wrong password was let in";
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 530) << e.what();
  }
}

// The upgrade replaces a larger program file, the FTP test fetches the probe
// file, the transmission stores an archive that is fetched back unchanged.
TEST_P(PackagedServer, RoundTripsAreByteIdentical) {
  const std::string program = pattern((1 << 20) + 12345, 1);
  const std::string archive = pattern((3 << 20) + 777, 2);
  writeFile(remote("Orvella2.exe"), program);
  writeFile(remote("Orvella2.dsk"), "probe");
  writeFile(localFile("Orvella2.exe"), pattern(2 << 20, 3));
  writeFile(localFile("Orvella_20261213.zip"), archive);
  TNetFTP ftp;
  openSession(ftp);
  ftp.DownloadFile("Orvella2.exe", localFile("Orvella2.exe"), true);
  ftp.DownloadFile("Orvella2.dsk", localFile("Orvella2.dsk"), true);
  ftp.UploadFile(localFile("Orvella_20261213.zip"), "Orvella_20261213.zip", false);
  ftp.DownloadFile("Orvella_20261213.zip", localFile("back.zip"), true);
  ftp.HangUp();
  EXPECT_TRUE(readFile(localFile("Orvella2.exe")) == program) << "the program file is the server's, byte for byte";
  EXPECT_EQ(readFile(localFile("Orvella2.dsk")), "probe");
  EXPECT_TRUE(readFile(remote("Orvella_20261213.zip")) == archive) << "the stored archive is the local one";
  EXPECT_TRUE(readFile(localFile("back.zip")) == archive);
}

// A second transmission on the same day replaces the archive, also with a
// shorter one, and an empty file is carried as one.
TEST_P(PackagedServer, StoringReplacesAndEmptyFilesStayEmpty) {
  TNetFTP ftp;
  openSession(ftp);
  TNetMemoryStream first(pattern(200000, 4));
  ftp.UploadStream(first, "Orvella_20261213.zip", false);
  TNetMemoryStream second(pattern(1000, 5));
  ftp.UploadStream(second, "Orvella_20261213.zip", false);
  EXPECT_TRUE(readFile(remote("Orvella_20261213.zip")) == pattern(1000, 5)) << "replaced, not appended to";

  TNetMemoryStream empty;
  ftp.UploadStream(empty, "Orvella_20261213.zip", false);
  EXPECT_TRUE(std::filesystem::exists(remote("Orvella_20261213.zip")));
  EXPECT_EQ(std::filesystem::file_size(remote("Orvella_20261213.zip")), 0u);

  writeFile(localFile("Orvella2.dsk"), "an older probe file");
  writeFile(remote("Orvella2.dsk"), "");
  ftp.DownloadFile("Orvella2.dsk", localFile("Orvella2.dsk"), true);
  EXPECT_EQ(readFile(localFile("Orvella2.dsk")), "");
  ftp.HangUp();
}

// Names go out as the program has them, single bytes after the command: on
// Linux the system's UTF-8, from the Windows build Windows-1252. The server
// keeps the bytes as the file's name and finds the file by them again.
TEST_P(PackagedServer, NamesWithABlankAndSwedishLettersKeepTheirBytes) {
  const std::vector<std::string> names = {
      "Orvella 2.exe",
      "S\xC3\xA4kerhetskopia \xC3\xA5\xC3\xA4\xC3\xB6 \xC3\x85\xC3\x84\xC3\x96.zip",  // UTF-8
      "S\xE4kerhetskopia \xE5\xE4\xF6 \xC5\xC4\xD6.zip",                              // Windows-1252
  };
  TNetFTP ftp;
  openSession(ftp);
  int seed = 10;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string content = pattern(5000, ++seed);
    TNetMemoryStream up(content);
    ftp.UploadStream(up, name, false);
    EXPECT_TRUE(std::filesystem::exists(remote(name))) << "stored under exactly the bytes sent";
    TNetMemoryStream down;
    ftp.DownloadStream(name, down);
    EXPECT_TRUE(down.Text() == content);
  }
  ftp.HangUp();
}

// A missing file, and a folder the server may not write to: the server's own
// refusal with its text, never a socket error, and the session goes on. Done
// many times, since whether the server closed its passive listener before the
// client connected is a matter of timing.
TEST_P(PackagedServer, RefusalsAreTheServersOwnReplies) {
  std::filesystem::create_directory(remote("skyddad"));
  std::filesystem::permissions(remote("skyddad"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  writeFile(localFile("Orvella_20261213.zip"), "archive");
  TNetFTP ftp;
  openSession(ftp);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    try {
      ftp.DownloadFile("saknas.exe", localFile("saknas.exe"), true);
      ADD_FAILURE() << "a missing file was downloaded";
    } catch (const ENetProtocolReplyError& e) {
      EXPECT_EQ(e.ReplyNumber(), 550);
      EXPECT_EQ(std::string(e.what()).substr(0, 4), "550 ") << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the server's refusal was reported as: " << e.what();
    }
    try {
      ftp.UploadFile(localFile("Orvella_20261213.zip"), "skyddad/Orvella_20261213.zip", false);
      ADD_FAILURE() << "a refused upload was taken as done";
    } catch (const ENetProtocolReplyError& e) {
      EXPECT_GE(e.ReplyNumber(), 500);
      EXPECT_EQ(std::string(e.what()).substr(0, 4), std::to_string(e.ReplyNumber()) + " ") << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the server's refusal was reported as: " << e.what();
    }
    EXPECT_FALSE(ftp.TransferMayHaveStarted());
    if (HasFailure()) break;
  }
  ASSERT_TRUE(ftp.Connected());
  writeFile(remote("Orvella2.dsk"), "probe");
  ftp.DownloadFile("Orvella2.dsk", localFile("Orvella2.dsk"), true);
  EXPECT_EQ(readFile(localFile("Orvella2.dsk")), "probe");
  ftp.HangUp();
  std::filesystem::permissions(remote("skyddad"), std::filesystem::perms::owner_all);
}

// An upload broken off in the middle (the program closed during a
// transmission), over a complete archive of an earlier upload that day. What
// the server holds after the reset and ABOR is its own affair (recorded in
// the test's output); after the program's cleanup (DELE when the server had
// accepted the command) nothing is left under the day's name.
TEST_P(PackagedServer, ABrokenOffUploadLeavesNothingUnderTheDaysName) {
  writeFile(remote("Orvella_20261213.zip"), pattern(50000, 6));
  TNetFTP ftp;
  openSession(ftp);
  PausingStream archive(int64_t{64} << 20, 'a');
  std::future<void> reached = archive.reached();
  std::thread closer([&] {
    reached.wait();
    ftp.BreakOffTransfer();
    archive.resume();
  });
  EXPECT_THROW(ftp.UploadStream(archive, "Orvella_20261213.zip", false), ENetConnectionBrokenOff);
  closer.join();
  std::error_code missing;
  const auto left = std::filesystem::file_size(remote("Orvella_20261213.zip"), missing);
  RecordProperty("left_after_break_off", missing ? std::string("no file") : std::to_string(left) + " bytes");
  std::cout << GetParam().server << " after the break-off: "
            << (missing ? std::string("no file") : std::to_string(left) + " bytes") << " under the day's name\n";

  // The transmission's cleanup.
  ASSERT_TRUE(ftp.TransferMayHaveStarted());
  ASSERT_TRUE(ftp.Connected()) << "the control connection stays for the cleanup";
  ftp.Delete("Orvella_20261213.zip");
  EXPECT_FALSE(std::filesystem::exists(remote("Orvella_20261213.zip")));
  TNetMemoryStream next("next");
  ftp.UploadStream(next, "Orvella_20261213.zip", false);
  EXPECT_EQ(readFile(remote("Orvella_20261213.zip")), "next") << "the session is in step again";
  ftp.HangUp();
}

INSTANTIATE_TEST_SUITE_P(Servers, PackagedServer, testing::ValuesIn(kServers), serverName);

}  // namespace

}  // namespace orvella
