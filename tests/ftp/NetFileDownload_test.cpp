// Downloads with few calls: each chunk of a stream takes what has arrived
// and waits only when nothing has, and the local file is written chunk after
// chunk without a seek before each. Faults and break-offs of downloads are
// tested beside the other transfers (NetUnfinishedTransfer_test,
// NetFTPSession_test); here, what the faster path must keep: the exact bytes.
#include <gtest/gtest.h>

#include <string>

#include "ftp/NetFTP.h"
#include "ftp/NetTCPClient.h"
#include "platform/Files.h"
#include "tests/ftp/FaultyStack.h"
#include "tests/ftp/ScriptedFtpPeer.h"
#include "tests/support/TestFiles.h"
// After TestFiles.h, which takes back the system's CreateFile and DeleteFile macros.
#include "tests/platform/FaultyFiles.h"

namespace orvella {

namespace {

std::string pattern(int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 13 + i / 977) % 253);
  return bytes;
}

// The real file layer, counting the seeks of the files it creates.
class SeekCountingDisk : public ForwardingFiles {
 public:
  int seeks = 0;

  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    auto file = FReal.CreateFile(path, error);
    return file ? std::make_unique<Counting>(std::move(file), seeks) : nullptr;
  }

 private:
  class Counting : public FileHandle {
   public:
    Counting(std::unique_ptr<FileHandle> inner, int& seeks) : FInner(std::move(inner)), FSeeks(seeks) {}
    size_t Read(void* b, size_t n) override { return FInner->Read(b, n); }
    size_t Write(const void* b, size_t n) override { return FInner->Write(b, n); }
    bool Seek(uint64_t o) override {
      ++FSeeks;
      return FInner->Seek(o);
    }
    uint64_t Position() override { return FInner->Position(); }
    uint64_t Size() override { return FInner->Size(); }
    bool SetSize(uint64_t s) override { return FInner->SetSize(s); }
    bool Flush() override { return FInner->Flush(); }
    int LastError() const override { return FInner->LastError(); }
    bool Close() override { return FInner->Close(); }

   private:
    std::unique_ptr<FileHandle> FInner;
    int& FSeeks;
  };
};

}  // namespace

// Bytes that are all there when the receive starts (more than one chunk of
// the control connection's size) need no wait, and few receives.
TEST(StreamReceive, BytesThatHaveArrivedAreTakenWithoutAWait) {
  const std::string bytes = pattern(48 * 1024 + 5);
  FaultyStackScope scope;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) { p.send(bytes); });
  TNetTCPClient client;
  client.Host = "127.0.0.1";
  client.Port = peer.port();
  client.OpenConnection();
  peer.finish();  // everything sent, and the connection closed
  FaultyStack::waits = 0;
  FaultyStack::receives = 0;
  TNetMemoryStream stream;
  client.ReceiveStream(stream, -1, true);
  EXPECT_TRUE(stream.Text() == bytes);
  EXPECT_EQ(FaultyStack::waits.load(), 0);
  EXPECT_LE(FaultyStack::receives.load(), 3) << "a receive per chunk, then the end";
  EXPECT_FALSE(client.IsConnected());
}

// A downloaded file is written chunk after chunk from where the last one
// ended: one seek at most, whatever its size, and exactly the bytes sent.
TEST(FileDownload, WritesEveryChunkWithoutSeekingAgain) {
  const std::string bytes = pattern((3 << 20) + 11);
  testfiles::TemporaryFolder folder("orv-ftp-download");
  const std::string path = (folder.path() / "Orvella2.exe").string();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("retr Orvella2.exe");
    p.send("150 Opening.\r\n");
    p.sendData(bytes);
    p.closeData();
    p.send("226 Done.\r\n");
    p.waitForClientClose();
  });
  SeekCountingDisk disk;
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.LocalFiles = &disk;
  ftp.OpenSession();
  ftp.DownloadFile("Orvella2.exe", path, true);
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_TRUE(testfiles::readFile(path) == bytes);
  EXPECT_LE(disk.seeks, 1);
}

}  // namespace orvella
