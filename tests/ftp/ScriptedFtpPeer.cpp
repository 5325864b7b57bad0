// The scripted FTP peer's sockets and steps.
#include "tests/ftp/ScriptedFtpPeer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "ftp/NetFTP.h"
#include "tests/support/TestSockets.h"

namespace orvella {

using namespace testsockets;

namespace {

// The wait for every readable() check here, in milliseconds: a step with no answer within 10 s
// ends with "<timeout>" or a recorded error instead of blocking the test.
constexpr int kWaitMs = 10000;

int listenOnLoopback(int& port) {
  int s = newSocket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 4) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("scripted peer: cannot listen");
  port = ntohs(address.sin_port);
  return s;
}

bool readable(int socket) { return waitReadable(socket, kWaitMs); }

// True when a wait on the socket reports a failed connection. Wine's receive
// gives 0 for a reset connection whose bytes were all read, as for an orderly
// close; only the wait tells the two apart there.
bool failedConnection(int socket) {
#ifdef _WIN32
  // A zero timeout reads only the events already pending, so this check never waits.
  WSAPOLLFD entry{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  return WSAPoll(&entry, 1, 0) == 1 && (entry.revents & POLLERR) != 0;
#else
  (void)socket;
  // Here a reset shows as a negative receive instead, which connectionWasReset then sorts out.
  return false;
#endif
}

bool connectionWasReset() {
#ifdef _WIN32
  return WSAGetLastError() == WSAECONNRESET;
#else
  return errno == ECONNRESET;
#endif
}

// Setting -1 makes a second call harmless, e.g. closeData by the script and then the thread's own
// cleanup.
void closeAndForget(int& socket) {
  if (socket >= 0) closeSocket(socket);
  socket = -1;
}

}  // namespace

// The listener exists before the constructor returns, so port() is valid at once and a client that
// connects before the thread runs waits in the listen queue.
ScriptedFtpPeer::ScriptedFtpPeer(Script script) {
  FListener = listenOnLoopback(FPort);
  // Any exception from a step such as expect ends the script but still reaches the cleanup below,
  // whose close of the control connection lets the client see the end.
  FThread = std::thread([this, script] {
    if (!readable(FListener)) {
      fail("no client connected");
      return;
    }
    FControl = acceptOn(FListener);
    try {
      script(*this);
    } catch (const std::exception& e) {
      fail(std::string("script stopped: ") + e.what());
    }
    closeAndForget(FData);
    closeAndForget(FDataListener);
    closeAndForget(FControl);
  });
}

// Joins first, since the thread may still be waiting on FListener for the client.
ScriptedFtpPeer::~ScriptedFtpPeer() {
  finish();
  closeAndForget(FListener);
}

void ScriptedFtpPeer::finish() {
  if (FThread.joinable()) FThread.join();
}

void ScriptedFtpPeer::fail(const std::string& message) { FErrors.push_back(message); }

void ScriptedFtpPeer::send(const std::string& text) {
  if (sendBytes(FControl, text.data(), text.size()) != static_cast<long>(text.size()))
    fail("could not send: " + text);
}

// Lines come out of FPending before any new read, so replies that arrive together are returned one
// per call. A partial line without CR LF is never returned: the call gives "<timeout>" or
// "<closed>" instead.
std::string ScriptedFtpPeer::readLine(int socket) {
  for (;;) {
    size_t end = FPending.find("\r\n");
    if (end != std::string::npos) {
      std::string line = FPending.substr(0, end);
      FPending.erase(0, end + 2);
      return line;
    }
    char buffer[4096];
    if (!readable(socket)) return "<timeout>";
    long n = receiveBytes(socket, buffer, sizeof buffer);
    if (n <= 0) return "<closed>";
    FPending.append(buffer, static_cast<size_t>(n));
  }
}

std::string ScriptedFtpPeer::command() {
  std::string line = readLine(FControl);
  FCommands.push_back(line);
  return line;
}

// Throws after recording, so the script stops at the first mismatch instead of running on against
// an unexpected client.
void ScriptedFtpPeer::expect(const std::string& line) {
  std::string got = command();
  if (got != line) {
    fail("expected \"" + line + "\", got \"" + got + "\"");
    throw std::runtime_error("unexpected command");
  }
}

void ScriptedFtpPeer::login() {
  send("220 scripted peer ready\r\n");
  reply("user 286542-gbmvtq", "331 Password required.\r\n");
  reply("pass vintra5839", "230 Logged in.\r\n");
  reply("type I", "200 Type set to I.\r\n");
  reply("syst", "215 UNIX Type: L8\r\n");
}

// Any earlier data listener is closed first, so each passive transfer gets a fresh port.
int ScriptedFtpPeer::openData() {
  closeAndForget(FDataListener);
  int port = 0;
  FDataListener = listenOnLoopback(port);
  return port;
}

void ScriptedFtpPeer::acceptData() {
  if (!readable(FDataListener)) {
    fail("no data connection came");
    throw std::runtime_error("no data connection");
  }
  FData = acceptOn(FDataListener);
}

void ScriptedFtpPeer::closeDataListener() { closeAndForget(FDataListener); }

// Binding the local side to `from` before connecting makes the client see the data connection come
// from that address.
void ScriptedFtpPeer::connectData(int port, const std::string& from) {
  closeAndForget(FData);
  FData = newSocket();
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  remote.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(FData, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(FData, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    fail("could not connect to the client's data port from " + from);
    throw std::runtime_error("no data connection");
  }
}

// False when nothing arrives within the wait or when a byte arrives; true only when the read
// reports the end of the connection or an error.
bool ScriptedFtpPeer::dataClosedByClient() {
  char byte;
  return readable(FData) && receiveBytes(FData, &byte, 1) <= 0;
}

// Only the last two fields make the port, and the address fields are not checked: "PORT
// 127,0,0,1,4,1" gives 4 * 256 + 1 = 1025.
int ScriptedFtpPeer::portOfPortCommand(const std::string& line) {
  int fields[6];
  if (std::sscanf(line.c_str(), "PORT %d,%d,%d,%d,%d,%d", &fields[0], &fields[1], &fields[2], &fields[3],
                  &fields[4], &fields[5]) != 6)
    return -1;
  return fields[4] * 256 + fields[5];
}

// The backlog is set to 0, and the two filler connections then occupy the queue.
ScriptedFtpPeer::FullListener::FullListener() {
  FListener = listenOnLoopback(FPort);
  ::listen(FListener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(FPort));
  for (int i = 0; i < 2; ++i) {
    const int s = newSocket(true);
    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    FFillers.push_back(s);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the fillers' handshakes complete on their own
}

ScriptedFtpPeer::FullListener::~FullListener() {
  for (int s : FFillers) closeSocket(s);
  closeAndForget(FListener);
}

// The deadline and `done` are checked before each wait of at most 50 ms, so the call returns about
// 50 ms after either one. Accepted sockets join FFillers, so the destructor closes them.
void ScriptedFtpPeer::FullListener::drain(int milliseconds, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0 || (done && done())) return;
    if (!waitReadable(FListener, static_cast<int>(std::min<int64_t>(left, 50)))) continue;
    const int s = acceptOn(FListener);
    if (s >= 0) FFillers.push_back(s);
  }
}

// One send may take only part of the bytes, hence the loop. A failed send records an error and
// returns without throwing, so the script goes on.
void ScriptedFtpPeer::sendData(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    long n = sendBytes(FData, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) {
      fail("data send failed");
      return;
    }
    sent += static_cast<size_t>(n);
  }
}

// A receive of 0 or less counts as the client's close. A timed-out wait records an error and
// returns what had arrived so far.
std::string ScriptedFtpPeer::receiveDataUntilClosed() {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    if (!readable(FData)) {
      fail("data connection was not closed by the client");
      return bytes;
    }
    long n = receiveBytes(FData, buffer, sizeof buffer);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// failedConnection runs before each receive, so a receive of 0 can still be told apart as "reset".
// A negative receive that is no reset gives "error". afterFirstBytes runs only after the first
// receive that got bytes.
std::string ScriptedFtpPeer::dataEnding(const std::function<void()>& afterFirstBytes) {
  char buffer[65536];
  bool first = true;
  for (;;) {
    if (!readable(FData)) return "open";
    const bool failed = failedConnection(FData);
    const long n = receiveBytes(FData, buffer, sizeof buffer);
    if (n == 0) return failed ? "reset" : "end of data";
    if (n < 0) return connectionWasReset() ? "reset" : "error";
    if (first && afterFirstBytes) afterFirstBytes();
    first = false;
  }
}

void ScriptedFtpPeer::closeData() { closeAndForget(FData); }

// Only the two markers end the loop, and command() has recorded every other line.
bool ScriptedFtpPeer::waitForClientClose() {
  // Anything the client still sends is recorded, and so is the close.
  for (;;) {
    const std::string line = command();
    if (line == "<closed>") return true;
    if (line == "<timeout>") return false;
  }
}

// Closing the listener frees the port, so a connect to it is refused unless something else takes
// the port first.
int ScriptedFtpPeer::unusedPort() {
  int port = 0;
  int s = listenOnLoopback(port);
  closeSocket(s);
  return port;
}

// The port is split into its high and low bytes: 1025 gives "4,1".
std::string ScriptedFtpPeer::passiveReply(int port, const std::string& host) {
  return "227 Entering Passive Mode (" + host + "," + std::to_string(port / 256) + "," + std::to_string(port % 256) +
         ").\r\n";
}

// The account must match what login() expects, or its expect on the user line fails.
void setUpClient(TNetFTP& ftp, int port) {
  ftp.Host = "127.0.0.1";
  ftp.Port = port;
  ftp.User = "286542-gbmvtq";
  ftp.Password = "vintra5839";
  ftp.Passive = true;
}

}  // namespace orvella
