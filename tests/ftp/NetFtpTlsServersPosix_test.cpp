// The FTP client with TLS required against Debian's vsftpd and pure-ftpd,
// each configured with TLS required on the control and data connections as
// its users do, every other setting at its default, run by
// tests/support/packaged-ftp-server as the calling user:
// - vsftpd: ssl_enable, force_anon_logins_ssl, force_anon_data_ssl (session
//   reuse on data connections required, as by default), anonymous logins;
// - pure-ftpd: --tls=3 (TLS on the control and the data connections) with
//   its certificate and key in one file, the program's account.
// The launcher refuses to run any server as root, and says why a server
// cannot run here: such a run skips these tests with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/support/TestFiles.h"

namespace orvella {

namespace {

using testfiles::readFile;
using testfiles::writeFile;

const std::string kLauncher = std::string(ORV_SOURCE_DIR) + "/tests/support/packaged-ftp-server";
const std::string kAnonymous = "ftp";
const std::string kProgramUser = "286542-gbmvtq";
const std::string kProgramPassword = "vintra5839";

// How each server is run, and as whom the client logs in.
struct ServerCase {
  const char* server;
  std::string user;
  std::string password;
  // Active mode too: pure-ftpd, run without root, cannot open its data
  // connections from the FTP data port (the program itself always asks for
  // passive ones).
  bool active;
};

const ServerCase kVsftpd{"vsftpd", kAnonymous, "orvella@", true};
const ServerCase kPureFtpd{"pure-ftpd", kProgramUser, kProgramPassword, false};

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

// The configuration that requires TLS with the named certificate of the
// test's authority (tests/support/make-test-pki).
std::string tlsOptions(const ServerCase& server, const std::filesystem::path& pki, const std::string& certificate,
                       const std::filesystem::path& work) {
  std::string options;
  if (std::string(server.server) == "vsftpd") {
    for (const char* line :
         {"ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES", "force_anon_data_ssl=YES"})
      options += std::string(" --config ") + line;
    options += " --config rsa_cert_file=" + (pki / (certificate + ".pem")).string();
    options += " --config rsa_private_key_file=" + (pki / (certificate + ".key")).string();
    return options;
  }
  // pure-ftpd reads the certificate and its key from one file of its own.
  const std::filesystem::path both = work / "certificate.pem";
  writeFile(both, readFile(pki / (certificate + ".pem")) + readFile(pki / (certificate + ".key")));
  std::filesystem::permissions(both, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return " --config=--tls=3 --config=--certfile=" + both.string();
}

// A server for one test, with the named certificate, or without TLS when
// certificate is empty.
class TlsServer {
 public:
  TlsServer(const ServerCase& server, const std::filesystem::path& pki, const std::string& certificate)
      : FWork(testfiles::TemporaryFolder::makeTemporaryFolder("orv-tls-server")), FRoot(FWork / "root") {
    std::filesystem::create_directory(FRoot);
    std::string command = kLauncher + " start " + server.server + " --user " + server.user + " --password " +
                          server.password + " --root " + FRoot.string() + " --work " + (FWork / "work").string();
    if (!certificate.empty()) command += tlsOptions(server, pki, certificate, FWork);
    const auto [output, status] = run(command);
    std::istringstream in(output);
    if (status != 0 || !(in >> FPort >> FPid))
      throw std::runtime_error(std::string(server.server) + " did not start: " + output);
  }
  ~TlsServer() {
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

class ServerTls : public testing::TestWithParam<ServerCase> {
 protected:
  static void SetUpTestSuite() {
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
    const auto [reason, status] = run(kLauncher + " check " + GetParam().server + " --user " + GetParam().user);
    if (status != 0) GTEST_SKIP() << (reason.empty() ? std::string(GetParam().server) + " cannot run here" : reason);
    local = testfiles::TemporaryFolder::makeTemporaryFolder("orv-tls-local");
  }
  void TearDown() override {
    if (!local.empty()) std::filesystem::remove_all(local);
  }

  void setUp(TNetFTP& ftp, int port, const std::string& host = "127.0.0.1") {
    ftp.Host = host;
    ftp.Port = port;
    ftp.User = GetParam().user;
    ftp.Password = GetParam().password;
    ftp.Passive = true;
    ftp.UseTls = true;
  }

  static std::string FSkipReason;
  static std::filesystem::path FPki;
  std::filesystem::path local;
};
std::string ServerTls::FSkipReason;
std::filesystem::path ServerTls::FPki;

std::string serverName(const testing::TestParamInfo<ServerCase>& info) {
  std::string name = info.param.server;
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name;
}

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 7919) % 253);
  return bytes;
}

TEST_P(ServerTls, RoundTripsInBothModesReplaceOnUploadAndRefuseAMissingFile) {
  TlsServer server(GetParam(), FPki, "good");
  const std::string original = pattern((2 << 20) + 11);
  writeFile(server.root() / "original.bin", original);
  for (const bool passive : {true, false}) {
    if (!passive && !GetParam().active) continue;
    SCOPED_TRACE(passive ? "passive" : "active");
    TNetFTP ftp;
    setUp(ftp, server.port(), passive ? "localhost" : "127.0.0.1");
    ftp.Passive = passive;
    // A server may answer a transfer it refuses without taking up the data
    // connection's handshake (vsftpd does): the refusal must come at once, not when this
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

const RefusalCase kRefusals[] = {{"WithoutTls", "", "NotOffered"},
                                 {"WrongHost", "wronghost", "WrongHost"},
                                 {"Expired", "expired", "Expired"},
                                 {"OtherAuthority", "untrusted", "Untrusted"}};

// What the login's TLS failure was, by name.
std::string outcomeOfLogin(TNetFTP& ftp) {
  try {
    ftp.OpenSession();
  } catch (const ENetTlsError& error) {
    switch (error.Reason()) {
      case TNetTlsFailure::NotOffered: return "NotOffered";
      case TNetTlsFailure::Untrusted: return "Untrusted";
      case TNetTlsFailure::Expired: return "Expired";
      case TNetTlsFailure::WrongHost: return "WrongHost";
      default: return std::string("other: ") + error.what();
    }
  } catch (const std::exception& error) {
    return std::string("other error: ") + error.what();
  }
  return "no error";
}

class ServerRefusal : public ServerTls {};

TEST_P(ServerRefusal, FailsBeforeLoginForEachRefusal) {
  for (const RefusalCase& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    TlsServer server(GetParam(), FPki, refusal.certificate);
    TNetFTP ftp;
    setUp(ftp, server.port());
    EXPECT_EQ(outcomeOfLogin(ftp), refusal.reason);
    EXPECT_FALSE(ftp.Connected());
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTls, testing::Values(kVsftpd, kPureFtpd), serverName);
INSTANTIATE_TEST_SUITE_P(Servers, ServerRefusal, testing::Values(kVsftpd, kPureFtpd), serverName);

}  // namespace

}  // namespace orvella
