// A peer that goes silent: an operation blocked on it ends either because
// another thread breaks the connection off (ENetConnectionBrokenOff; the
// client is then freed by the thread that used it) or because its ReadTimeout
// runs out (ENetReadTimeout). A signal that interrupts a waiting connect is
// no failure.
#include <gtest/gtest.h>
#include <pthread.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "tests/ftp/FaultyStack.h"
#include "tests/ftp/ScriptedFtpPeer.h"

namespace orvella {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough that only a break-off can end the wait within it.
constexpr auto kHangBound = std::chrono::seconds(5);

struct BlockedCase {
  const char* name;
  // The peer's part; it calls stalled() when it goes silent.
  std::function<void(ScriptedFtpPeer&, const std::function<void()>& stalled)> peer;
  // What the client does on its own thread (after setUp).
  std::function<void(TNetFTP&)> operation;
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

void loginAndPassive(ScriptedFtpPeer& p) {
  p.login();
  p.reply("PASV", ScriptedFtpPeer::passiveReply(p.openData()));
}

// Where the client waits for the peer. Each peer calls stalled() when it goes
// silent.
const BlockedCase kBlockedCases[] = {
        BlockedCase{"InTheGreeting", [](ScriptedFtpPeer&, const std::function<void()>& stalled) { stalled(); },
                    [](TNetFTP& ftp) { ftp.OpenSession(); }},
        BlockedCase{"InADownload",
                    [](ScriptedFtpPeer& p, const std::function<void()>& stalled) {
                      loginAndPassive(p);
                      p.expect("retr big.bin");
                      p.acceptData();
                      p.send("150 Here it comes.\r\n");
                      p.sendData("the first bytes");
                      stalled();
                    },
                    [](TNetFTP& ftp) {
                      ftp.OpenSession();
                      TNetMemoryStream stream;
                      ftp.DownloadStream("big.bin", stream);
                    }},
        BlockedCase{"InAnUploadThePeerDoesNotRead",
                    [](ScriptedFtpPeer& p, const std::function<void()>& stalled) {
                      loginAndPassive(p);
                      p.expect("APPE backup.zip");
                      p.acceptData();
                      p.send("150 Go ahead.\r\n");
                      stalled();
                    },
                    [](TNetFTP& ftp) {
                      ftp.OpenSession();
                      // More than every socket buffer on the way holds.
                      TNetMemoryStream stream(std::string(64 << 20, 'z'));
                      ftp.UploadStream(stream, "backup.zip", true);
                    }},
        BlockedCase{"InActiveModeWaitingForTheServer",
                    [](ScriptedFtpPeer& p, const std::function<void()>& stalled) {
                      p.login();
                      p.command();  // PORT
                      p.send("200 PORT ok.\r\n");
                      p.reply("retr big.bin", "150 Opening.\r\n");
                      stalled();
                    },
                    [](TNetFTP& ftp) {
                      ftp.Passive = false;
                      ftp.OpenSession();
                      TNetMemoryStream stream;
                      ftp.DownloadStream("big.bin", stream);
                    }},
        BlockedCase{"InTheClosingReply",
                    [](ScriptedFtpPeer& p, const std::function<void()>& stalled) {
                      loginAndPassive(p);
                      p.expect("retr small.bin");
                      p.acceptData();
                      p.send("150 Here it comes.\r\n");
                      p.sendData("all of it");
                      p.closeData();
                      stalled();
                    },
                    [](TNetFTP& ftp) {
                      ftp.OpenSession();
                      TNetMemoryStream stream;
                      ftp.DownloadStream("small.bin", stream);
                    }}};

std::string caseName(const testing::TestParamInfo<BlockedCase>& info) { return info.param.name; }

class BreakOff : public testing::TestWithParam<BlockedCase> {};

TEST_P(BreakOff, EndsTheBlockedOperationWithAnError) {
  const BlockedCase& c = GetParam();
  std::promise<void> stalledPromise;
  std::future<void> stalled = stalledPromise.get_future();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    c.peer(p, [&] { stalledPromise.set_value(); });
    p.waitForClientClose();
  });

  std::promise<TNetFTP*> clientPromise;
  std::future<TNetFTP*> client = clientPromise.get_future();
  std::atomic<bool> brokenOff{false};
  std::string outcome;
  std::thread worker([&] {
    TNetFTP ftp;
    setUpClient(ftp, peer.port());
    clientPromise.set_value(&ftp);
    try {
      c.operation(ftp);
      outcome = "ended normally";
    } catch (const ENetConnectionBrokenOff& e) {
      outcome = e.Message();
    } catch (const std::exception& e) {
      outcome = std::string("other error: ") + e.what();
    }
    // The window frees the client only after BreakOff returned.
    while (!brokenOff) std::this_thread::yield();
  });  // the client is freed here, on its own thread

  TNetFTP* ftp = client.get();
  ASSERT_EQ(stalled.wait_for(kHangBound), std::future_status::ready) << "the peer never went silent";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the client block
  const auto start = Clock::now();
  ftp->BreakOff();
  ftp->BreakOff();  // idempotent
  brokenOff = true;
  worker.join();
  EXPECT_LT(Clock::now() - start, kHangBound) << "the blocked call did not end";
  EXPECT_EQ(outcome, "Connection broken off.");
  peer.finish();
}

INSTANTIATE_TEST_SUITE_P(Blocked, BreakOff, testing::ValuesIn(kBlockedCases), caseName);

class ReadTimeout : public testing::TestWithParam<BlockedCase> {};

TEST_P(ReadTimeout, EndsTheOperationWhenThePeerStaysSilent) {
  const BlockedCase& c = GetParam();
  ScriptedFtpPeer peer([&](ScriptedFtpPeer& p) {
    c.peer(p, [] {});
    p.waitForClientClose();
  });
  TNetFTP ftp;
  setUpClient(ftp, peer.port());
  ftp.ReadTimeout = 300;
  const auto start = Clock::now();
  try {
    c.operation(ftp);
    FAIL() << "ended normally";
  } catch (const ENetReadTimeout& e) {
    EXPECT_EQ(e.SocketCode(), 10060);
    EXPECT_EQ(e.Message(), "Socket Error # 10060\r\nConnection timed out.");
  }
  // Also for the data connection: the transfer hands its bound on.
  EXPECT_LT(Clock::now() - start, kHangBound);
  EXPECT_EQ(ftp.DataChannel, nullptr);
  ftp.HangUp();
  peer.finish();
  EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
}

INSTANTIATE_TEST_SUITE_P(Blocked, ReadTimeout, testing::ValuesIn(kBlockedCases), caseName);

TEST(ReadTimeoutDefault, IsAtMostTwoMinutes) {
  TNetFTP ftp;
  EXPECT_GT(ftp.ReadTimeout, 0);
  EXPECT_LE(ftp.ReadTimeout, 120000);
}

TEST(BreakOffClient, IsHarmlessWhenNothingIsConnectedAndRefusesLaterWork) {
  TNetFTP ftp;
  ftp.BreakOff();
  EXPECT_FALSE(ftp.IsConnected());
  // Refused before anything reaches the network: nothing listens there.
  setUpClient(ftp, ScriptedFtpPeer::unusedPort());
  EXPECT_THROW(ftp.OpenSession(), ENetConnectionBrokenOff);
  EXPECT_FALSE(ftp.IsConnected());
}

// A connect to a full listener waits until it is broken off.
TEST(BreakOffClient, EndsAConnectThatWaitsForTheServer) {
  ScriptedFtpPeer::FullListener listener;
  TNetTCPClient client;
  client.Host = "127.0.0.1";
  client.Port = listener.port();
  std::string outcome;
  std::thread worker([&] {
    try {
      client.OpenConnection();
      outcome = "connected";
    } catch (const ENetConnectionBrokenOff& e) {
      outcome = e.Message();
    } catch (const std::exception& e) {
      outcome = std::string("other error: ") + e.what();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  client.BreakOff();
  worker.join();
  EXPECT_LT(Clock::now() - start, kHangBound);
  EXPECT_EQ(outcome, "Connection broken off.");
  EXPECT_FALSE(client.IsConnected());
}

// A break-off that comes before the connect has started (here during the
// name look-up) still ends it: the connect fails at once, without ever
// waiting for the server, which would not answer.
TEST(BreakOffClient, EndsAConnectThatHadNotStartedYet) {
  FaultyStackScope faulty;
  ScriptedFtpPeer::FullListener listener;
  TNetTCPClient client;
  client.Host = "ftp.orvella.test";
  client.Port = listener.port();
  FaultyStack::lookUp = [&](const std::string&) {
    client.BreakOff();
    return std::string("127.0.0.1");
  };
  EXPECT_THROW(client.OpenConnection(), ENetConnectionBrokenOff);
  EXPECT_EQ(FaultyStack::lastConnectCode, 10004) << "the connect waited for the server";
  EXPECT_FALSE(client.IsConnected());
}

#ifndef _WIN32  // Windows has no signals that interrupt a call
// The signal's handler is installed without SA_RESTART, so the connect call
// itself returns early while the connection goes on.
TEST(SignalDuringConnect, IsNoFailure) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  ScriptedFtpPeer::FullListener listener;
  TNetTCPClient client;
  client.Host = "127.0.0.1";
  client.Port = listener.port();
  std::string outcome;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      client.OpenConnection();
      outcome = "connected";
    } catch (const std::exception& e) {
      outcome = e.what();
    }
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::pthread_kill(worker.native_handle(), SIGUSR1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  listener.drain(4500, [&] { return done.load(); });  // the client's next SYN finds room
  worker.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(outcome, "connected");
  EXPECT_TRUE(client.IsConnected());
  client.HangUp();
}

#endif

}  // namespace

}  // namespace orvella
