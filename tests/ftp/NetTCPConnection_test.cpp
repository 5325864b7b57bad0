// The TCP connection against a scripted loopback peer: reply reading, line
// rules, closed-connection rules, stream transfers with their work events, and
// send failures injected below the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "ftp/NetException.h"
#include "ftp/NetTCPClient.h"
#include "tests/ftp/FaultyStack.h"
#include "tests/ftp/ScriptedFtpPeer.h"

namespace orvella {

namespace {

// Points the client at the peer's listening port and opens the connection. The host defaults to a
// numeric loopback address, so no name lookup happens unless a test passes a name such as
// "localhost".
void connectTo(TNetTCPClient& client, const ScriptedFtpPeer& peer, const std::string& host = "127.0.0.1") {
  client.Host = host;
  client.Port = peer.port();
  client.OpenConnection();
}

// Calls finish on the peer first and then requires its recorded error list to be empty. On failure
// the first recorded error is printed.
void expectPeerClean(ScriptedFtpPeer& peer) {
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

// Records the work events of a component as text, e.g. "begin 0", "work 5", "end".
struct WorkLog {
  // Events are kept in the order the component raises them, so tests can check the first and last
  // entries of a transfer.
  std::vector<std::string> events;
  void bind(TNetComponent& component) {
    // The max of a begin event is the span's expected total. Receiving until close logs "begin 0",
    // while sending a 100000-byte stream logs "begin 100000".
    component.OnWorkBegin = [this](TNetComponent*, TWorkMode, int64_t max) { events.push_back("begin " + std::to_string(max)); };
    // The count is the running total of the span so far, not the size of the latest chunk.
    component.OnWork = [this](TNetComponent*, TWorkMode, int64_t count) { events.push_back("work " + std::to_string(count)); };
    component.OnWorkEnd = [this](TNetComponent*, TWorkMode) { events.push_back("end"); };
  }
};

}  // namespace

// One reply as raw bytes from the peer, with the code and trimmed lines that ReadReply must
// produce from it.
struct ReplyCase {
  const char* name;
  std::string bytes;
  int code;
  std::vector<std::string> lines;
};

// Lets gtest print only the case name instead of the raw bytes when a case fails.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ReadReplyCases : public testing::TestWithParam<ReplyCase> {};

// ReadReply's return value and the ReplyCode field must agree, and ReplyLines must hold every line
// of the reply in order.
TEST_P(ReadReplyCases, ReadsCodeAndLines) {
  const ReplyCase& c = GetParam();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send(c.bytes);
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  EXPECT_EQ(client.ReadReply(), c.code);
  EXPECT_EQ(client.ReplyCode, c.code);
  EXPECT_EQ(client.ReplyLines, c.lines);
  client.HangUp();
  expectPeerClean(peer);
}

// "2a0" is not numeric, so the code is 0, and "2A0 two" still ends the reply because the marker
// match ignores case. In "ShortLineEndsAMultiLineReply", "ab" is too short to carry a continuation
// prefix and ends the reply. "+ok" maps to 1 and "-err" to 0. Blank lines are dropped, surrounding
// spaces and tabs are trimmed, and a bare LF ends a line.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadReplyCases,
    testing::Values(
        ReplyCase{"SingleLine", "220 ready\r\n", 220, {"220 ready"}},
        ReplyCase{"MultiLine", "230-Welcome\r\nsome text\r\n230-more\r\n230 Logged in\r\n", 230,
                  {"230-Welcome", "some text", "230-more", "230 Logged in"}},
        ReplyCase{"EndMarkerIgnoresCase", "2a0-one\r\n2A0 two\r\n", 0, {"2a0-one", "2A0 two"}},
        ReplyCase{"ShortLineEndsAMultiLineReply", "230-Welcome\r\nab\r\n", 0, {"230-Welcome", "ab"}},
        ReplyCase{"NoDigits", "abc text\r\n", 0, {"abc text"}},
        ReplyCase{"PlusOk", "+ok there\r\n", 1, {"+ok there"}},
        ReplyCase{"MinusErr", "-err no\r\n", 0, {"-err no"}},
        ReplyCase{"BlankLinesSkippedAndLinesTrimmed", "\r\n   \r\n  220 trimmed \t\r\n", 220, {"220 trimmed"}},
        ReplyCase{"LineFeedAlone", "220-a\n220 b\n", 220, {"220-a", "220 b"}}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// The message is the last reply line whatever the class; a class's own fixed
// text does not apply.
template <class E>
std::string failureWithReplyText(TNetTCPConnection& connection) {
  // A catch of E also catches classes derived from E. The typeid comparison below therefore tells
  // an exact E apart from a subclass.
  try {
    connection.FailWithReplyText<E>();
  } catch (const E& e) {
    return typeid(e) == typeid(E) ? e.Message() : "another class";
  }
  return "nothing raised";
}

// One reply is read once and then raised four times. Each raise must use the last line of the
// multi-line reply as its message, and none of them may close the connection.
TEST(Replies, FailWithReplyTextRaisesTheGivenClassWithTheLastLine) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.send("550-No such file\r\n550 Look elsewhere.\r\n");
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  client.ReadReply();
  EXPECT_EQ(failureWithReplyText<ENetException>(client), "550 Look elsewhere.");
  EXPECT_EQ(failureWithReplyText<ENetTCPConnectionError>(client), "550 Look elsewhere.");
  EXPECT_EQ(failureWithReplyText<ENetSilentException>(client), "550 Look elsewhere.");
  EXPECT_EQ(failureWithReplyText<EConvertError>(client), "550 Look elsewhere.");
  EXPECT_TRUE(client.IsConnected());
  client.HangUp();
  expectPeerClean(peer);
}

// Both replies arrive in a single receive. The second ReadReply must be served from the input
// buffer, which the unchanged receive count proves.
TEST(Replies, TwoRepliesInOneReceiveAreReadWithoutAnotherReceive) {
  FaultyStackScope scope;
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.send("220 first\r\n331 second\r\n");
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  EXPECT_EQ(client.ReadReply({220}), 220);
  const int receivesAfterFirst = FaultyStack::receives;
  EXPECT_EQ(client.ReadReply({331}), 331);
  EXPECT_EQ(FaultyStack::receives, receivesAfterFirst);
  client.HangUp();
  expectPeerClean(peer);
}

// The peer answers each "ODD" command with its scripted reply in turn. The first accepts any code,
// while the second refuses 599 and must raise with the last of its two lines.
TEST(Replies, ARefusedCodeRaisesWithTheLastLineAndKeepsTheConnection) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.reply("ODD", "599 odd reply\r\n");
    p.reply("ODD", "599-first\r\n599 last line\r\n");
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  EXPECT_EQ(client.SendCommand("ODD"), 599) << "code -1 accepts any reply";
  try {
    client.SendCommand("ODD", {200, 250});
    FAIL();
  } catch (const ENetProtocolReplyError& e) {
    EXPECT_EQ(e.ReplyNumber(), 599);
    EXPECT_STREQ(e.what(), "599 last line");
  }
  EXPECT_TRUE(client.IsConnected());
  // The two lines are those of the refused multi-line reply, which stays readable after the raise.
  EXPECT_EQ(client.ReplyLines.size(), 2u);
  client.HangUp();
  expectPeerClean(peer);
}

// The peer sends three items and closes. "220" and "331" are complete lines, but "150 partial" has
// no line end.
TEST(ClosedConnection, BufferedLinesOutliveTheCloseButAPartialLineDoesNot) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) { p.send("220 one\r\n331 two\r\n150 partial"); });
  TNetTCPClient client;
  connectTo(client, peer);
  EXPECT_EQ(client.ReadReply(), 220);
  client.HangUp();
  EXPECT_FALSE(client.IsConnected());
  // Reading works after HangUp because "331 two" was already in the input buffer.
  EXPECT_EQ(client.ReadReply(), 331) << "the line had arrived before the close";

  // A second peer sends only an unterminated line and closes. That line can never be completed, so
  // reading it must raise a graceful-close error and leave the client disconnected.
  TNetTCPClient second;
  ScriptedFtpPeer peer2([](ScriptedFtpPeer& p) { p.send("150 partial"); });
  connectTo(second, peer2);
  peer2.finish();  // the peer has closed
  EXPECT_THROW(second.ReadReply(), ENetConnClosedGracefully);
  EXPECT_FALSE(second.IsConnected());
  expectPeerClean(peer);
}

// The first line fits exactly. The second is kMaxLineLength + 10 bytes with no line end, so it can
// only be rejected by its length.
TEST(ClosedConnection, AReplyLineHasALengthLimit) {
  const std::string longest(kMaxLineLength - 1, 'a');  // plus CR: the limit exactly
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send(longest + "\r\n");
    p.send(std::string(kMaxLineLength + 10, 'b'));
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  EXPECT_EQ(client.ReceiveLine(), longest);
  try {
    client.ReceiveLine();
    FAIL() << "an endless line was accepted";
  } catch (const ENetException& e) {
    EXPECT_STREQ(e.what(), "Reply line too long.");
  }
  // Besides dropping the connection, the refusal empties the input buffer, so no part of the
  // rejected line can be read later.
  EXPECT_FALSE(client.IsConnected()) << "the connection is dropped";
  EXPECT_EQ(client.InputSize(), 0);
  expectPeerClean(peer);
}

// The limit counts the line itself: the CR LF or LF that ends it is extra.
struct LineLimitCase {
  const char* name;
  std::string bytes;
  bool refused;
};

void PrintTo(const LineLimitCase& c, std::ostream* os) { *os << c.name; }

class LineLimit : public testing::TestWithParam<LineLimitCase> {};

// When the line is accepted, exactly kMaxLineLength 'a' characters come back, with the line end
// removed.
TEST_P(LineLimit, CountsTheLineWithoutItsEnd) {
  const LineLimitCase& c = GetParam();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send(c.bytes);
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  if (!c.refused) {
    EXPECT_EQ(client.ReceiveLine(), std::string(kMaxLineLength, 'a'));
    EXPECT_TRUE(client.IsConnected());
    client.HangUp();
  } else {
    try {
      client.ReceiveLine();
      FAIL() << "a line over the limit was accepted";
    } catch (const ENetException& e) {
      EXPECT_STREQ(e.what(), "Reply line too long.");
    }
    EXPECT_FALSE(client.IsConnected()) << "the connection is dropped";
    EXPECT_EQ(client.InputSize(), 0);
  }
  expectPeerClean(peer);
}

// Each length is tried with both line endings. kMaxLineLength characters pass and one more is
// refused, whichever ending follows.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineLimit,
    testing::Values(LineLimitCase{"TheLimitWithCrLf", std::string(kMaxLineLength, 'a') + "\r\n", false},
                    LineLimitCase{"TheLimitWithLf", std::string(kMaxLineLength, 'a') + "\n", false},
                    LineLimitCase{"OneMoreWithCrLf", std::string(kMaxLineLength + 1, 'a') + "\r\n", true},
                    LineLimitCase{"OneMoreWithLf", std::string(kMaxLineLength + 1, 'a') + "\n", true}),
    [](const testing::TestParamInfo<LineLimitCase>& info) { return std::string(info.param.name); });

// The peer sends 20000 continuation lines of 66 bytes each (4 for the prefix, 60 for the text, 2
// for CR LF), about 1.3 MB, and never sends a closing line. Every single line is within the line
// limit, so only a total-size limit can stop the read.
TEST(ClosedConnection, AMultiLineReplyHasASizeLimit) {
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    std::string endless = "220-Welcome\r\n";
    for (int i = 0; i < 20000; ++i) endless += "220-" + std::string(60, 'w') + "\r\n";
    p.send(endless);
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  try {
    client.ReadReply();
    FAIL() << "an endless reply was accepted";
  } catch (const ENetException& e) {
    EXPECT_STREQ(e.what(), "Reply too long.");
  }
  EXPECT_FALSE(client.IsConnected());
  expectPeerClean(peer);
}

// The first HangUp runs before any connection exists and must raise nothing. The second HangUp
// after the real one must add no events, so the list holds exactly one connect and one disconnect
// sequence.
TEST(ClosedConnection, HangUpRaisesItsEventsOnceAndNothingWhenClosed) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) { p.waitForClientClose(); });
  TNetTCPClient client;
  std::vector<std::string> events;
  client.OnStatus = [&](TNetComponent*, TNetStatus, const std::string& text) { events.push_back(text); };
  client.OnDisconnected = [&](TNetComponent*) { events.push_back("disconnected"); };
  client.HangUp();
  EXPECT_TRUE(events.empty());
  connectTo(client, peer);
  client.HangUp();
  client.HangUp();
  EXPECT_EQ(events, (std::vector<std::string>{"Connecting to 127.0.0.1.", "Connected.", "Disconnecting from 127.0.0.1.",
                                              "Not connected.", "disconnected"}));
  // Once the connection has been hung up, sending raises the graceful-close error.
  EXPECT_THROW(client.SendLine("x"), ENetConnClosedGracefully);
  expectPeerClean(peer);
}

// The failed second open must leave the existing socket working, which the command answered
// afterwards proves.
TEST(ClosedConnection, OpeningAnOpenConnectionIsRefusedAndLeavesItAlone) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) { p.reply("still here", "200 yes\r\n"); });
  TNetTCPClient client;
  connectTo(client, peer);
  EXPECT_THROW(client.OpenConnection(), ENetAlreadyConnected);
  EXPECT_EQ(client.SendCommand("still here", {200}), 200);
  expectPeerClean(peer);
}

// With a SOCKS5 proxy configured, the open must fail before anything is sent. The proxy's port is
// the peer's own port here.
TEST(Connecting, AProxyIsRefusedRatherThanTalkedToAsTheServer) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) { p.waitForClientClose(); });
  TNetTCPClient client;
  client.SocksInfo.Version = svSocks5;
  client.SocksInfo.Host = "127.0.0.1";
  client.SocksInfo.Port = peer.port();
  try {
    client.OpenConnection();
    FAIL();
  } catch (const ENetException& e) {
    EXPECT_STREQ(e.what(), "Proxy connections are not supported.");
  }
  EXPECT_FALSE(client.IsConnected());
  peer.finish();
  // The peer records nothing from the client except the close.
  EXPECT_EQ(peer.commands(), std::vector<std::string>{"<closed>"});
}

// A numeric address goes straight to connecting, while "localhost" adds a resolving status in
// front of connecting and connected.
TEST(Connecting, OnlyAHostNameIsResolved) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    ScriptedFtpPeer peer([](ScriptedFtpPeer&) {});
    TNetTCPClient client;
    std::vector<TNetStatus> statuses;
    client.OnStatus = [&](TNetComponent*, TNetStatus status, const std::string&) { statuses.push_back(status); };
    connectTo(client, peer, host);
    std::vector<TNetStatus> expected{stConnecting, stConnected};
    if (std::string(host) == "localhost") expected.insert(expected.begin(), stResolving);
    EXPECT_EQ(statuses, expected) << host;
    client.HangUp();
  }
}

// The peer sends 11 bytes in two writes and then closes. A size of -1 with the final flag set
// means reading until the peer closes.
TEST(Streams, ReceivingUntilClosedKeepsExactlyTheBytesAndReportsTheWork) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.send("hello ");
    p.send("world");
  });
  TNetTCPClient client;
  WorkLog log;
  log.bind(client);
  connectTo(client, peer);
  TNetMemoryStream stream;
  client.ReceiveStream(stream, -1, true);
  EXPECT_EQ(stream.Text(), "hello world");
  EXPECT_FALSE(client.IsConnected());
  ASSERT_GE(log.events.size(), 4u);
  // The total is unknown when reading until close, so the span begins with 0.
  EXPECT_EQ(log.events.front(), "begin 0");
  EXPECT_EQ(std::vector<std::string>(log.events.end() - 3, log.events.end()),
            (std::vector<std::string>{"work 11", "work 11", "end"}))
      << "the closing receive of 0 bytes reports the unchanged total";
  expectPeerClean(peer);
}

namespace {

// Counts what is written and keeps nothing.
class CountingStream : public TNetStream {
 public:
  // Read always delivers nothing. Write only moves the position and extends the size, so gigabytes
  // can be received without storing them.
  int64_t Read(void*, int64_t) override { return 0; }
  void Write(const void*, int64_t count) override {
    FPosition += count;
    FSize = std::max(FSize, FPosition);
  }
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override { FPosition = position; }
  int64_t Size() const override { return FSize; }
  void SetSize(int64_t size) override { FSize = size; }

 private:
  int64_t FPosition = 0;
  int64_t FSize = 0;
};

}  // namespace

// The total is 2^31 + 10 = 2147483658 bytes, one byte more than 2^31 + 9. It is sent as 2048 full
// blocks of 1 MiB plus a final 10 bytes, so both the stream size and the last work count must hold
// a value above the 32-bit signed range.
TEST(Streams, ReceivingUntilClosedHasNoTwoGibibyteCap) {
  const int64_t total = (int64_t{1} << 31) + 10;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    const std::string block(1 << 20, '\0');
    for (int64_t sent = 0; sent < total; sent += static_cast<int64_t>(block.size()))
      p.send(block.substr(0, static_cast<size_t>(std::min<int64_t>(total - sent, static_cast<int64_t>(block.size())))));
  });
  TNetTCPClient client;
  int64_t lastCount = 0;
  client.OnWork = [&](TNetComponent*, TWorkMode, int64_t count) { lastCount = count; };
  connectTo(client, peer);
  CountingStream stream;
  client.ReceiveStream(stream, -1, true);
  EXPECT_EQ(stream.Size(), total);
  EXPECT_EQ(lastCount, total);
  expectPeerClean(peer);
}

// Without a size, ReceiveStream reads a four-byte length first. Here the bytes 0,0,0,5 give 5, so
// "12345" is read and "rest\r\n" stays buffered for ReceiveLine.
TEST(Streams, ReceivingACountStopsThereAndLeavesTheRestBuffered) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) {
    p.send(std::string("\0\0\0\5", 4) + "12345rest\r\n");
    p.waitForClientClose();
  });
  TNetTCPClient client;
  connectTo(client, peer);
  TNetMemoryStream stream;
  client.ReceiveStream(stream);  // a length prefix first
  EXPECT_EQ(stream.Text(), "12345");
  EXPECT_EQ(client.ReceiveLine(), "rest");
  client.HangUp();
  expectPeerClean(peer);
}

// The control connection only hands out a data port. The 100000 bytes go over a second client,
// whose work events are the ones being checked.
TEST(Streams, SendingGoesInChunksUnderOneSpan) {
  const std::string bytes(100000, 'z');
  std::string received;
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    p.send(ScriptedFtpPeer::passiveReply(p.openData()));
    p.acceptData();
    received = p.receiveDataUntilClosed();
  });
  TNetTCPClient control;
  connectTo(control, peer);
  control.ReadReply({227});
  const std::string& line = control.LastReplyLine();
  // The text after '(' holds six comma-separated numbers: four address parts followed by the
  // port's high and low bytes.
  const std::string fields = line.substr(line.find('(') + 1);
  int p1 = 0, p2 = 0;
  std::sscanf(fields.c_str(), "127,0,0,1,%d,%d", &p1, &p2);

  TNetTCPClient data;
  WorkLog log;
  log.bind(data);
  data.Host = "127.0.0.1";
  // The port is high byte times 256 plus low byte. For example, 195 and 80 give 195 * 256 + 80 =
  // 50000.
  data.Port = p1 * 256 + p2;
  data.OpenConnection();
  TNetMemoryStream stream(bytes);
  data.SendStream(stream);
  data.HangUp();
  control.HangUp();
  peer.finish();
  EXPECT_EQ(received, bytes);
  ASSERT_GE(log.events.size(), 3u);
  EXPECT_EQ(log.events.front(), "begin 100000");
  EXPECT_EQ(log.events.back(), "end");
  // The last work event before "end" reports the full total, however many chunks were sent.
  EXPECT_EQ(log.events[log.events.size() - 2], "work 100000");
}

namespace {

// Claims more bytes than it can deliver.
class ShortStream : public TNetStream {
 public:
  // Delivers 3 bytes of 'a' and then 0 bytes, while Size keeps claiming 10, so a sender trusting
  // Size runs out of data part-way.
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::min<int64_t>(count, 3 - FPosition);
    if (n <= 0) return 0;
    std::memset(buffer, 'a', static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  void Write(const void*, int64_t) override {}
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t position) override { FPosition = position; }
  int64_t Size() const override { return 10; }
  void SetSize(int64_t) override {}

 private:
  int64_t FPosition = 0;
};

}  // namespace

// The stream ends 7 bytes short of its claimed size. The send must raise "No data to read." and
// still close the work span with "end".
TEST(Streams, AStreamThatEndsEarlyRaisesNoDataToReadAndStillEndsTheSpan) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) { p.waitForClientClose(); });
  TNetTCPClient client;
  WorkLog log;
  log.bind(client);
  connectTo(client, peer);
  ShortStream stream;
  try {
    client.SendStream(stream);
    FAIL();
  } catch (const ENetNoDataToRead& e) {
    EXPECT_STREQ(e.what(), "No data to read.");
  }
  EXPECT_EQ(log.events.back(), "end");
  client.HangUp();
  expectPeerClean(peer);
}

struct SendFailureCase {
  int code;
  bool staysOpen;
};

void PrintTo(const SendFailureCase& c, std::ostream* os) { *os << c.code; }

class SendFailures : public testing::TestWithParam<SendFailureCase> {};

TEST_P(SendFailures, RaiseTheSocketErrorAndCloseOnlyOnShutDown) {
  FaultyStackScope scope;
  ScriptedFtpPeer peer([](ScriptedFtpPeer& p) { p.waitForClientClose(); });
  TNetTCPClient client;
  connectTo(client, peer);
  // Makes the very next send the one that fails, with the code given by the case.
  FaultyStack::failSendNumber = FaultyStack::sends + 1;
  FaultyStack::failSendCode = GetParam().code;
  try {
    client.SendLine("NOOP");
    FAIL();
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(e.SocketCode(), GetParam().code);
  }
  // Of the two codes, only the one whose case sets staysOpen to false closes the connection. The
  // other leaves it open, and HangUp still closes it afterwards.
  EXPECT_EQ(client.IsConnected(), GetParam().staysOpen);
  client.HangUp();
  expectPeerClean(peer);
}

INSTANTIATE_TEST_SUITE_P(Codes, SendFailures,
                         testing::Values(SendFailureCase{10054, true}, SendFailureCase{10058, false}));

// The peer closes right after accepting. Up to 64 sends of 1 MiB each are attempted, so at least
// one of them must hit the reset connection.
TEST(SendFailures, APeerThatIsGoneNeverKillsTheProcess) {
  ScriptedFtpPeer peer([](ScriptedFtpPeer&) {});  // accepts and closes at once
  TNetTCPClient client;
  connectTo(client, peer);
  peer.finish();
  const std::string chunk(1 << 20, 'x');
  // Without MSG_NOSIGNAL the second send into a reset connection ends the
  // process with SIGPIPE.
  EXPECT_THROW(
      for (int i = 0; i < 64; ++i) client.SendBuffer(chunk.data(), static_cast<int64_t>(chunk.size())),
      ENetException);
  // After the failure, the endpoint must not be left open while already marked as closed by the
  // peer.
  EXPECT_FALSE(client.Endpoint.IsOpen && client.PeerClosed);
}

}  // namespace orvella
