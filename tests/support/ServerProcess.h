// A server program that a test starts on Linux: a child of the test program
// that ends with it, found listening on the loopback port it writes into a
// file, and stopped by its process id.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvella {

namespace serverprocess {

inline bool acceptsConnections(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

// Starts `arguments` (a full path first); the system ends the child when the
// test program dies, so that no server outlives a crashed test.
inline pid_t startTied(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start the FTP server");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

enum class Start { Listening, Ended, TimedOut };

// Waits until the child `pid` has written its port into `portFile` and
// accepts connections there, for at most `seconds`. A child that ended is
// reaped and `pid` becomes -1.
inline Start waitForListening(pid_t& pid, const std::string& portFile, int seconds, int& port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return Start::Ended;
    }
    std::ifstream in(portFile);
    if (in >> port && port > 0 && acceptsConnections(port)) return Start::Listening;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Start::TimedOut;
}

// SIGTERM, five seconds to end, then SIGKILL; `pid` becomes -1.
inline void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status;
  for (int i = 0; i < 250; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace serverprocess

}  // namespace orvella
