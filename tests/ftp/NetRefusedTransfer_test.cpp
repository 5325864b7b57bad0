// A transfer's command goes out before its passive data connection is opened.
// A server that refuses the command (no such file, no permission) may close
// its passive listener with the refusal, so the connect fails: the transfer
// then raises the server's refusal with its text, not the failed connect, and
// the session stays in step for the next command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/ftp/ScriptedFtpPeer.h"

namespace orvella {

namespace {

// When the peer's passive listener goes away.
enum class ListenerEnd {
  beforeTheConnect,  // already closed when the client connects: the connect is refused
  withTheRefusal,    // closed once the command is refused, as proftpd does
};

struct RefusalCase {
  const char* name;
  bool upload;
  ListenerEnd listenerEnd;
  std::string command;
  std::string refusal;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedTransfer : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedTransfer, RaisesTheServersRefusalAndKeepsTheSessionInStep) {
  const RefusalCase& c = GetParam();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.expect("PASV");
    const int dataPort = p.openData();
    if (c.listenerEnd == ListenerEnd::beforeTheConnect) p.closeDataListener();
    p.send(ScriptedFtpPeer::passiveReply(dataPort));
    p.expect(c.command);
    p.send(c.refusal + "\r\n");
    p.closeDataListener();
    p.reply("CWD /foretag/kvalda", "250 Directory changed.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  try {
    if (c.upload) {
      TNetMemoryStream archive(std::string(70000, 'z'));
      ftp.UploadStream(archive, "Orvella_20261213.zip");
    } else {
      TNetMemoryStream probe;
      ftp.DownloadStream("Orvella2.dsk", probe);
    }
    FAIL() << "a refused transfer was taken as done";
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 550);
    EXPECT_EQ(std::string(e.what()), c.refusal);
  } catch (const std::exception& e) {
    FAIL() << "the refusal was reported as: " << e.what();
  }
  EXPECT_FALSE(ftp.TransferMayHaveStarted()) << "a refused command leaves no file to clean up";
  EXPECT_EQ(ftp.DataChannel, nullptr);
  ASSERT_TRUE(ftp.Connected());
  EXPECT_NO_THROW(ftp.ChangeDirectory("/foretag/kvalda")) << "the next command reads its own reply";
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(std::count(peer.commands().begin(), peer.commands().end(), "ABOR"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTransfer,
    testing::Values(
        RefusalCase{"DownloadListenerGoneBeforeTheConnect", false, ListenerEnd::beforeTheConnect,
                    "retr Orvella2.dsk", "550 Orvella2.dsk: No such file or directory"},
        RefusalCase{"DownloadListenerClosedWithTheRefusal", false, ListenerEnd::withTheRefusal,
                    "retr Orvella2.dsk", "550 Orvella2.dsk: No such file or directory"},
        RefusalCase{"UploadListenerGoneBeforeTheConnect", true, ListenerEnd::beforeTheConnect,
                    "STOR Orvella_20261213.zip", "550 Orvella_20261213.zip: Permission denied"},
        RefusalCase{"UploadListenerClosedWithTheRefusal", true, ListenerEnd::withTheRefusal,
                    "STOR Orvella_20261213.zip", "550 Orvella_20261213.zip: Permission denied"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A server that accepted the command but whose data connection cannot be
// opened: the connect's error stands, and the server is told the transfer is
// off.
TEST(AcceptedTransferWithoutADataConnection, RaisesTheConnectErrorAndAborts) {
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.reply("PASV", ScriptedFtpPeer::passiveReply(ScriptedFtpPeer::unusedPort()));
    p.expect("retr Orvella2.exe");
    p.send("150 Opening BINARY mode data connection for Orvella2.exe\r\n");
    p.expect("ABOR");
    p.send("425 Unable to build data connection.\r\n226 Abort successful.\r\n");
    p.reply("CWD /foretag/kvalda", "250 Directory changed.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  TNetMemoryStream stream;
  try {
    ftp.DownloadStream("Orvella2.exe", stream);
    FAIL();
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(e.SocketCode(), 10061);
  }
  EXPECT_TRUE(ftp.TransferMayHaveStarted());
  ASSERT_TRUE(ftp.Connected());
  EXPECT_NO_THROW(ftp.ChangeDirectory("/foretag/kvalda"));
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

}  // namespace

}  // namespace orvella
