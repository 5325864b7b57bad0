// A transfer that does not finish on the client's side (its local file fails,
// the peer stops taking bytes, another thread breaks it off) ends its data
// connection with a reset, never with the orderly close that in stream mode
// means "end of file", and then tells the server on the control connection
// (ABOR), which stays usable: a DELE of the partial file then gets its own
// answer. The scripted peer records how its data connection ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "platform/Exceptions.h"
#include "tests/ftp/ScriptedFtpPeer.h"

namespace orvella {

namespace {

// A local file that fails to read after its first chunks, as a file on a
// lost network share does.
class FailingLocalFile : public TNetStream {
 public:
  explicit FailingLocalFile(int64_t size, int64_t failAt) : FSize(size), FFailAt(failAt) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (FPosition >= FFailAt) throw EReadError("Read error");
    std::memset(buffer, 'a', static_cast<size_t>(count));
    FPosition += count;
    return count;
  }
  void Write(const void*, int64_t) override {}
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override { FPosition = position; }
  int64_t Size() const override { return FSize; }
  void SetSize(int64_t size) override { FSize = size; }

 private:
  int64_t FSize;
  int64_t FFailAt;
  int64_t FPosition = 0;
};

enum class Failure { localFile, peerStopsReading, brokenOff };

struct UnfinishedCase {
  const char* name;
  Failure failure;
};

void PrintTo(const UnfinishedCase& c, std::ostream* os) { *os << c.name; }

class UnfinishedUpload : public testing::TestWithParam<UnfinishedCase> {};

TEST_P(UnfinishedUpload, ResetsTheDataConnectionAndAbortsWhileTheControlConnectionStays) {
  const Failure failure = GetParam().failure;
  TNetFTP ftp;
  std::string ending;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR Orvella_20261213.zip");
    p.send("150 Ok to send data.\r\n");
    if (failure == Failure::peerStopsReading) {
      // Nothing is read until the client has given up and said so.
      p.expect("ABOR");
      ending = p.dataEnding();
    } else {
      ending = p.dataEnding([&] {
        if (failure == Failure::brokenOff) ftp.BreakOffTransfer();
      });
      p.expect("ABOR");
    }
    p.send("426 Transfer aborted.\r\n226 Abort successful.\r\n");
    p.reply("DELE Orvella_20261213.zip", "250 Deleted.\r\n");
    p.waitForClientClose();
  });
  setUpClient(ftp, peer);
  ftp.OpenSession();
  if (failure == Failure::peerStopsReading) ftp.ReadTimeout = 300;
  // Far more than the socket buffers on the way hold.
  FailingLocalFile file(64 << 20, failure == Failure::localFile ? 1 << 20 : int64_t{64} << 20);
  try {
    ftp.UploadStream(file, "Orvella_20261213.zip");
    FAIL() << "the upload was taken as complete";
  } catch (const EReadError&) {
    EXPECT_EQ(failure, Failure::localFile);
  } catch (const ENetReadTimeout&) {
    EXPECT_EQ(failure, Failure::peerStopsReading);
  } catch (const ENetConnectionBrokenOff&) {
    EXPECT_EQ(failure, Failure::brokenOff);
  }
  EXPECT_EQ(ftp.DataChannel, nullptr);
  EXPECT_TRUE(ftp.TransferMayHaveStarted());
  ASSERT_TRUE(ftp.Connected()) << "the control connection stays for the cleanup";
  EXPECT_NO_THROW(ftp.Delete("Orvella_20261213.zip")) << "DELE reads its own answer, not the ABOR's";
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(ending, "reset") << "the server must not take the bytes for the whole file";
}

INSTANTIATE_TEST_SUITE_P(Causes, UnfinishedUpload,
                         testing::Values(UnfinishedCase{"TheLocalFileFails", Failure::localFile},
                                         UnfinishedCase{"ThePeerStopsReading", Failure::peerStopsReading},
                                         UnfinishedCase{"BrokenOffFromAnotherThread", Failure::brokenOff}),
                         [](const testing::TestParamInfo<UnfinishedCase>& info) { return std::string(info.param.name); });

// A finished upload still ends with an orderly close: that is its
// end-of-data signal.
TEST(FinishedUpload, ClosesTheDataConnectionInOrder) {
  std::string ending;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR a.zip");
    p.send("150 Ok to send data.\r\n");
    ending = p.dataEnding();
    p.send("226 Transfer complete.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  TNetMemoryStream stream(std::string(100000, 'z'));
  ftp.UploadStream(stream, "a.zip");
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(ending, "end of data");
  EXPECT_EQ(peer.commands().back(), "<closed>");
  EXPECT_EQ(std::count(peer.commands().begin(), peer.commands().end(), "ABOR"), 0);
}

// A server that refused the transfer's command holds no file of it: nothing
// is aborted, and the caller learns that no cleanup is needed.
TEST(RefusedUpload, NeedsNoAbortNorCleanup) {
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR a.zip");
    p.send("553 Not allowed.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  TNetMemoryStream stream(std::string("zip"));
  EXPECT_THROW(ftp.UploadStream(stream, "a.zip"), ENetProtocolReplyError);
  EXPECT_FALSE(ftp.TransferMayHaveStarted());
  EXPECT_TRUE(ftp.Connected());
  ftp.HangUp();
  peer.finish();
  EXPECT_EQ(std::count(peer.commands().begin(), peer.commands().end(), "ABOR"), 0);
}

// A control connection that does not answer the ABOR is given up within the
// bound instead of being trusted with the next command.
TEST(UnfinishedUploadOnASilentServer, ClosesTheControlConnection) {
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR a.zip");
    p.send("150 Ok to send data.\r\n");
    p.dataEnding();
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  FailingLocalFile file(1 << 20, 1 << 16);
  EXPECT_THROW(ftp.UploadStream(file, "a.zip"), EReadError);
  EXPECT_FALSE(ftp.Connected());
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  const std::vector<std::string>& sent = peer.commands();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "ABOR");
  EXPECT_EQ(sent.back(), "<closed>");
}

}  // namespace

}  // namespace orvella
