// Uploads of a local file, which the system sends straight from the file
// (sendfile, TransmitFile; not under Wine, whose TransmitFile holds the
// file's bytes in memory) chunk by chunk: the exact bytes arrive, work events
// come per chunk, a break-off, the read timeout and the socket's failures end
// the transfer as on the copying path, a file cut under the upload fails it,
// and a stream that is no plain file, or a connection with a hook, is copied
// as before. Faults are injected below the connection (FaultyStack).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "ftp/NetStackWinsock.h"
#include "ftp/NetTCPClient.h"
#include "platform/Exceptions.h"
#include "tests/ftp/FaultyStack.h"
#include "tests/ftp/ScriptedFtpPeer.h"
#include "tests/support/TestFiles.h"

namespace orvella {

namespace {

constexpr int64_t kChunk = 32768;

// Whether the system sends files itself here (a socket library without such
// a call, or one that keeps the file in memory, makes the layer copy them).
bool systemSendsFiles() {
  TNetStackWinsock stack;
  return stack.SockSendFile(kInvalidSocket, -1, 0, 1, 0) == -1 &&
         stack.LastErrorCode() != kErrorOperationNotSupported;
}

std::string pattern(int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + i / 4099) % 251);
  return bytes;
}

struct LocalFolder {
  testfiles::TemporaryFolder folder{"orv-ftp-upload"};
  std::string file(const std::string& name) const { return (folder.path() / name).string(); }
};

// A file of `size` bytes of the pattern.
std::string writePattern(const LocalFolder& local, int64_t size) {
  const std::string path = local.file("Orvella_20261213.zip");
  testfiles::writeFile(path, pattern(size));
  return path;
}

// A file of `size` zero bytes that takes no time to make (sparse where the
// file system allows).
std::string writeZeros(const LocalFolder& local, int64_t size) {
  const std::string path = local.file("Orvella_20261213.zip");
  testfiles::writeFile(path, "");
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
  return path;
}

// The work events of a transfer: the announced total, each running total,
// and whether the span ended.
struct WorkSeen {
  int64_t announced = -1;
  std::vector<int64_t> totals;
  bool ended = false;
  void bind(TNetComponent& component) {
    component.OnWorkBegin = [this](TNetComponent*, TWorkMode, int64_t max) { announced = max; };
    component.OnWork = [this](TNetComponent*, TWorkMode, int64_t count) { totals.push_back(count); };
    component.OnWorkEnd = [this](TNetComponent*, TWorkMode) { ended = true; };
  }
};

}  // namespace

struct ExactCase {
  const char* name;
  int64_t size;
  int limit;        // at most this many bytes per file send (0: as the system sends)
  int failNumber;   // the file send that fails (0: none)
  int failCode;
  bool direct;      // the system sends the whole file itself
};

class ExactUpload : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactUpload, SendsExactlyTheFilesBytesWithAWorkEventPerChunk) {
  const ExactCase& c = GetParam();
  if (c.direct && !systemSendsFiles()) GTEST_SKIP() << "the system does not send files itself here";
  FaultyStackScope scope;
  FaultyStack::fileSendLimit = c.limit;
  FaultyStack::failFileSendNumber = c.failNumber;
  FaultyStack::failFileSendCode = c.failCode;
  LocalFolder local;
  const std::string path = writePattern(local, c.size);
  std::string received;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR Orvella_20261213.zip");
    p.send("150 Ok to send data.\r\n");
    received = p.receiveDataUntilClosed();
    p.send("226 Transfer complete.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  WorkSeen work;
  work.bind(ftp);
  setUpClient(ftp, peer);
  ftp.OpenSession();
  ftp.UploadFile(path, "Orvella_20261213.zip");
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(received.size(), static_cast<size_t>(c.size));
  EXPECT_TRUE(received == pattern(c.size));

  if (c.direct) EXPECT_EQ(FaultyStack::fileSendBytes.load(), c.size);
  else EXPECT_LT(FaultyStack::fileSendBytes.load(), c.size) << "part of the file was copied";
  if (c.size > 0 && c.limit == 0 && c.failNumber == 0)
    EXPECT_GE(FaultyStack::fileSends.load(), (c.size + kChunk - 1) / kChunk) << "one send per chunk at least";
  if (c.size == 0) EXPECT_EQ(FaultyStack::fileSends.load(), 0);

  EXPECT_EQ(work.announced, c.size);
  EXPECT_TRUE(work.ended);
  ASSERT_GE(static_cast<int64_t>(work.totals.size()), (c.size + kChunk - 1) / kChunk);
  int64_t before = 0;
  for (int64_t total : work.totals) {
    EXPECT_GT(total, before);
    EXPECT_LE(total - before, kChunk) << "no event covers more than a chunk";
    before = total;
  }
  EXPECT_EQ(before, c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExactUpload,
    testing::Values(ExactCase{"Empty", 0, 0, 0, 0, true},
                    ExactCase{"ExactlyThreeChunks", 3 * kChunk, 0, 0, 0, true},
                    ExactCase{"Large", (5 << 20) + 7, 0, 0, 0, true},
                    ExactCase{"ShortSends", 100003, 1000, 0, 0, true},
                    ExactCase{"WouldBlockOnce", 100003, 0, 2, kErrorWouldBlock, true},
                    ExactCase{"SystemCannotAtOnce", 100003, 0, 1, kErrorOperationNotSupported, false},
                    ExactCase{"SystemCannotMidway", 100003, 5000, 3, kErrorOperationNotSupported, false}),
    [](const testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

enum class Cause { peerResets, fileCut, peerStopsReading, brokenOff };

struct FailureCase {
  const char* name;
  Cause cause;
};

class FailedFileUpload : public testing::TestWithParam<FailureCase> {};

// However the upload of a file fails, it raises, its data connection ends
// with a reset (never the orderly close that means "end of file"), and the
// server is told (ABOR).
TEST_P(FailedFileUpload, RaisesResetsTheDataConnectionAndAborts) {
  const Cause cause = GetParam().cause;
  if (!systemSendsFiles()) GTEST_SKIP() << "the system does not send files itself here";
  FaultyStackScope scope;
  LocalFolder local;
  // Far more than the socket buffers on the way hold.
  const int64_t size = int64_t{64} << 20;
  const std::string path = writeZeros(local, size);
  if (cause == Cause::peerResets) {
    FaultyStack::failFileSendNumber = 3;
    FaultyStack::failFileSendCode = 10054;
  }
  if (cause == Cause::fileCut)
    FaultyStack::beforeFileSend = [&](int number) {
      if (number == 3) std::filesystem::resize_file(path, 40000);
    };
  TNetFTP ftp;
  std::string ending;
  std::atomic<int> sendsAtBreakOff{-1};
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR Orvella_20261213.zip");
    p.send("150 Ok to send data.\r\n");
    if (cause == Cause::peerStopsReading) {
      p.expect("ABOR");
      ending = p.dataEnding();
    } else {
      ending = p.dataEnding([&] {
        if (cause != Cause::brokenOff) return;
        ftp.BreakOffTransfer();
        sendsAtBreakOff = FaultyStack::fileSends.load();
      });
      p.expect("ABOR");
    }
    p.send("426 Transfer aborted.\r\n226 Abort successful.\r\n");
    p.waitForClientClose();
  });
  setUpClient(ftp, peer);
  ftp.OpenSession();
  if (cause == Cause::peerStopsReading) ftp.ReadTimeout = 300;
  try {
    ftp.UploadFile(path, "Orvella_20261213.zip");
    ADD_FAILURE() << "the upload was taken as complete";
  } catch (const ENetReadTimeout&) {
    EXPECT_EQ(cause, Cause::peerStopsReading);
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(cause, Cause::peerResets);
    EXPECT_EQ(e.SocketCode(), 10054);
  } catch (const ENetNoDataToRead&) {
    EXPECT_EQ(cause, Cause::fileCut);
  } catch (const ENetConnectionBrokenOff&) {
    EXPECT_EQ(cause, Cause::brokenOff);
  }
  EXPECT_TRUE(ftp.Connected()) << "the control connection stays";
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(ending, "reset") << "the server must not take the bytes for the whole file";
  EXPECT_GT(FaultyStack::fileSends.load(), 0) << "the file went the system's way";
  EXPECT_LT(FaultyStack::fileSendBytes.load(), size);
  if (cause == Cause::brokenOff) {
    ASSERT_GE(sendsAtBreakOff.load(), 0);
    EXPECT_LE(FaultyStack::fileSends.load() - sendsAtBreakOff.load(), 1) << "the upload stops within its chunk";
  }
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedFileUpload,
                         testing::Values(FailureCase{"ThePeerResets", Cause::peerResets},
                                         FailureCase{"TheFileIsCutUnderTheUpload", Cause::fileCut},
                                         FailureCase{"ThePeerStopsReading", Cause::peerStopsReading},
                                         FailureCase{"BrokenOffFromAnotherThread", Cause::brokenOff}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A peer that is gone makes the system's send of a file fail; it must not end
// the process with a signal (a send into a closed connection raises SIGPIPE
// unless told not to).
TEST(FileUploadToAPeerThatIsGone, FailsWithoutKillingTheProcess) {
  if (!systemSendsFiles()) GTEST_SKIP() << "the system does not send files itself here";
  FaultyStackScope scope;
  LocalFolder local;
  const std::string path = writeZeros(local, int64_t{64} << 20);
  ScriptedFtpPeer peer([](ScriptedFtpPeer&) {});  // accepts and closes at once
  TNetTCPClient client;
  client.Host = "127.0.0.1";
  client.Port = peer.port();
  client.OpenConnection();
  peer.finish();
  EXPECT_THROW(client.SendFile(path), ENetException);
  EXPECT_GT(FaultyStack::fileSends.load(), 0);
  client.HangUp();
}

enum class Source { file, fileCopied, memory, fileWithHook };

struct PathCase {
  const char* name;
  Source source;
  bool direct;
};

class UploadPath : public testing::TestWithParam<PathCase> {};

namespace {

class CountingIntercept : public TNetConnectionIntercept {
 public:
  int64_t sent = 0;
  void Send(const char*, int64_t count) override { sent += count; }
};

}  // namespace

// Only a plain file on a connection without a hook goes the system's way;
// every source sends the same bytes.
TEST_P(UploadPath, OnlyAPlainFileWithoutAHookIsSentByTheSystem) {
  const PathCase& c = GetParam();
  if (c.direct && !systemSendsFiles()) GTEST_SKIP() << "the system does not send files itself here";
  FaultyStackScope scope;
  LocalFolder local;
  const int64_t size = 200001;
  const std::string path = writePattern(local, size);
  std::string received;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send(ScriptedFtpPeer::passiveReply(p.openData()));
    p.acceptData();
    received = p.receiveDataUntilClosed();
  });
  TNetTCPClient control;
  control.Host = "127.0.0.1";
  control.Port = peer.port();
  control.OpenConnection();
  control.ReadReply({227});
  const std::string& line = control.LastReplyLine();
  int p1 = 0, p2 = 0;
  std::sscanf(line.substr(line.find('(') + 1).c_str(), "127,0,0,1,%d,%d", &p1, &p2);

  TNetTCPClient data;
  CountingIntercept hook;
  data.Host = "127.0.0.1";
  data.Port = p1 * 256 + p2;
  data.OpenConnection();
  if (c.source == Source::fileWithHook) {
    data.Intercept = &hook;
    data.SetInterceptEnabled(true);
  }
  if (c.source == Source::memory) {
    TNetMemoryStream stream(pattern(size));
    data.SendStream(stream);
  } else {
    EXPECT_EQ(data.SendFile(path, c.source != Source::fileCopied), size);
  }
  data.HangUp();
  control.HangUp();
  peer.finish();
  EXPECT_TRUE(received == pattern(size));
  EXPECT_EQ(FaultyStack::fileSends.load() > 0, c.direct);
  if (c.source == Source::fileWithHook) EXPECT_EQ(hook.sent, size) << "the hook sees every byte";
}

INSTANTIATE_TEST_SUITE_P(Sources, UploadPath,
                         testing::Values(PathCase{"PlainFile", Source::file, true},
                                         PathCase{"FileWithoutTheFastPath", Source::fileCopied, false},
                                         PathCase{"MemoryStream", Source::memory, false},
                                         PathCase{"FileWithAHook", Source::fileWithHook, false}),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace orvella
