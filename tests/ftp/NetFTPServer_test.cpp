// The FTP client against a real server (scripts/ftp-server) on a loopback port:
// real files of every size both ways, append, unique names, refusals, a server
// that breaks a transfer off, active mode and two clients at once.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#undef CreateFile
#undef DeleteFile
#undef FreeModule
#else
#include <sys/resource.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/support/FtpTestServer.h"
#include "tests/ftp/PausingStream.h"
#include "tests/support/TestFiles.h"

namespace orvella {

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// A file of a known pattern, written in chunks so that large ones cost no memory.
void writePattern(const std::string& name, int64_t size) {
  // Only the first n bytes of the reused 1 MiB chunk are written, so the last chunk can be short
  // and memory stays at one chunk whatever the size.
  std::ofstream out(name, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  for (int64_t done = 0; done < size;) {
    const int64_t n = std::min<int64_t>(size - done, static_cast<int64_t>(chunk.size()));
    // The byte at file offset k is (k*7 + k/4099) % 251, e.g. 0 at offset 0 and 7 at offset 1. It
    // depends on the absolute offset, not the position in the chunk, so chunk boundaries leave no
    // seam.
    for (int64_t i = 0; i < n; ++i) chunk[static_cast<size_t>(i)] = static_cast<char>(((done + i) * 7 + (done + i) / 4099) % 251);
    out.write(chunk.data(), n);
    done += n;
  }
}

// Compares two files in 1 MiB blocks and is false when either cannot be opened.
bool sameFiles(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> p(1 << 20), q(1 << 20);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    // Unequal read counts mean the files differ in length. Both reading zero means both ended
    // together with every block equal.
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return true;
    if (!std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
}

// Peak memory of the whole process in MiB. On Windows it is the peak working set in bytes; on
// Linux ru_maxrss is in kilobytes, hence the single division by 1024.
long peakMemoryMiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<long>(counters.PeakWorkingSetSize / (1024 * 1024));
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
#endif
}

class RealServer : public testing::Test {
 protected:
  // Options are taken so that a derived fixture, BrokenTransfers, can start the server with extra
  // arguments. The local folder is created fresh for each test and removed with everything in it
  // afterwards.
  explicit RealServer(FtpTestServer::Options options = {}) : server(options) {
    local = testfiles::TemporaryFolder::makeTemporaryFolder("orv-ftp-local").string();
  }
  ~RealServer() override { std::filesystem::remove_all(local); }

  // A logged-in client as the program makes one.
  void openSession(TNetFTP& ftp) {
    ftp.Host = "127.0.0.1";
    ftp.Port = server.port();
    ftp.User = server.user();
    ftp.Password = server.password();
    // Passive mode is set before login. A test that wants active mode, such as
    // ActiveModeTransfersToo, turns it off afterwards.
    ftp.Passive = true;
    ftp.OpenSession();
  }

  // Paths straight into the server's home folder on disk, so tests can lay out and check remote
  // files without going through FTP.
  std::string remote(const std::string& name) const { return server.home() + "/" + name; }
  std::string localFile(const std::string& name) const { return local + "/" + name; }

  FtpTestServer server;
  std::string local;
};

}  // namespace

class RoundTrip : public RealServer, public testing::WithParamInterface<int64_t> {};

TEST_P(RoundTrip, DownloadsAndUploadsEveryByteWithLittleMemory) {
  const int64_t size = GetParam();
  writePattern(remote("original.bin"), size);
  TNetFTP ftp;
  // 327680 bytes for both socket buffers, far above the 32768 step bound checked below, so that
  // bound comes from the client's chunking and not from the buffer.
  ftp.SetRecvBufferSize(327680);  // as the window's client
  ftp.SendBufferSize = 327680;
  int workEnds = 0;
  int64_t largestStep = 0, lastCount = 0;
  // OnWork reports a running total, so the step is the difference from the previous call.
  ftp.OnWork = [&](TNetComponent*, TWorkMode, int64_t count) {
    largestStep = std::max(largestStep, count - lastCount);
    lastCount = count;
  };
  // Resetting at each work begin keeps the upload's first step from being measured against the
  // download's final total.
  ftp.OnWorkBegin = [&](TNetComponent*, TWorkMode, int64_t) { lastCount = 0; };
  ftp.OnWorkEnd = [&](TNetComponent*, TWorkMode) { ++workEnds; };
  openSession(ftp);
  ftp.TransferType(ftBinary);

  ftp.DownloadFile("original.bin", localFile("copy.bin"), true);
  EXPECT_EQ(std::filesystem::file_size(localFile("copy.bin")), static_cast<uintmax_t>(size));
  EXPECT_TRUE(sameFiles(remote("original.bin"), localFile("copy.bin")));
  EXPECT_EQ(ftp.LastReplyLine().substr(0, 3), "226");

  ftp.UploadFile(localFile("copy.bin"), "uploaded.bin", false);
  EXPECT_TRUE(sameFiles(remote("original.bin"), remote("uploaded.bin")));
  EXPECT_EQ(ftp.LastReplyLine().substr(0, 3), "226");
  // Two transfers, so exactly two work ends, one per transfer.
  EXPECT_EQ(workEnds, 2);
  EXPECT_LE(largestStep, 32768) << "data connections move one 32 KiB chunk at a time";
  // With the 300 MiB case, staying under 64 MiB shows the file is streamed and never held whole.
  EXPECT_LT(peakMemoryMiB(), 64) << "memory must not grow with the file";
  ftp.HangUp();
}

// Sizes are zero, one byte, exactly one 32 KiB step, and 300 MiB (300 << 20 = 314572800 bytes).
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip, testing::Values(0, 1, 32768, 300LL << 20),
                         [](const testing::TestParamInfo<int64_t>& info) {
                           return std::to_string(info.param) + "Bytes";
                         });

TEST_F(RealServer, AppendExtendsAnExistingFileAndCreatesAMissingOne) {
  writeFile(remote("backup.zip"), "first-");
  writeFile(localFile("part.zip"), "second");
  TNetFTP ftp;
  openSession(ftp);
  // The third argument true appends, so backup.zip becomes "first-second". new.zip is created by
  // the first append and extended by the second.
  ftp.UploadFile(localFile("part.zip"), "backup.zip", true);
  ftp.UploadFile(localFile("part.zip"), "new.zip", true);
  ftp.UploadFile(localFile("part.zip"), "new.zip", true);
  ftp.HangUp();
  EXPECT_EQ(readFile(remote("backup.zip")), "first-second");
  EXPECT_EQ(readFile(remote("new.zip")), "secondsecond");
}

TEST_F(RealServer, AnEmptyRemoteNameStoresUnderANameTheServerChooses) {
  writeFile(localFile("unique.bin"), "unique content");
  TNetFTP ftp;
  openSession(ftp);
  // With an empty remote name the server picks the name, so the check below scans the home folder
  // and expects exactly one entry.
  ftp.UploadFile(localFile("unique.bin"), "", false);
  ftp.HangUp();
  std::vector<std::string> stored;
  for (const auto& entry : std::filesystem::directory_iterator(server.home())) stored.push_back(entry.path().string());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(readFile(stored[0]), "unique content");
}

TEST_F(RealServer, RefusalsLeaveTheSessionUsable) {
  std::filesystem::create_directory(remote("upgrade"));
  writeFile(remote("upgrade/Orvella2.exe"), "new program");
  TNetFTP ftp;
  openSession(ftp);
  // Each refusal surfaces as ENetProtocolReplyError carrying the server's code, and the session
  // keeps working for the next command.
  try {
    ftp.ChangeDirectory("no-such-dir");
    FAIL();
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 550);
  }
  ftp.ChangeDirectory("upgrade");
  try {
    ftp.DownloadFile("Orvella2.dsk", localFile("Orvella2.dsk"), true);
    FAIL();
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 550);
    EXPECT_EQ(std::string(e.what()).substr(0, 4), "550 ");
  }
  EXPECT_TRUE(std::filesystem::exists(localFile("Orvella2.dsk"))) << "created before the transfer, never deleted";
  ftp.DownloadFile("Orvella2.exe", localFile("Orvella2.exe"), true);
  EXPECT_EQ(readFile(localFile("Orvella2.exe")), "new program");
  ftp.HangUp();
  EXPECT_FALSE(ftp.Connected());
}

TEST_F(RealServer, AWrongPasswordFailsTheSessionWithTheServersLine) {
  TNetFTP ftp;
  ftp.Host = "localhost";
  ftp.Port = server.port();
  ftp.Username = server.user();
  ftp.Password = "wrong";
  ftp.Passive = true;
  try {
    ftp.OpenSession();
    FAIL();
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 530);
  }
  EXPECT_FALSE(ftp.IsConnected());
}

TEST_F(RealServer, ActiveModeTransfersToo) {
  writeFile(remote("active.txt"), "over an active connection");
  TNetFTP ftp;
  openSession(ftp);
  // Switching to active mode after login affects only the transfers that follow.
  ftp.Passive = false;
  TNetMemoryStream stream;
  ftp.DownloadStream("active.txt", stream);
  EXPECT_EQ(stream.Text(), "over an active connection");
  TNetMemoryStream upload("uploaded actively");
  ftp.UploadStream(upload, "active-up.txt", false);
  EXPECT_EQ(readFile(remote("active-up.txt")), "uploaded actively");
  ftp.HangUp();
}

TEST_F(RealServer, TwoClientsOnTwoThreadsShareTheSocketLayer) {
  writePattern(remote("down.bin"), 8 << 20);
  writePattern(localFile("up.bin"), 8 << 20);
  std::string failure;
  // Each side opens and hangs up three fresh sessions, so connects and teardowns on both threads
  // overlap. An exception's text is kept so the main thread can report it after join.
  auto run = [&](bool download) {
    try {
      for (int round = 0; round < 3; ++round) {
        TNetFTP ftp;
        openSession(ftp);
        if (download) ftp.DownloadFile("down.bin", localFile("down.bin"), true);
        else ftp.UploadFile(localFile("up.bin"), "up.bin", false);
        ftp.HangUp();
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
  };
  // The worker uploads while this thread downloads, 8 MiB each way (8 << 20 bytes).
  std::thread worker(run, false);
  run(true);
  worker.join();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(sameFiles(remote("down.bin"), localFile("down.bin")));
  EXPECT_TRUE(sameFiles(localFile("up.bin"), remote("up.bin")));
  // Once every client is gone, StackUsers must be back at zero.
  EXPECT_EQ(StackUsers(), 0);
}

TEST_F(RealServer, FileSizeIsTheFilesByteCountOrMinusOne) {
  writePattern(remote("Orvella2.exe"), 70001);
  writeFile(remote("empty.bin"), "");
  TNetFTP ftp;
  openSession(ftp);
  EXPECT_EQ(ftp.FileSize("Orvella2.exe"), 70001);
  EXPECT_EQ(ftp.FileSize("empty.bin"), 0);
  EXPECT_EQ(ftp.FileSize("missing.exe"), -1);
  // A missing file and a folder both give -1 rather than an exception, unlike Delete below.
  EXPECT_EQ(ftp.FileSize("/"), -1) << "a folder has no byte count";
  ftp.Delete("empty.bin");
  EXPECT_FALSE(std::filesystem::exists(remote("empty.bin")));
  // The file is already gone, so the server refuses the second DELE.
  EXPECT_THROW(ftp.Delete("empty.bin"), ENetProtocolReplyError);
  ftp.HangUp();
}

// An upload broken off in the middle from another thread: the server is told
// (reset, ABOR) while its control connection goes on, so the partial file can
// be removed and nothing stays under the name.
TEST_F(RealServer, AnUploadBrokenOffMidTransferLeavesTheSessionToRemoveThePartialFile) {
  TNetFTP ftp;
  openSession(ftp);
  PausingStream stream(int64_t{256} << 20, 'b');
  std::future<void> reached = stream.reached();
  std::thread closer([&] {
    reached.wait();
    // The break-off comes only after the stream has reached its pause, so the upload is really
    // under way. The stream is resumed afterwards so the uploading thread can go on and see the
    // break.
    ftp.BreakOffTransfer();
    stream.resume();
  });
  EXPECT_THROW(ftp.UploadStream(stream, "Orvella_20261213.zip"), ENetConnectionBrokenOff);
  closer.join();
  ASSERT_TRUE(ftp.Connected()) << "the control connection stays for the cleanup";
  // TransferMayHaveStarted is what tells the caller that a partial file may exist and should be
  // deleted.
  EXPECT_TRUE(ftp.TransferMayHaveStarted());
  ftp.Delete("Orvella_20261213.zip");
  EXPECT_FALSE(std::filesystem::exists(remote("Orvella_20261213.zip")));
  // The session is in step again: a new transfer works.
  TNetMemoryStream next("next");
  ftp.UploadStream(next, "next.zip");
  EXPECT_EQ(readFile(remote("next.zip")), "next");
  ftp.HangUp();
}

class BrokenTransfers : public RealServer {
 protected:
  BrokenTransfers() : RealServer(breakingOptions()) {}
  static FtpTestServer::Options breakingOptions() {
    FtpTestServer::Options options;
    // 1048576 is 1 << 20, the same bound the download test checks the kept file against.
    options.extraArguments = {"--break-transfers-after", "1048576"};
    return options;
  }
};

TEST_F(BrokenTransfers, ADownloadTheServerBreaksOffFailsInsteadOfHangingOrSucceeding) {
  writePattern(remote("big.bin"), 8 << 20);
  TNetFTP ftp;
  bool ended = false;
  ftp.OnWorkEnd = [&](TNetComponent*, TWorkMode) { ended = true; };
  openSession(ftp);
  try {
    ftp.DownloadFile("big.bin", localFile("big.bin"), true);
    FAIL() << "a broken-off download was taken as complete";
  } catch (const ENetProtocolReplyError& e) {
    // The server's 426 reply is what tells a broken-off download apart from a complete one.
    EXPECT_EQ(e.ReplyNumber(), 426);
  }
  // OnWorkEnd fires even when the transfer fails, so progress displays are always closed.
  EXPECT_TRUE(ended);
  EXPECT_LE(std::filesystem::file_size(localFile("big.bin")), 1u << 20) << "the file keeps what arrived";
  ftp.ChangeDirectory("/");  // the session goes on
  ftp.HangUp();
}

TEST_F(BrokenTransfers, AnUploadTheServerBreaksOffRaisesAfterItsWorkEnd) {
  // At 32 MiB the upload is far larger than the 1 MiB the server accepts, so the break comes while
  // sending.
  writePattern(localFile("big.bin"), 32 << 20);
  TNetFTP ftp;
  bool ended = false;
  ftp.OnWorkEnd = [&](TNetComponent*, TWorkMode) { ended = true; };
  openSession(ftp);
  try {
    ftp.UploadFile(localFile("big.bin"), "big.bin", false);
    FAIL() << "a broken-off upload was taken as complete";
  } catch (const ENetSocketError& e) {
    // Here the failure shows as a socket error on the data connection, not as a server reply;
    // either of the two codes is accepted.
    EXPECT_TRUE(e.SocketCode() == 10054 || e.SocketCode() == 10058) << e.what();
  }
  EXPECT_TRUE(ended);
  // After the failure no data channel is left behind, and the control session can still hang up.
  EXPECT_EQ(ftp.DataChannel, nullptr);
  ftp.HangUp();
}

}  // namespace orvella
