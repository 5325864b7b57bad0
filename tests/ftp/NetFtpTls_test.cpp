// The FTP client with TLS required. Against a real server with TLS
// (tests/support/ftps-server) whose certificates come from an authority made
// for the test and trusted by it alone (see TestAuthority): round trips in
// both modes, and every certificate that must be refused refused before the
// client sends anything but "AUTH TLS". Against scripted peers: what a real
// server will not do on request (no TLS at all, unprotected bytes after its
// consent). The same tests run under Wine, through the system's TLS there.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#undef CreateFile
#undef DeleteFile
#undef FreeModule
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/ftp/FaultyStack.h"
#include "tests/ftp/ScriptedFtpPeer.h"
#include "tests/support/FtpTestServer.h"
#include "tests/support/TestFiles.h"

namespace orvella {

namespace {

using testfiles::readFile;
using testfiles::writeFile;

const std::string kSourceDir = ORV_SOURCE_DIR;

std::string reasonName(TNetTlsFailure reason) {
  switch (reason) {
    case TNetTlsFailure::NotOffered: return "NotOffered";
    case TNetTlsFailure::Untrusted: return "Untrusted";
    case TNetTlsFailure::Expired: return "Expired";
    case TNetTlsFailure::WrongHost: return "WrongHost";
    case TNetTlsFailure::Unavailable: return "Unavailable";
    case TNetTlsFailure::Failed: return "Failed";
  }
  return "?";
}

// The reason of the ENetTlsError that fn raises, or a description of what it
// did instead.
template <class Fn>
std::string tlsFailureOf(Fn fn) {
  try {
    fn();
  } catch (const ENetTlsError& error) {
    return reasonName(error.Reason());
  } catch (const std::exception& error) {
    return std::string("other error: ") + error.what();
  }
  return "no error";
}

// The test's certificates (tests/support/make-test-pki) and its authority as
// the only one trusted besides the system's: on Linux made by the test and
// named by SSL_CERT_FILE instead of the system's store; under Wine made for
// the run by CTest (ftp_test_pki) and added to the user's trust store of the
// build's private Wine prefix.
class TestAuthority : public testing::Environment {
 public:
  static std::filesystem::path folder;
  static std::string trustStore() { return (folder / "ca.pem").string(); }

  void SetUp() override {
#ifdef _WIN32
    folder = std::filesystem::path(ORV_BINARY_DIR) / "test-pki";
    trustInTheUsersStore();
#else
    folder = testfiles::TemporaryFolder::makeTemporaryFolder("orv-pki");
    FMadeHere = true;
    const std::string command = "/usr/bin/python3 " + kSourceDir + "/tests/support/make-test-pki " + folder.string();
    require(std::system(command.c_str()) == 0, "cannot make the test's certificates");
    ::setenv("SSL_CERT_FILE", trustStore().c_str(), 1);
#endif
  }
  void TearDown() override {
    if (FMadeHere) std::filesystem::remove_all(folder);
  }

 private:
#ifdef _WIN32
  static void trustInTheUsersStore() {
    const std::string pem = readFile(folder / "ca.pem");
    require(!pem.empty(), "no authority in " + folder.string());
    DWORD size = 0;
    require(CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr),
            "cannot read the test's authority");
    std::vector<BYTE> der(size);
    require(CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr),
            "cannot read the test's authority");
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    require(store != nullptr, "cannot open the user's trust store");
    const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    require(added, "cannot trust the test's authority");
  }
#endif
  // Without its certificates no test of this program means anything: the
  // program ends as failed (a failed assertion here would skip every test).
  static void require(bool condition, const std::string& what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
  }
  bool FMadeHere = false;
};
std::filesystem::path TestAuthority::folder;
const bool kAuthorityRegistered = (testing::AddGlobalTestEnvironment(new TestAuthority), true);

// A path of this program as the server sees it: under Wine the server runs
// on the Linux side, where the drive Z: is the root.
std::string serverPath(const std::filesystem::path& path) {
  std::string text = path.generic_string();
#ifdef _WIN32
  if (text.rfind("Z:", 0) == 0 || text.rfind("z:", 0) == 0) text.erase(0, 2);
#endif
  return text;
}

// A server that requires TLS and presents the named certificate
// (good, wronghost, expired, untrusted), logging the commands it receives.
FtpTestServer::Options tlsServer(const std::string& certificate, const std::filesystem::path& commandLog) {
  FtpTestServer::Options options;
  options.scriptPath = kSourceDir + "/tests/support/ftps-server";
  options.extraArguments = {"--cert", serverPath(TestAuthority::folder / (certificate + ".pem")),
                            "--key", serverPath(TestAuthority::folder / (certificate + ".key")),
                            "--command-log", serverPath(commandLog)};
#ifdef _WIN32
  options.extraArguments.insert(options.extraArguments.begin(), "--tls");  // to the launcher
#endif
  return options;
}

// A fresh name for a server's command log, where the server can write it.
std::filesystem::path newCommandLog() {
  std::random_device random;
  return TestAuthority::folder / ("commands-" + std::to_string(random()) + std::to_string(random()) + ".log");
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class TlsServer : public testing::Test {
 protected:
  explicit TlsServer(const std::string& certificate = "good")
      : local(testfiles::TemporaryFolder::makeTemporaryFolder("orv-ftps-local")),
        commandLog(newCommandLog()),
        server(tlsServer(certificate, commandLog)) {}
  ~TlsServer() override {
    std::filesystem::remove_all(local);
    std::filesystem::remove(commandLog);
  }

  void setUp(TNetFTP& ftp, const std::string& host = "127.0.0.1") {
    setUpClient(ftp, server.port());
    ftp.Host = host;
    ftp.UseTls = true;
  }
  // The commands the server received, after one more of a plain connection
  // of the test's own: the server handles connections in turn, so anything a
  // client had sent before is in the log once that one is answered.
  std::vector<std::string> commandsReceived() {
    TNetFTP probe;
    setUp(probe);
    probe.UseTls = false;
    probe.OpenSession(false);
    probe.SendCommand("NOOP", 200);
    probe.HangUp();
    return lines(readFile(commandLog));
  }
  std::string remote(const std::string& name) const { return server.home() + "/" + name; }
  std::string localFile(const std::string& name) const { return (local / name).string(); }

  std::filesystem::path local;
  std::filesystem::path commandLog;
  FtpTestServer server;
};

struct RoundTripCase {
  const char* name;
  const char* host;
  bool passive;
  int64_t size;
  const char* remoteName;
};

std::string pattern(int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + i / 4099) % 251);
  return bytes;
}

class TlsRoundTrip : public TlsServer, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(TlsRoundTrip, MovesEveryByteBothWaysAndReplacesOnUpload) {
  const RoundTripCase& c = GetParam();
  FaultyStackScope countingStack;
  const std::string original = pattern(c.size);
  writeFile(remote("original.bin"), original);
  TNetFTP ftp;
  setUp(ftp, c.host);
  ftp.Passive = c.passive;
  int64_t received = 0;
  ftp.OnWork = [&](TNetComponent*, TWorkMode mode, int64_t count) {
    if (mode == wkReceive) received = count;
  };
  ftp.OpenSession();
  ASSERT_NE(ftp.Tls, nullptr);

  ftp.DownloadFile("original.bin", localFile("copy.bin"), true);
  EXPECT_EQ(std::filesystem::file_size(localFile("copy.bin")), original.size());
  EXPECT_TRUE(readFile(localFile("copy.bin")) == original);
  EXPECT_EQ(received, c.size) << "progress counts the file's bytes, not the encrypted ones";

  // A longer file first, then the copy: the second upload replaces the first.
  writeFile(localFile("longer.bin"), original + "tail");
  ftp.UploadFile(localFile("longer.bin"), c.remoteName, false);
  ftp.UploadFile(localFile("copy.bin"), c.remoteName, false);
  // The name as UTF-8, as the client sent it (a Windows program's narrow
  // names are in its code page otherwise).
  const std::filesystem::path stored = std::filesystem::u8path(remote(c.remoteName));
  EXPECT_EQ(std::filesystem::file_size(stored), original.size());
  EXPECT_TRUE(readFile(stored) == original);
  EXPECT_EQ(ftp.LastReplyLine().substr(0, 3), "226");
  EXPECT_EQ(FaultyStack::fileSends.load(), 0) << "a file to encrypt is never sent by the system unread";
  ftp.HangUp();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TlsRoundTrip,
    testing::Values(RoundTripCase{"EmptyPassive", "127.0.0.1", true, 0, "empty.bin"},
                    RoundTripCase{"OneBytePassiveByName", "localhost", true, 1, "one.bin"},
                    RoundTripCase{"ManyRecordsPassive", "127.0.0.1", true, (3 << 20) + 5, "with space.bin"},
                    RoundTripCase{"ManyRecordsActive", "127.0.0.1", false, (1 << 20) + 3,
                                  "\xc3\xa5\xc3\xa4\xc3\xb6 \xc3\x96rebro.bin"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST_F(TlsServer, AMissingFileIsTheServersRefusalAndTheSessionGoesOn) {
  TNetFTP ftp;
  setUp(ftp);
  ftp.OpenSession();
  try {
    ftp.DownloadFile("missing.bin", localFile("missing.bin"), true);
    FAIL() << "a missing file must fail";
  } catch (const ENetProtocolReplyError& refusal) {
    EXPECT_EQ(refusal.ReplyNumber(), 550);
  }
  writeFile(remote("present.bin"), "here");
  ftp.DownloadFile("present.bin", localFile("present.bin"), true);
  EXPECT_EQ(readFile(localFile("present.bin")), "here");
}

struct RefusalCase {
  const char* name;
  const char* certificate;
  const char* host;
  bool systemTrustStore;  // the system's store instead of the test's authority
  const char* reason;
};

class CertificateRefusal : public testing::WithParamInterface<RefusalCase>, public TlsServer {
 protected:
  CertificateRefusal() : TlsServer(GetParam().certificate) {}
};

TEST_P(CertificateRefusal, FailsTheSessionBeforeTheNameOrPasswordIsSent) {
  const RefusalCase& c = GetParam();
#ifdef _WIN32
  if (c.systemTrustStore) GTEST_SKIP() << "the user's trust store holds the test's authority under Wine";
#else
  if (c.systemTrustStore) ::unsetenv("SSL_CERT_FILE");
#endif
  TNetFTP ftp;
  setUp(ftp, c.host);
  const std::string outcome = tlsFailureOf([&] { ftp.OpenSession(); });
#ifndef _WIN32
  ::setenv("SSL_CERT_FILE", TestAuthority::trustStore().c_str(), 1);
#endif
  EXPECT_EQ(outcome, c.reason);
  EXPECT_FALSE(ftp.Connected());
  EXPECT_EQ(commandsReceived(), (std::vector<std::string>{"AUTH", "NOOP"})) << "nothing after AUTH TLS";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CertificateRefusal,
    testing::Values(RefusalCase{"WrongNameByAddress", "wronghost", "127.0.0.1", false, "WrongHost"},
                    RefusalCase{"WrongNameByName", "wronghost", "localhost", false, "WrongHost"},
                    RefusalCase{"Expired", "expired", "127.0.0.1", false, "Expired"},
                    RefusalCase{"OtherAuthority", "untrusted", "127.0.0.1", false, "Untrusted"},
                    RefusalCase{"TestAuthorityNotInTheSystemStore", "good", "127.0.0.1", true, "Untrusted"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(TlsServer, WithoutTlsTheServerRefusesTheLogin) {
  // The server's own rule, seen from a client that does not ask for TLS:
  // it shows that the refusals above are the client's doing, not the server's.
  TNetFTP ftp;
  setUp(ftp);
  ftp.UseTls = false;
  EXPECT_THROW(ftp.OpenSession(), ENetProtocolReplyError);
}

// --- Scripted peers: a server without TLS, and one whose consent comes with
// unprotected bytes behind it.

struct NoTlsCase {
  const char* name;
  const char* answer;
};

class ServerWithoutTls : public testing::TestWithParam<NoTlsCase> {};

TEST_P(ServerWithoutTls, FailsAsNotOfferedAndSendsNothingMore) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.send("220 ready\r\n");
    p.reply("AUTH TLS", std::string(GetParam().answer) + "\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.UseTls = true;
  EXPECT_EQ(tlsFailureOf([&] { ftp.OpenSession(); }), "NotOffered");
  EXPECT_FALSE(ftp.Connected());
  peer.finish();
  EXPECT_TRUE(peer.errors().empty());
  EXPECT_EQ(peer.commands(), (std::vector<std::string>{"AUTH TLS", "<closed>"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ServerWithoutTls,
                         testing::Values(NoTlsCase{"Unknown", "500 Command not understood."},
                                         NoTlsCase{"NotImplemented", "502 Not implemented."},
                                         NoTlsCase{"NotForThatParameter", "504 Unknown AUTH type."},
                                         NoTlsCase{"Policy", "534 Not allowed."},
                                         NoTlsCase{"NotLoggedIn", "530 Please login with USER and PASS."}),
                         [](const testing::TestParamInfo<NoTlsCase>& info) { return std::string(info.param.name); });

TEST(TlsConsent, UnprotectedBytesBehindTheConsentFailTheSession) {
  // A forger on the path can append a reply of its own to the server's
  // consent; taken as the first encrypted reply, it would answer the login.
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.send("220 ready\r\n");
    p.reply("AUTH TLS", "234 Proceed.\r\n230 Logged in.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.UseTls = true;
  EXPECT_EQ(tlsFailureOf([&] { ftp.OpenSession(); }), "Failed");
  EXPECT_FALSE(ftp.Connected());
  peer.finish();
  EXPECT_EQ(peer.commands(), (std::vector<std::string>{"AUTH TLS", "<closed>"}));
}

TEST(TlsConsent, WithoutTlsNoAuthIsSent) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  EXPECT_EQ(ftp.Tls, nullptr);
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty());
  EXPECT_EQ(peer.commands().front().rfind("user ", 0), 0u);
}

}  // namespace

}  // namespace orvella
