// The FTP control session and transfers against a scripted peer: what a real
// server will not do on request.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#undef FreeModule
#undef CreateFile
#undef DeleteFile
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/ftp/FaultyStack.h"
#include "tests/support/TestFiles.h"
#include "tests/ftp/ScriptedFtpPeer.h"

namespace orvella {

#ifdef _WIN32
// On Windows the test reads the socket handle's flags and maps "no HANDLE_FLAG_INHERIT" to 1, so
// both platforms compare the outcome with this one constant.
constexpr int kNotInherited = 1;
#else
// On POSIX the test masks the F_GETFD flags with FD_CLOEXEC, so a socket closed on exec yields
// exactly this value.
constexpr int kNotInherited = FD_CLOEXEC;
#endif

namespace {

// Each command a full login sends, in the order the peer records it. Tests compare peer.commands()
// with this list, so a change to the login sequence must change this list too.
const std::vector<std::string> kLogin = {"user 286542-gbmvtq", "pass vintra5839", "type I", "syst"};

// Takes a by value, so the caller's vector is left as it was. It is used to append the peer's
// "<closed>" marker, for example concat(kLogin, {"<closed>"}) gives five entries.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using testfiles::readFile;

// A temporary folder for local files, removed at the end of the test.
struct TempDir {
  // Declared before path on purpose: members are initialised in declaration order, and path reads
  // folder.path().
  testfiles::TemporaryFolder folder{"orv-ftp-test"};
  std::string path = folder.path().string();
  // Joins with a forward slash whatever the platform.
  std::string file(const std::string& name) const { return path + "/" + name; }
};

}  // namespace

// --- Login ---------------------------------------------------------------

struct LoginCase {
  const char* name;
  std::string greeting;
  // The key is the first word of the command as the client sends it, so "user 286542-gbmvtq" looks
  // up "user". A word that is missing gets a 500 from the script.
  std::map<std::string, std::string> replies;  // command word -> reply
  std::vector<std::string> commands;          // what the client must send, in order
  int failure;                                // reply code that makes OpenSession fail, 0 for none
  // The expected SystemDescription: the reply text after the three-digit code, leading blank
  // included. "215 UNIX Type: L8" gives " UNIX Type: L8".
  std::string system;
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

// The keys are lowercase because the client sends these four commands in lowercase, as kLogin
// shows.
const std::map<std::string, std::string> kUsualReplies = {{"user", "331 Password required.\r\n"},
                                                           {"pass", "230 Logged in.\r\n"},
                                                           {"type", "200 Type set.\r\n"},
                                                           {"syst", "215 UNIX Type: L8\r\n"}};

// Copies the usual replies and then sets one. An existing word is overwritten, and a new word is
// added.
std::map<std::string, std::string> usualRepliesWith(const std::string& word, const std::string& reply) {
  std::map<std::string, std::string> replies = kUsualReplies;
  replies[word] = reply;
  return replies;
}

class Login : public testing::TestWithParam<LoginCase> {};

TEST_P(Login, FollowsTheServersAnswers) {
  const LoginCase& c = GetParam();
  // The script answers every command by its first word until it reads a line that begins with "<",
  // which is the peer's marker for the client closing the connection.
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send(c.greeting);
    for (;;) {
      std::string line = p.command();
      // rfind with a start position of 0 can match only at the front, so it works as a starts-with
      // test.
      if (line.rfind("<", 0) == 0) break;
      // When the line has no blank, find returns npos and substr keeps the whole line, so "syst"
      // looks up "syst".
      auto reply = c.replies.find(line.substr(0, line.find(' ')));
      p.send(reply == c.replies.end() ? "500 Unknown command.\r\n" : reply->second);
    }
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  if (c.failure == 0) {
    ftp.OpenSession();
    EXPECT_TRUE(ftp.IsConnected());
    EXPECT_EQ(ftp.SystemDescription, c.system);
    ftp.HangUp();
  } else {
    // A failing reply must reach the caller as ENetProtocolReplyError that carries that reply's
    // code; an open session fails the test.
    try {
      ftp.OpenSession();
      FAIL() << "the session opened";
    } catch (const ENetProtocolReplyError& e) {
      EXPECT_EQ(e.ReplyNumber(), c.failure);
    }
    // A failed OpenSession must leave the client disconnected, not half logged in.
    EXPECT_FALSE(ftp.IsConnected()) << "a failed session is closed";
  }
  peer.finish();
  EXPECT_TRUE(peer.errors().empty());
  // An exact match with "<closed>" appended, so any command the client sent after the failure or
  // after HangUp shows up here.
  EXPECT_EQ(peer.commands(), concat(c.commands, {"<closed>"})) << "nothing is sent after the session ends";
}

// NoPasswordAfter230 expects no "pass" because user already got 230. A 500 to syst still logs in,
// with "Unknown" as the description. A 200 is accepted, and its text becomes the description. A
// 502 fails the session. A refused greeting sends no command at all.
INSTANTIATE_TEST_SUITE_P(
    Sessions, Login,
    testing::Values(
        LoginCase{"MultiLineGreeting", "220-Welcome\r\n220-to the server\r\n220 ready\r\n", kUsualReplies, kLogin, 0,
                  " UNIX Type: L8"},
        LoginCase{"NoPasswordAfter230", "220 ready\r\n", usualRepliesWith("user", "230 No password needed.\r\n"),
                  {"user 286542-gbmvtq", "type I", "syst"}, 0, " UNIX Type: L8"},
        LoginCase{"SystemQueryUnknown", "220 ready\r\n", usualRepliesWith("syst", "500 What?\r\n"), kLogin, 0,
                  "Unknown"},
        LoginCase{"SystemQuery200", "220 ready\r\n", usualRepliesWith("syst", "200 Plain\r\n"), kLogin, 0, " Plain"},
        LoginCase{"SystemQuery502Fails", "220 ready\r\n", usualRepliesWith("syst", "502 Not implemented.\r\n"),
                  kLogin, 502, ""},
        LoginCase{"WrongPassword", "220 ready\r\n", usualRepliesWith("pass", "530 Login incorrect.\r\n"),
                  {"user 286542-gbmvtq", "pass vintra5839"}, 530, ""},
        LoginCase{"TypeRefused", "220 ready\r\n", usualRepliesWith("type", "504 No.\r\n"),
                  {"user 286542-gbmvtq", "pass vintra5839", "type I"}, 504, ""},
        LoginCase{"GreetingRefused", "421 Too many users.\r\n", kUsualReplies, {}, 421, ""}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

// Only 250 counts for CWD. The 200 becomes an error whose message is the reply line without CRLF,
// and the session survives it, so the second CWD succeeds.
TEST(Session, ChangeDirectoryAcceptsOnly250AndKeepsTheSessionOpen) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.reply("CWD a dir", "200 Odd but fine.\r\n");
    p.reply("CWD a dir", "250 Directory changed.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  try {
    ftp.ChangeDirectory("a dir");
    FAIL();
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 200);
    EXPECT_STREQ(e.what(), "200 Odd but fine.");
  }
  EXPECT_TRUE(ftp.Connected());
  ftp.ChangeDirectory("a dir");
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty());
}

// Each name holds CR, LF or both. The client must reject it before writing anything, which is why
// the peer records only the login.
TEST(Session, ANameWithALineBreakCannotSmuggleInASecondCommand) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  // This covers CRLF, a bare LF and a trailing CR, so the check cannot rely on CRLF alone.
  for (const char* name : {"dir\r\nDELE important.db", "dir\nRMD x", "dir\r"}) {
    try {
      ftp.ChangeDirectory(name);
      FAIL() << "sent " << name;
    } catch (const ENetException& e) {
      EXPECT_STREQ(e.what(), "Line contains a line break.");
    }
  }
  // The rejection is local, so the connection stays open.
  EXPECT_TRUE(ftp.IsConnected());
  ftp.HangUp();
  peer.finish();
  EXPECT_EQ(peer.commands(), concat(kLogin, {"<closed>"}));
}

// The login already set type I, so choosing binary again sends nothing, and only the first switch
// to ASCII sends "type A".
TEST(Session, TransferTypeIsSentWhenItChangesOnAnOpenSessionOrAtTheNextLogin) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.reply("type A", "200 Type set to A.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  ftp.TransferType(ftBinary);  // unchanged: nothing sent
  ftp.TransferType(ftASCII);
  // Choosing ASCII a second time sends nothing. The recorded commands hold exactly one "type A".
  ftp.TransferType(ftASCII);
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty());
  EXPECT_EQ(peer.commands(), concat(kLogin, {"type A", "<closed>"}));

  // The user here gets 230, so no pass is sent. The script requires "type I", which shows that the
  // binary type stored while disconnected is sent at login.
  ScriptedFtpPeer next([](ScriptedFtpPeer& p) {
    p.send("220 ready\r\n");
    p.reply("user 286542-gbmvtq", "230 In.\r\n");
    p.reply("type I", "200 Binary.\r\n");
    p.reply("syst", "215 X\r\n");
    p.waitForClientClose();
  });
  // The same client object is pointed at a new peer, so its stored settings carry over.
  setUpClient(ftp, next);
  ftp.TransferType(ftBinary);  // closed client: stored, sent at the login
  ftp.OpenSession();
  ftp.HangUp();
  next.finish();
  // gtest builds the streamed message only when the check fails, so front() is read only when
  // errors() is not empty.
  EXPECT_TRUE(next.errors().empty()) << next.errors().front();
}

// A second OpenSession raises ENetAlreadyConnected and also drops the open connection, which lets
// the next OpenSession start from scratch.
TEST(Session, OpeningAnOpenSessionFailsAndClosesSoTheNextOpensAfresh) {
  ScriptedFtpPeer first([](ScriptedFtpPeer& p) {
    p.login();
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, first);
  ftp.OpenSession();
  try {
    ftp.OpenSession();
    FAIL();
  } catch (const ENetAlreadyConnected& e) {
    EXPECT_STREQ(e.what(), "Already connected.");
  }
  // The failed second open has closed the first session as well.
  EXPECT_FALSE(ftp.IsConnected());
  first.finish();
  EXPECT_TRUE(first.errors().empty());

  ScriptedFtpPeer second([](ScriptedFtpPeer& p) {
    p.login();
    p.waitForClientClose();
  });
  setUpClient(ftp, second);
  ftp.OpenSession();
  EXPECT_TRUE(ftp.IsConnected());
  ftp.HangUp();
}

// --- Passive replies -----------------------------------------------------

struct PassiveCase {
  const char* name;
  std::string reply;
  std::string host;  // empty: the reply cannot be read
  // The port is the fifth field times 256 plus the sixth. For example, 7,138 gives 7*256+138 =
  // 1930.
  int port;
};

void PrintTo(const PassiveCase& c, std::ostream* os) { *os << c.name; }

class PassiveReply : public testing::TestWithParam<PassiveCase> {};

TEST_P(PassiveReply, GivesTheAnnouncedAddress) {
  const PassiveCase& c = GetParam();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    // The case strings have no line ending, so the script adds CRLF.
    p.reply("PASV", c.reply + "\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  std::string host;
  int port = 0;
  // An empty host marks a reply the client cannot parse, which must raise EConvertError.
  if (c.host.empty()) {
    EXPECT_THROW(ftp.RequestPassive(host, port), EConvertError);
  } else {
    ftp.RequestPassive(host, port);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
  ftp.HangUp();
  peer.finish();
}

// The port is taken after the last blank even without parentheses. Blanks after the commas stay in
// the host. 300,5 is kept as 300*256+5 = 76805, not checked against 65535. Fewer than six fields,
// or fields that are not numbers, raise an error.
INSTANTIATE_TEST_SUITE_P(
    Replies, PassiveReply,
    testing::Values(
        PassiveCase{"Parentheses", "227 Entering Passive Mode (192,168,1,2,7,138).", "192.168.1.2", 1930},
        PassiveCase{"AfterTheLastBlank", "227 Entering Passive Mode 192,168,1,2,7,138", "192.168.1.2", 1930},
        PassiveCase{"BlanksAfterCommas", "227 Entering Passive Mode (192, 168, 1, 2, 7, 138)", "192. 168. 1. 2", 1930},
        PassiveCase{"PortNotRangeChecked", "227 ok (1,2,3,4,300,5)", "1.2.3.4", 300 * 256 + 5},
        PassiveCase{"FieldsMissing", "227 Entering Passive Mode (1,2,3,4)", "", 0},
        PassiveCase{"FieldsNotNumbers", "227 Entering Passive Mode (1,2,3,4,a,b)", "", 0}),
    [](const testing::TestParamInfo<PassiveCase>& info) { return std::string(info.param.name); });

// --- Downloads -----------------------------------------------------------

TEST(Download, EventsComeInOrderAndTheAnnouncedHostIsNotTrusted) {
  // Ten bytes, so the last OnWork count must be 10.
  const std::string data = "0123456789";
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    // Announces another loopback address; nothing listens there.
    p.reply("PASV", ScriptedFtpPeer::passiveReply(p.openData(), "127,0,0,2"));
    // The script requires RETR after PASV and only then accepts the data connection, so the client
    // must send the command before it connects.
    p.expect("retr dir/file.bin");
    p.acceptData();
    p.send("150 Opening data connection.\r\n");
    p.sendData(data);
    p.closeData();
    p.send("226 Transfer complete.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  std::vector<std::string> events;
  // A download reports 0 as its maximum, as the first event shows. The entry also records the
  // reply that was current when the event fired.
  ftp.OnWorkBegin = [&](TNetComponent* sender, TWorkMode mode, int64_t max) {
    EXPECT_EQ(sender, ftp.DataChannel);
    EXPECT_EQ(mode, wkReceive);
    events.push_back("begin " + std::to_string(max) + " after " + ftp.LastReplyLine());
  };
  ftp.OnWork = [&](TNetComponent* sender, TWorkMode, int64_t count) {
    EXPECT_EQ(sender, ftp.DataChannel);
    events.push_back("work " + std::to_string(count));
  };
  ftp.OnWorkEnd = [&](TNetComponent* sender, TWorkMode) {
    // OnWorkEnd gives a sender other than the FTP object itself.
    EXPECT_NE(sender, &ftp);
    events.push_back("end after " + ftp.LastReplyLine());
  };
  ftp.OpenSession();
  TNetMemoryStream stream;
  ftp.DownloadStream("dir/file.bin", stream);
  EXPECT_EQ(stream.Text(), data);
  EXPECT_EQ(ftp.LastReplyLine(), "226 Transfer complete.");
  // The data channel is released when the transfer returns.
  EXPECT_EQ(ftp.DataChannel, nullptr);
  // Begin, at least one work event, and end. The work events in between may be split in any way,
  // but the one before end must report the total.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "begin 0 after 150 Opening data connection.");
  EXPECT_EQ(events[events.size() - 2], "work 10");
  EXPECT_EQ(events.back(), "end after 150 Opening data connection.") << "OnWorkEnd precedes the closing reply";
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

struct ClosingCase {
  const char* name;
  std::function<void(ScriptedFtpPeer&)> closing;  // after the data connection was closed
  int failure;                                     // 0: the transfer succeeds
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class ClosingReply : public testing::TestWithParam<ClosingCase> {};

// The closing reply alone decides: a 426 is the failure of the transfer
// whatever follows it, and the client neither asks the server anything more
// nor waits for a later reply (the peer answers no further command).
TEST_P(ClosingReply, DecidesTheOutcome) {
  // In each case the peer sends 150, then "abc", closes the data, and then runs the case's closing
  // script.
  const ClosingCase& c = GetParam();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("retr f");
    p.send("150 Here it comes.\r\n");
    p.sendData("abc");
    p.closeData();
    c.closing(p);
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  bool ended = false;
  // The flag lets the test check that OnWorkEnd fires on failed transfers too.
  ftp.OnWorkEnd = [&](TNetComponent*, TWorkMode) { ended = true; };
  ftp.OpenSession();
  TNetMemoryStream stream;
  if (c.failure == 0) {
    ftp.DownloadStream("f", stream);
  } else {
    try {
      ftp.DownloadStream("f", stream);
      FAIL() << "the transfer was taken as complete";
    } catch (const ENetProtocolReplyError& e) {
      EXPECT_EQ(e.ReplyNumber(), c.failure);
    }
  }
  EXPECT_TRUE(ended);
  // The received bytes stay in the stream even when the closing reply fails the transfer.
  EXPECT_EQ(stream.Text(), "abc");
  EXPECT_TRUE(ftp.IsConnected()) << "the session stays open";
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(peer.commands(), concat(kLogin, {"PASV", "retr f", "<closed>"})) << "nothing sent after the closing reply";
}

// Both 226 and 250 complete the transfer. A 426 fails it whatever follows: another reply, blank
// lines, or nothing. A 451 fails it with its own code.
INSTANTIATE_TEST_SUITE_P(
    Replies, ClosingReply,
    testing::Values(
        ClosingCase{"Complete226", [](ScriptedFtpPeer& p) { p.send("226 Done.\r\n"); }, 0},
        ClosingCase{"Complete250", [](ScriptedFtpPeer& p) { p.send("250 Done.\r\n"); }, 0},
        ClosingCase{"AbortedThenComplete", [](ScriptedFtpPeer& p) { p.send("426 Aborted.\r\n226 Done.\r\n"); }, 426},
        // A server that broke the transfer off sends 426 alone; the transfer
        // fails at once, not after a wait for a reply that never comes.
        ClosingCase{"AbortedAlone",
                    [](ScriptedFtpPeer& p) { p.send("426 Connection closed; transfer aborted.\r\n"); }, 426},
        ClosingCase{"AbortedAloneThenBlankLines",
                    [](ScriptedFtpPeer& p) { p.send("426 Transfer aborted.\r\n\r\n \r\n"); }, 426},
        ClosingCase{"AbortedThenBlankLinesThenComplete",
                    [](ScriptedFtpPeer& p) { p.send("426 Aborted.\r\n\r\n226 Done.\r\n"); }, 426},
        ClosingCase{"Refused", [](ScriptedFtpPeer& p) { p.send("451 Local error.\r\n"); }, 451}),
    [](const testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

// The 226 that follows a 426, and one still on its way when the next command
// goes out, is passed over: the next command reads its own reply.
class AfterAnAbortedTransfer : public testing::TestWithParam<bool> {};

// With false, the 226 arrives together with the 426. With true, it arrives only after SIZE has
// been sent, just ahead of "213 7". In both cases FileSize must skip the 226 and return 7, and
// DELE must then read its own 250.
TEST_P(AfterAnAbortedTransfer, TheNextCommandReadsItsOwnReply) {
  const bool completeArrivesLate = GetParam();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR a.zip");
    p.send("150 Go ahead.\r\n");
    // The peer reads until the client closes the data connection, which the client does after the
    // last byte.
    p.receiveDataUntilClosed();
    p.send(completeArrivesLate ? "426 Aborted.\r\n" : "426 Aborted.\r\n226 Done.\r\n");
    p.expect("SIZE a.zip");
    p.send(completeArrivesLate ? "226 Done.\r\n213 7\r\n" : "213 7\r\n");
    p.reply("DELE a.zip", "250 Deleted.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  // The 7 bytes of "archive" are uploaded and are refused by the 426.
  TNetMemoryStream stream(std::string("archive"));
  try {
    ftp.UploadStream(stream, "a.zip");
    FAIL() << "the transfer was taken as complete";
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 426);
  }
  EXPECT_EQ(ftp.FileSize("a.zip"), 7);
  EXPECT_NO_THROW(ftp.Delete("a.zip"));
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

INSTANTIATE_TEST_SUITE_P(ClosingReply, AfterAnAbortedTransfer, testing::Bool());

class HangUpInWorkEnd : public testing::TestWithParam<bool> {};

// With true, the 226 arrives in the same packet as the 150, so it is already read when OnWorkEnd
// hangs up and the download ends normally. With false, the hang-up leaves the closing reply
// unread, and the test expects ENetConnClosedGracefully.
TEST_P(HangUpInWorkEnd, EndsNormallyOnlyWhenTheClosingReplyCameWithThe150) {
  const bool together = GetParam();
  TempDir dir;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("retr Orvella2.dsk");
    p.send(together ? "150 Opening.\r\n226 Done.\r\n" : "150 Opening.\r\n");
    p.sendData("probe");
    p.closeData();
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  // Hanging up from inside the event closes the control connection while the transfer is still
  // finishing.
  ftp.OnWorkEnd = [&](TNetComponent*, TWorkMode) { ftp.HangUp(); };
  ftp.OpenSession();
  const std::string local = dir.file("Orvella2.dsk");
  if (together) {
    // The third argument allows an existing local file to be replaced, as the refused-overwrite
    // test below shows.
    ftp.DownloadFile("Orvella2.dsk", local, true);
  } else {
    EXPECT_THROW(ftp.DownloadFile("Orvella2.dsk", local, true), ENetConnClosedGracefully);
  }
  // All five data bytes must reach the disk, whichever way the download ends.
  EXPECT_EQ(readFile(local), "probe") << "the local file is closed with every byte in it";
  EXPECT_FALSE(ftp.IsConnected());
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

INSTANTIATE_TEST_SUITE_P(ClosingReply, HangUpInWorkEnd, testing::Bool());

// The first call refuses to overwrite before any command goes out. The second call empties the
// file and then gets 550 before any data, so no work event fires.
TEST(Download, ARefusedTransferRaisesNoWorkEventsAndLeavesAnEmptiedFile) {
  TempDir dir;
  const std::string local = dir.file("Orvella2.exe");
  // The file exists beforehand, so the overwrite check has something to refuse.
  std::ofstream(local) << "old program";
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("retr Orvella2.exe");
    p.send("550 No such file.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  int events = 0;
  ftp.OnWorkBegin = [&](TNetComponent*, TWorkMode, int64_t) { ++events; };
  ftp.OnWorkEnd = [&](TNetComponent*, TWorkMode) { ++events; };
  ftp.OpenSession();
  // False forbids replacing the file, so the call raises at once. The recorded commands prove that
  // nothing was sent for this call.
  EXPECT_THROW(ftp.DownloadFile("Orvella2.exe", local, false), ENetFTPFileAlreadyExists);
  EXPECT_EQ(readFile(local), "old program") << "refused before anything was touched";
  try {
    ftp.DownloadFile("Orvella2.exe", local, true);
    FAIL();
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 550);
  }
  EXPECT_EQ(events, 0);
  EXPECT_EQ(ftp.DataChannel, nullptr);
  // The local file was created empty before the 550 arrived and is left that way.
  EXPECT_EQ(readFile(local), "");
  EXPECT_TRUE(ftp.IsConnected());
  ftp.HangUp();
  peer.finish();
  EXPECT_EQ(peer.commands(), concat(kLogin, {"PASV", "retr Orvella2.exe", "<closed>"}))
      << "the refused overwrite sent nothing";
}

// Nothing listens on the announced port, so the connect fails. The socket error reaches the
// caller, and the control session stays open.
TEST(Download, ADataConnectionThatCannotBeMadeRaisesTheSocketErrorAndKeepsTheSession) {
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.reply("PASV", ScriptedFtpPeer::passiveReply(ScriptedFtpPeer::unusedPort()));
    // The script requires the RETR before it waits, so the command goes out before the data
    // connection is attempted.
    p.expect("retr f");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  TNetMemoryStream stream;
  try {
    ftp.DownloadStream("f", stream);
    FAIL();
  } catch (const ENetSocketError& e) {
    // The code the test expects from the refused connect.
    EXPECT_EQ(e.SocketCode(), 10061);
  }
  EXPECT_EQ(ftp.DataChannel, nullptr);
  EXPECT_TRUE(ftp.IsConnected());
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

// --- Uploads -------------------------------------------------------------

struct UploadCase {
  const char* name;
  std::string remoteName;
  // True picks APPE for a name and STOU for an empty name, as the cases below show.
  bool append;
  std::string command;
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }

class Upload : public testing::TestWithParam<UploadCase> {};

// 70000 bytes go out in 32768-byte steps, so the work counts are 32768, 65536 and then 70000,
// where the last step carries the remaining 4464. Begin reports the full stream size. End fires
// while the 150 is still the last reply, because the 226 is read afterwards.
TEST_P(Upload, SendsTheCommandAndEveryByteBeforeTheClosingReply) {
  const UploadCase& c = GetParam();
  const std::string data(70000, 'u');
  std::string received;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer(c.command);
    p.send("150 Ok to send data.\r\n");
    // Stored for the check after finish(), so the comparison sees every byte the peer read.
    received = p.receiveDataUntilClosed();
    p.send("226 Transfer complete.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  std::vector<std::string> events;
  ftp.OnWorkBegin = [&](TNetComponent*, TWorkMode mode, int64_t max) {
    EXPECT_EQ(mode, wkSend);
    events.push_back("begin " + std::to_string(max));
  };
  ftp.OnWork = [&](TNetComponent*, TWorkMode, int64_t count) { events.push_back("work " + std::to_string(count)); };
  ftp.OnWorkEnd = [&](TNetComponent*, TWorkMode) { events.push_back("end after " + ftp.LastReplyLine()); };
  ftp.OpenSession();
  TNetMemoryStream stream(data);
  ftp.UploadStream(stream, c.remoteName, c.append);
  EXPECT_EQ(ftp.LastReplyLine(), "226 Transfer complete.");
  EXPECT_EQ(events, (std::vector<std::string>{"begin 70000", "work 32768", "work 65536", "work 70000",
                                              "end after 150 Ok to send data."}));
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  EXPECT_EQ(received, data);
}

// A name with a blank is sent as is after STOR. Append with a name sends APPE, and append with an
// empty name sends STOU followed by one blank.
INSTANTIATE_TEST_SUITE_P(Commands, Upload,
                         testing::Values(UploadCase{"Store", "a b.zip", false, "STOR a b.zip"},
                                         UploadCase{"Append", "a.zip", true, "APPE a.zip"},
                                         UploadCase{"UniqueName", "", true, "STOU "}),
                         [](const testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

// The local open fails before PASV, so the recorded commands are only the login and the close.
TEST(Upload, AMissingLocalFileRaisesBeforeAnythingIsSent) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  try {
    ftp.UploadFile("/nonexistent/file.zip", "file.zip", true);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file /nonexistent/file.zip");
  }
  ftp.HangUp();
  peer.finish();
  EXPECT_EQ(peer.commands(), concat(kLogin, {"<closed>"}));
}

// The data send fails with a chosen socket code, yet the upload must still read the 226 and return
// normally.
TEST(Upload, ADataSocketThatIsNoLongerASocketStillReadsTheClosingReply) {
  // Held for the whole test so that the fault settings below apply to the client's sends.
  FaultyStackScope scope;
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("STOR x");
    p.send("150 Ok.\r\n");
    p.receiveDataUntilClosed();
    p.send("226 Done.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  // sends counts the sends made so far, so adding 3 picks the third send from here on.
  FaultyStack::failSendNumber = FaultyStack::sends + 3;  // PASV, STOR, then the data
  FaultyStack::failSendCode = 10038;
  TNetMemoryStream stream("data");
  ftp.UploadStream(stream, "x", false);
  EXPECT_EQ(ftp.LastReplyLine(), "226 Done.");
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

// --- Active mode ------------------------------------------------------------

struct ActiveCase {
  const char* name;
  bool strangerFirst;  // a connection from another address comes first
  bool serverConnects;
};

void PrintTo(const ActiveCase& c, std::ostream* os) { *os << c.name; }

class ActiveMode : public testing::TestWithParam<ActiveCase> {};

// Only the control connection's peer may deliver the data; anyone else is
// turned away, and the wait for the server stays bounded.
TEST_P(ActiveMode, TakesTheDataOnlyFromTheServer) {
  const ActiveCase& c = GetParam();
  bool strangerTurnedAway = false;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    // The first command after login must be PORT. portOfPortCommand gives a negative value for
    // anything else.
    const std::string portLine = p.command();
    const int port = ScriptedFtpPeer::portOfPortCommand(portLine);
    // Recording a failure and returning ends the script early, so the test then fails on
    // peer.errors().
    if (port < 0) return p.fail("no PORT command: " + portLine);
    p.send("200 PORT ok.\r\n");
    p.reply("retr Orvella2.exe", "150 Opening.\r\n");
    if (c.strangerFirst) {
      p.connectData(port, "127.0.0.2");
      // True only if the client closed the stranger's connection itself.
      strangerTurnedAway = p.dataClosedByClient();
    }
    if (c.serverConnects) {
      p.connectData(port);
      p.sendData("the program");
      p.closeData();
      p.send("226 Done.\r\n");
    }
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.Passive = false;
  // Bounds the StrangerOnly case, where no valid data connection comes and the download must end
  // with ENetReadTimeout.
  ftp.ReadTimeout = 500;
  int closeOnExec = -1;
  // Reads the inheritance state of the data socket while the transfer is running, since
  // DataChannel is null again afterwards.
  ftp.OnWorkBegin = [&](TNetComponent*, TWorkMode, int64_t) {
#ifdef _WIN32
    DWORD flags = 0;
    // The socket id is widened through intptr_t before it is treated as a HANDLE. A missing
    // HANDLE_FLAG_INHERIT yields kNotInherited.
    GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<intptr_t>(ftp.DataChannel->Endpoint.SocketId)), &flags);
    closeOnExec = (flags & HANDLE_FLAG_INHERIT) ? 0 : kNotInherited;
#else
    // Only the FD_CLOEXEC bit is kept, so the result is either 0 or kNotInherited.
    closeOnExec = ::fcntl(ftp.DataChannel->Endpoint.SocketId, F_GETFD) & FD_CLOEXEC;
#endif
  };
  ftp.OpenSession();
  TNetMemoryStream stream;
  if (c.serverConnects) {
    ftp.DownloadStream("Orvella2.exe", stream);
    EXPECT_EQ(stream.Text(), "the program");
    EXPECT_EQ(closeOnExec, kNotInherited) << "a started product must not inherit the data connection";
  } else {
    EXPECT_THROW(ftp.DownloadStream("Orvella2.exe", stream), ENetReadTimeout);
    EXPECT_EQ(stream.Text(), "");
  }
  EXPECT_EQ(ftp.DataChannel, nullptr);
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
  // A stranger is turned away exactly when one was sent, and never otherwise.
  EXPECT_EQ(strangerTurnedAway, c.strangerFirst);
}

INSTANTIATE_TEST_SUITE_P(Peers, ActiveMode,
                         testing::Values(ActiveCase{"ServerOnly", false, true},
                                         ActiveCase{"StrangerThenServer", true, true},
                                         ActiveCase{"StrangerOnly", true, false}),
                         [](const testing::TestParamInfo<ActiveCase>& info) { return std::string(info.param.name); });

// --- A download the disk cannot complete ------------------------------------

// The real file layer, except that the created file fails the chosen step.
class FailingDisk : public FileSystem {
 public:
  // Picks the one operation of the created file that reports failure. Every other operation passes
  // through.
  enum Step { write, flush, close };
  explicit FailingDisk(Step step) : FStep(step) {}

  // Only files the transfer creates are wrapped. When the real layer returns null, null passes
  // through with the real layer's error code.
  std::unique_ptr<FileHandle> CreateFile(const std::string& path, int& error) override {
    auto file = real().CreateFile(path, error);
    return file ? std::make_unique<Failing>(std::move(file), FStep) : nullptr;
  }
  std::unique_ptr<FileHandle> OpenRead(const std::string& path, int& error) override {
    return real().OpenRead(path, error);
  }
  std::unique_ptr<FileHandle> CreateTempFile(const std::string& d, const std::string& p, std::string& path,
                                             int& error) override {
    return real().CreateTempFile(d, p, path, error);
  }
  bool DeleteFile(const std::string& path) override { return real().DeleteFile(path); }
  std::vector<FoundFile> List(const std::string& d, const std::string& p) override { return real().List(d, p); }
  std::optional<FoundFile> Find(const std::string& path) override { return real().Find(path); }
  std::optional<DosDateTime> LastWriteTime(const std::string& path) override { return real().LastWriteTime(path); }
  bool SameFile(const std::string& a, const std::string& b) override { return real().SameFile(a, b); }
  std::string CurrentDirectory() override { return real().CurrentDirectory(); }

 private:
  // Every call except the wrapped one goes to the process's real file layer.
  static FileSystem& real() { return SystemFileSystem(); }

  class Failing : public FileHandle {
   public:
    Failing(std::unique_ptr<FileHandle> inner, Step step) : FInner(std::move(inner)), FStep(step) {}
    size_t Read(void* b, size_t n) override { return FInner->Read(b, n); }
    // Returning 0 reports that no byte was written, and the inner file is not touched.
    size_t Write(const void* b, size_t n) override { return FStep == write ? 0 : FInner->Write(b, n); }
    bool Seek(uint64_t o) override { return FInner->Seek(o); }
    uint64_t Position() override { return FInner->Position(); }
    uint64_t Size() override { return FInner->Size(); }
    bool SetSize(uint64_t s) override { return FInner->SetSize(s); }
    // Because of the short-circuit, the inner Flush is not even called on the flush step.
    bool Flush() override { return FStep != flush && FInner->Flush(); }
    // Gives the same error code in every case, since the wrapper has no other failure to report.
    int LastError() const override { return ENOSPC; }
    // A full disk or a lost network share often shows only here.
    bool Close() override { return FInner->Close() && FStep != close; }

   private:
    std::unique_ptr<FileHandle> FInner;
    Step FStep;
  };

  // Copied into each handle the wrapper creates.
  Step FStep;
};

class DiskFailure : public testing::TestWithParam<FailingDisk::Step> {};

// For each step, DownloadFile must raise EWriteError instead of returning as if the file were
// complete, and the control session must stay open.
TEST_P(DiskFailure, FailsTheDownloadBeforeItReturns) {
  TempDir dir;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.login();
    p.passiveTransfer("retr Orvella2.exe");
    p.send("150 Opening.\r\n");
    p.sendData("the new program");
    p.closeData();
    p.send("226 Done.\r\n");
    p.waitForClientClose();
  });
  FailingDisk disk(GetParam());
  TNetFTP ftp;
  setUpClient(ftp, peer);
  // disk is declared before ftp, so it is destroyed after it and stays valid for every use the
  // client makes of it.
  ftp.LocalFiles = &disk;
  ftp.OpenSession();
  EXPECT_THROW(ftp.DownloadFile("Orvella2.exe", dir.file("Orvella2.exe.part"), true), EWriteError);
  EXPECT_TRUE(ftp.IsConnected()) << "the session stays usable";
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

INSTANTIATE_TEST_SUITE_P(Steps, DiskFailure,
                         testing::Values(FailingDisk::write, FailingDisk::flush, FailingDisk::close),
                         [](const testing::TestParamInfo<FailingDisk::Step>& info) {
                           // Gives each instance a readable test name.
                           return std::string(info.param == FailingDisk::write   ? "Write"
                                              : info.param == FailingDisk::flush ? "Flush"
                                                                                 : "Close");
                         });

// SIZE gives the byte count only for a 213 with one; every other answer is
// -1, and the session goes on with the next command.
TEST(Session, FileSizeIsTheCountOf213AndMinusOneOtherwise) {
  // A 213 with a number gives that number. A 550, a 500, and a 213 whose text is not just a count
  // all give -1 without raising an error. DELE accepts 250 and raises on 550.
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.reply("SIZE Orvella2.exe", "213 126353408\r\n");
    p.reply("SIZE missing.exe", "550 Could not get file size.\r\n");
    p.reply("SIZE Orvella2.exe", "500 Unknown command.\r\n");
    p.reply("SIZE odd.exe", "213 about 17 bytes\r\n");
    p.reply("DELE old.zip", "250 Deleted.\r\n");
    p.reply("DELE old.zip", "550 No such file.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  EXPECT_EQ(ftp.FileSize("Orvella2.exe"), 126353408);
  EXPECT_EQ(ftp.FileSize("missing.exe"), -1);
  EXPECT_EQ(ftp.FileSize("Orvella2.exe"), -1);
  EXPECT_EQ(ftp.FileSize("odd.exe"), -1);
  EXPECT_NO_THROW(ftp.Delete("old.zip"));
  try {
    ftp.Delete("old.zip");
    FAIL() << "a refused DELE passed";
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 550);
  }
  EXPECT_TRUE(ftp.IsConnected());
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

// The name between the outer quotes is read with each doubled quote turned into one, so "/ut
// ""a""" becomes /ut "a". A 257 without a quoted name raises ENetException, whose message is the
// reply line. A 550 raises a reply error, and the session stays open through all three.
TEST(Session, CurrentDirectoryReadsTheQuotedNameOf257) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.login();
    p.reply("PWD", "257 \"/ut \"\"a\"\"\" is current.\r\n");
    p.reply("PWD", "257 no name here\r\n");
    p.reply("PWD", "550 No.\r\n");
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer);
  ftp.OpenSession();
  EXPECT_EQ(ftp.CurrentDirectory(), "/ut \"a\"");
  try {
    ftp.CurrentDirectory();
    FAIL();
  } catch (const ENetException& e) {
    EXPECT_EQ(e.Message(), "257 no name here");
  }
  EXPECT_THROW(ftp.CurrentDirectory(), ENetProtocolReplyError);
  EXPECT_TRUE(ftp.IsConnected());
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

}  // namespace orvella
