// The socket layer: address texts, the integer rule, error texts, the Linux
// binding's failures and the shared instance's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "ftp/NetException.h"
#include "ftp/NetGlobal.h"
#include "ftp/NetSocketHandle.h"
#include "ftp/NetStack.h"
#include "ftp/NetStackWinsock.h"
#include "ftp/NetTCPClient.h"
#include "tests/ftp/FaultyStack.h"
#include "tests/support/TestSockets.h"

namespace orvella {

namespace {

// A port on 127.0.0.1 that nothing listens on.
int closedLoopbackPort() {
  using namespace testsockets;
  // Binding to port 0, left so by the value-initialised sockaddr_in, lets the system pick a free
  // loopback port. getsockname reads back which one it was, and closing the socket leaves that
  // port with no listener.
  int s = newSocket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closeSocket(s);
  // sin_port is in network byte order, so ntohs turns it into the number a client's Port takes.
  return ntohs(address.sin_port);
}

}  // namespace

struct IntegerCase {
  const char* text;
  bool valid;
  int32_t value;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.text; }

class IntegerRule : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerRule, ConvertsOrRefuses) {
  const IntegerCase& c = GetParam();
  // Seeded with a value no row expects, so a refused text that wrote to it would be seen.
  int32_t value = -12345;
  EXPECT_EQ(TryStrToInt(c.text, value), c.valid) << c.text;
  if (c.valid) {
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(StrToInt(c.text), c.value);
  } else {
    EXPECT_EQ(value, -12345) << "a refused text leaves the value alone";
    EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
  }
}

// Leading spaces are skipped, but a leading tab or a trailing space is refused. "$", "0x" and "X"
// mark hexadecimal. The range is exactly that of int32_t, so "2147483648" fails while
// "-2147483648" gives INT32_MIN. A sign or a prefix with no digits after it fails.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerRule,
    testing::Values(IntegerCase{"0", true, 0}, IntegerCase{"  42", true, 42}, IntegerCase{"-7", true, -7},
                    IntegerCase{"+7", true, 7}, IntegerCase{"$ff", true, 255}, IntegerCase{"0x10", true, 16},
                    IntegerCase{"X1F", true, 31}, IntegerCase{"2147483647", true, 2147483647},
                    IntegerCase{"-2147483648", true, INT32_MIN}, IntegerCase{"2147483648", false, 0},
                    IntegerCase{"12 ", false, 0}, IntegerCase{"", false, 0}, IntegerCase{"   ", false, 0},
                    IntegerCase{"1a", false, 0}, IntegerCase{"\t42", false, 0}, IntegerCase{"-", false, 0},
                    IntegerCase{"0x", false, 0},
                    IntegerCase{"99999999999999999999", false, 0}));

struct QuadCase {
  const char* text;
  bool literal;
};

void PrintTo(const QuadCase& c, std::ostream* os) { *os << c.text; }

class DottedQuad : public testing::TestWithParam<QuadCase> {};

TEST_P(DottedQuad, RecognisesLiterals) {
  EXPECT_EQ(TNetStack::IsDottedQuad(GetParam().text), GetParam().literal) << GetParam().text;
}

// A literal needs exactly four parts, each 0 to 255, separated by dots. Spaces after a dot are
// taken but commas are not, and a missing or fifth part, a sign or a name makes the text no
// literal.
INSTANTIATE_TEST_SUITE_P(Texts, DottedQuad,
                         testing::Values(QuadCase{"10.0.0.1", true}, QuadCase{"127.0.0.1", true},
                                         QuadCase{"192, 168, 1, 2", false}, QuadCase{"192. 168. 1. 2", true},
                                         QuadCase{"10.0.0", false}, QuadCase{"10.0.0.", false},
                                         QuadCase{"1.2.3.4.5", false}, QuadCase{"256.1.1.1", false},
                                         QuadCase{"-1.0.0.0", false}, QuadCase{"localhost", false},
                                         QuadCase{"", false}));

class StackTest : public testing::Test {
 protected:
  // Declared before stack so that it is constructed first: stack's initializer dereferences
  // SharedStack(), which is nullptr while no component holds the shared instance.
  TNetTCPClient keeper;  // keeps SharedStack alive
  TNetStack& stack = *SharedStack();
};

TEST_F(StackTest, TextToAddressTakesTheLowBitsAndIgnoresAFifthPart) {
  uint8_t address[4];
  // 300 keeps only its low eight bits: 300 - 256 = 44.
  stack.TextToAddress("300.1.1.1", address);
  EXPECT_EQ(address[0], 44);
  // IsDottedQuad refuses this text, but the conversion takes the first four parts and drops the
  // fifth.
  stack.TextToAddress("1.2.3.4.5", address);
  EXPECT_EQ((std::vector<int>{address[0], address[1], address[2], address[3]}), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_THROW(stack.TextToAddress("a.b.c.d", address), EConvertError);
  const uint8_t bytes[4] = {192, 168, 0, 255};
  EXPECT_EQ(stack.AddressToText(bytes), "192.168.0.255");
}

TEST_F(StackTest, ErrorTextHasTwoLinesAndKeepsTheTablesOddities) {
  // Each text is "Socket Error # " and the code, then CRLF, then the table's message exactly as it
  // is stored: a trailing space for 10035, no full stop for 10066, and nothing at all for 11001.
  EXPECT_EQ(stack.ErrorText(10061), "Socket Error # 10061\r\nConnection refused.");
  EXPECT_EQ(stack.ErrorText(10035), "Socket Error # 10035\r\nOperation would block. ");
  EXPECT_EQ(stack.ErrorText(10066), "Socket Error # 10066\r\nDirectory not empty");
  EXPECT_EQ(stack.ErrorText(11001), "Socket Error # 11001\r\n");
}

TEST_F(StackTest, ARefusedConnectionRaisesTheSocketErrorAndClosesTheClient) {
  TNetTCPClient client;
  client.Host = "127.0.0.1";
  client.Port = closedLoopbackPort();
  try {
    client.OpenConnection();
    FAIL() << "connected to a closed port";
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(e.SocketCode(), 10061);
    EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
  }
  // A failed connect leaves the client unconnected and its endpoint's socket closed.
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.Endpoint.IsOpen);
}

TEST_F(StackTest, WaitReadableOnAClosedHandleRaisesBeforeWaiting) {
  TNetSocketHandle handle;
  // The never-opened handle raises at once, so kWaitForever cannot hang the test.
  EXPECT_THROW(handle.WaitReadable(kWaitForever), ENetConnClosedGracefully);
}

TEST_F(StackTest, WaitListsAreLimitedTo64Sockets) {
  TNetSocketHandle handle;
  handle.OpenSocket();
  // The limit is on entries, not on distinct sockets: one socket repeated 64 times passes and 65
  // times raises. The zero timeout keeps the passing call from waiting.
  std::vector<TNetSocket> sixtyFour(64, handle.SocketId), sixtyFive(65, handle.SocketId);
  EXPECT_NO_THROW(stack.SockSelect(&sixtyFour, nullptr, nullptr, 0));
  EXPECT_THROW(stack.SockSelect(&sixtyFive, nullptr, nullptr, 0), ENetStackSetSizeExceeded);
}

TEST_F(StackTest, BindingAPortInUseRaisesCouldNotBind) {
  TNetSocketHandle first, second;
  first.OpenSocket();
  first.IP = "127.0.0.1";
  // No Port is set, so after binding the handle holds the port the system chose, which the second
  // handle then asks for.
  first.BindLocal();
  first.ListenQueue(1);
  EXPECT_GT(first.Port, 0);
  second.OpenSocket();
  second.IP = "127.0.0.1";
  second.Port = first.Port;
  try {
    second.BindLocal();
    FAIL() << "bound a port in use";
  } catch (const ENetCouldNotBindSocket& e) {
    EXPECT_STREQ(e.what(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_TRUE(second.IsOpen) << "the handle keeps its socket for its owner to close";
}

TEST(StackLibrary, AMissingLibraryOrOneWithoutSocketCallsIsRefused) {
  try {
    // The constructor loads the named library. One that cannot be loaded raises with its name in
    // the text, while FAKE_SOCKET_LIBRARY, which loads but lacks the socket calls, raises the
    // initialisation error instead.
    TNetStackWinsock missing("libno-such-sockets.so.1");
    FAIL();
  } catch (const ENetStackCanNotLoadWinsock& e) {
    EXPECT_STREQ(e.what(), "libno-such-sockets.so.1 could not be loaded.");
  }
  try {
    TNetStackWinsock wrong(FAKE_SOCKET_LIBRARY);
    FAIL();
  } catch (const ENetStackInitializationFailed& e) {
    EXPECT_STREQ(e.what(), "Winsock Initialization Error.");
  }
}

TEST(SharedStackLife, TheLastComponentFreesItAndTheNextLoadsItAgain) {
  FaultyStackScope scope;
  // Under FaultyStackScope, FaultyStack::created counts the stacks made. The two clients share one
  // stack, so users go to 2 while stacks stay at 1.
  ASSERT_EQ(StackUsers(), 0);
  {
    TNetTCPClient a;
    TNetTCPClient b;
    EXPECT_EQ(StackUsers(), 2);
    EXPECT_EQ(FaultyStack::created, 1);
  }
  // The instance is freed when its last user goes, so the next client makes a second stack.
  EXPECT_EQ(StackUsers(), 0);
  EXPECT_EQ(SharedStack(), nullptr);
  TNetTCPClient c;
  EXPECT_EQ(FaultyStack::created, 2);
}

TEST(SharedStackLife, AFailedLoadLeavesNoStackAndFailsTheComponent) {
  // The factory's exception leaves the component's constructor, and no user is counted for a
  // component that never came to be.
  SetStackFactory([] { return std::make_unique<TNetStackWinsock>("libno-such-sockets.so.1"); });
  EXPECT_THROW(TNetTCPClient client, ENetStackCanNotLoadWinsock);
  EXPECT_EQ(StackUsers(), 0);
  EXPECT_EQ(SharedStack(), nullptr);
  // A null factory brings back the default one, so the next component loads a stack again.
  SetStackFactory(nullptr);
  TNetTCPClient works;
  EXPECT_NE(SharedStack(), nullptr);
}

// Four threads each make and drop 200 clients; with those 800 comings and goings interleaved, the
// user count must still end at 0 and the instance be freed.
TEST(SharedStackLife, ComponentsComeAndGoOnManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        TNetTCPClient client;
        ASSERT_NE(SharedStack(), nullptr);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(StackUsers(), 0);
  EXPECT_EQ(SharedStack(), nullptr);
}

TEST(HostLookup, LocalhostInAnyCaseAndLiteralsNeedNoLookup) {
  FaultyStackScope scope;
  TNetTCPClient keeper;
  // Any case of localhost gives the loopback address and a dotted literal comes back unchanged;
  // FaultyStack::hostLookups staying 0 shows no lookup was made.
  for (const char* name : {"LOCALHOST", "localhost", "LocalHost"}) EXPECT_EQ(SharedStack()->LookupHost(name), "127.0.0.1");
  EXPECT_EQ(SharedStack()->LookupHost("10.0.0.1"), "10.0.0.1");
  EXPECT_EQ(FaultyStack::hostLookups, 0);
}

TEST(HostLookup, AnUnknownHostRaisesCode11001WithAnEmptySecondLine) {
  FaultyStackScope scope;
  // Makes the lookup of this one name fail, which the client reports as socket error 11001.
  FaultyStack::failLookupFor = "unknown.host.test";
  TNetTCPClient client;
  std::vector<TNetStatus> statuses;
  client.OnStatus = [&](TNetComponent*, TNetStatus status, const std::string&) { statuses.push_back(status); };
  client.Host = "unknown.host.test";
  client.Port = 21;
  try {
    client.OpenConnection();
    FAIL();
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(e.SocketCode(), 11001);
    EXPECT_EQ(e.Message(), "Socket Error # 11001\r\n");
  }
  EXPECT_EQ(statuses, (std::vector<TNetStatus>{stResolving, stDisconnecting, stDisconnected}))
      << "a name is resolved, and the socket opened for it is closed again";
  EXPECT_FALSE(client.IsConnected());
}

namespace {

#ifndef _WIN32
// The IPv4 addresses of a host as the system's own lookup tool lists them.
std::vector<std::string> addressesByGetent(const std::string& host) {
  std::vector<std::string> addresses;
  // getent ahostsv4 prints one line per address and socket type, with the address first and the
  // type second. The host is single-quoted so the shell passes it as one word.
  FILE* pipe = ::popen(("getent ahostsv4 '" + host + "'").c_str(), "r");
  if (!pipe) return addresses;
  char address[64], kind[64];
  // Reads the first two words of a line and skips the rest, and the next %63s skips the newline.
  // Each width leaves room for the terminating zero. Keeping only STREAM lines and dropping
  // repeats lists each address once, in the tool's order.
  while (std::fscanf(pipe, "%63s %63s%*[^\n]", address, kind) == 2)
    if (std::string(kind) == "STREAM" && std::find(addresses.begin(), addresses.end(), address) == addresses.end())
      addresses.push_back(address);
  ::pclose(pipe);
  return addresses;
}
#endif

// A local host whose name has several addresses.
class SeveralAddressesStack : public TNetStackWinsock {
 public:
  // Only several.test gets the fixed three addresses; any other name goes to the real lookup, so
  // localhost and literals still resolve.
  std::string LocalHostName() override { return "several.test"; }
  std::vector<std::string> HostToAddresses(const std::string& host) override {
    if (host != "several.test") return TNetStackWinsock::HostToAddresses(host);
    return {"192.168.1.20", "10.0.0.7", "127.0.1.1"};
  }
};

}  // namespace

TEST(LocalAddresses, ListEveryAddressOfTheHost) {
  TNetStackWinsock stack;
#ifdef _WIN32
  // No lookup tool of the system's own to compare with: the loopback name
  // gives the loopback address, and the host has at least one address.
  EXPECT_EQ(stack.HostToAddresses("localhost").front(), "127.0.0.1");
  EXPECT_FALSE(stack.LocalAddressList().empty());
#else
  // The stack's lookup must give the same addresses in the same order as the system tool, both for
  // the loopback name and for the machine's own name. The local list must equal the lookup of the
  // machine's own name.
  for (const std::string& host : {std::string("localhost"), stack.LocalHostName()})
    EXPECT_EQ(stack.HostToAddresses(host), addressesByGetent(host)) << host;
  EXPECT_EQ(stack.LocalAddressList(), addressesByGetent(stack.LocalHostName()));
#endif

  SeveralAddressesStack several;
  // The local list is the lookup of LocalHostName in its order, and FirstLocalAddress is its first
  // entry, which here is not a loopback address.
  EXPECT_EQ(several.LocalAddressList(), (std::vector<std::string>{"192.168.1.20", "10.0.0.7", "127.0.1.1"}));
  EXPECT_EQ(several.FirstLocalAddress(), "192.168.1.20");
}

}  // namespace orvella
