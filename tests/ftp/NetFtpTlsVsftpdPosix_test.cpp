// The FTP client with TLS required against Debian's vsftpd, configured with
// TLS required on the control and data connections as its users do
// (ssl_enable, force_anon_logins_ssl, force_anon_data_ssl; session reuse on
// data connections required, as by default), every other setting at its
// default, run by tests/support/packaged-ftp-server as the calling user.
// That launcher serves anonymous logins only when vsftpd runs as an ordinary
// user, and refuses to run any server as root: such a run skips these tests
// with the launcher's reason. (pure-ftpd cannot serve a login as an ordinary
// user at all; see the launcher.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/support/TestFiles.h"

namespace {

using testfiles::readFile;
using testfiles::writeFile;

const std::string kLauncher = std::string(ORV_SOURCE_DIR) + "/tests/support/packaged-ftp-server";
const std::string kAnonymous = "ftp";

// The output and exit status of a shell command.
std::pair<std::string, int> run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// vsftpd for one test, with the named certificate of the test's authority
// (tests/support/make-test-pki), or without TLS when certificate is empty.
class Vsftpd {
 public:
  Vsftpd(const std::filesystem::path& pki, const std::string& certificate)
      : FWork(testfiles::TemporaryFolder::makeTemporaryFolder("orv-vsftpd")), FRoot(FWork / "root") {
    std::filesystem::create_directory(FRoot);
    std::string command = kLauncher + " start vsftpd --user " + kAnonymous + " --root " + FRoot.string() +
                          " --work " + (FWork / "work").string();
    if (!certificate.empty()) {
      for (const char* line :
           {"ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES", "force_anon_data_ssl=YES"})
        command += std::string(" --config ") + line;
      command += " --config rsa_cert_file=" + (pki / (certificate + ".pem")).string();
      command += " --config rsa_private_key_file=" + (pki / (certificate + ".key")).string();
    }
    const auto [output, status] = run(command);
    std::istringstream in(output);
    if (status != 0 || !(in >> FPort >> FPid)) throw std::runtime_error("vsftpd did not start: " + output);
  }
  ~Vsftpd() {
    if (FPid > 0) run(kLauncher + " stop " + std::to_string(FPid));
    std::filesystem::remove_all(FWork);
  }
  int port() const { return FPort; }
  std::filesystem::path root() const { return FRoot; }

 private:
  std::filesystem::path FWork;
  std::filesystem::path FRoot;
  int FPort = 0;
  int FPid = 0;
};

class VsftpdTls : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto [reason, status] = run(kLauncher + " check vsftpd --user " + kAnonymous);
    if (status != 0) {
      FSkipReason = reason.empty() ? "vsftpd cannot run here" : reason;
      return;
    }
    FPki = testfiles::TemporaryFolder::makeTemporaryFolder("orv-pki");
    if (run("/usr/bin/python3 " + std::string(ORV_SOURCE_DIR) + "/tests/support/make-test-pki " + FPki.string())
            .second != 0)
      FSkipReason = "cannot make the test's certificates";
    // The server reads its key as the calling user: the folder is its own.
    ::setenv("SSL_CERT_FILE", (FPki / "ca.pem").c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (!FPki.empty()) std::filesystem::remove_all(FPki);
  }
  void SetUp() override {
    if (!FSkipReason.empty()) GTEST_SKIP() << FSkipReason;
    local = testfiles::TemporaryFolder::makeTemporaryFolder("orv-vsftpd-local");
  }
  void TearDown() override {
    if (!local.empty()) std::filesystem::remove_all(local);
  }

  void setUp(TNetFTP& ftp, int port, const std::string& host = "127.0.0.1") {
    ftp.Host = host;
    ftp.Port = port;
    ftp.User = kAnonymous;
    ftp.Password = "orvella@";
    ftp.Passive = true;
    ftp.UseTls = true;
  }

  static std::string FSkipReason;
  static std::filesystem::path FPki;
  std::filesystem::path local;
};
std::string VsftpdTls::FSkipReason;
std::filesystem::path VsftpdTls::FPki;

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 7919) % 253);
  return bytes;
}

TEST_F(VsftpdTls, RoundTripsInBothModesReplaceOnUploadAndRefuseAMissingFile) {
  Vsftpd server(FPki, "good");
  const std::string original = pattern((2 << 20) + 11);
  writeFile(server.root() / "original.bin", original);
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    TNetFTP ftp;
    setUp(ftp, server.port(), passive ? "localhost" : "127.0.0.1");
    ftp.Passive = passive;
    // vsftpd answers a transfer it refuses without taking up the data
    // connection's handshake: the refusal must come at once, not when this
    // bound (a generous one for loopback) runs out.
    ftp.ReadTimeout = 10000;
    ftp.OpenSession();
    ftp.DownloadFile("original.bin", (local / "copy.bin").string(), true);
    EXPECT_TRUE(readFile(local / "copy.bin") == original);
    writeFile(local / "longer.bin", original + "tail");
    const std::string name = passive ? "with space.bin" : "\xc3\xa5\xc3\xa4\xc3\xb6.bin";
    ftp.UploadFile((local / "longer.bin").string(), name, false);
    ftp.UploadFile((local / "copy.bin").string(), name, false);
    EXPECT_TRUE(readFile(server.root() / name) == original) << "the second upload replaces the first";
    writeFile(local / "empty.bin", "");
    ftp.UploadFile((local / "empty.bin").string(), "empty.bin", false);
    EXPECT_EQ(std::filesystem::file_size(server.root() / "empty.bin"), 0u);
    try {
      ftp.DownloadFile("missing.bin", (local / "missing.bin").string(), true);
      ADD_FAILURE() << "a missing file must fail";
    } catch (const ENetProtocolReplyError& refusal) {
      EXPECT_EQ(refusal.ReplyNumber(), 550);
    }
    ftp.HangUp();
  }
}

struct RefusalCase {
  const char* name;
  const char* certificate;  // empty: a server without TLS
  const char* reason;
};

class VsftpdRefusal : public VsftpdTls, public testing::WithParamInterface<RefusalCase> {};

TEST_P(VsftpdRefusal, FailsBeforeLogin) {
  Vsftpd server(FPki, GetParam().certificate);
  TNetFTP ftp;
  setUp(ftp, server.port());
  std::string outcome = "no error";
  try {
    ftp.OpenSession();
  } catch (const ENetTlsError& error) {
    switch (error.Reason()) {
      case TNetTlsFailure::NotOffered: outcome = "NotOffered"; break;
      case TNetTlsFailure::Untrusted: outcome = "Untrusted"; break;
      case TNetTlsFailure::Expired: outcome = "Expired"; break;
      case TNetTlsFailure::WrongHost: outcome = "WrongHost"; break;
      default: outcome = std::string("other: ") + error.what();
    }
  } catch (const std::exception& error) {
    outcome = std::string("other error: ") + error.what();
  }
  EXPECT_EQ(outcome, GetParam().reason);
  EXPECT_FALSE(ftp.Connected());
}

INSTANTIATE_TEST_SUITE_P(Cases, VsftpdRefusal,
                         testing::Values(RefusalCase{"WithoutTls", "", "NotOffered"},
                                         RefusalCase{"WrongHost", "wronghost", "WrongHost"},
                                         RefusalCase{"Expired", "expired", "Expired"},
                                         RefusalCase{"OtherAuthority", "untrusted", "Untrusted"}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
