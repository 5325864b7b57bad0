// Starts and stops scripts/ftp-server for a test.
#include "tests/support/FtpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

std::string defaultScriptPath() {
#ifdef ORV_SOURCE_DIR
  return std::string(ORV_SOURCE_DIR) + "/scripts/ftp-server";
#else
  return "scripts/ftp-server";
#endif
}

bool acceptsConnections(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

}  // namespace

FtpTestServer::FtpTestServer() : FtpTestServer(Options()) {}

FtpTestServer::FtpTestServer(const Options& options) : FOptions(options) {
  if (FOptions.scriptPath.empty()) FOptions.scriptPath = defaultScriptPath();
  try {
    start();
  } catch (...) {
    stop();
    if (!FWorkDir.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(FWorkDir, ignored);
    }
    throw;
  }
}

FtpTestServer::~FtpTestServer() {
  stop();
  std::error_code ignored;
  if (!FWorkDir.empty()) std::filesystem::remove_all(FWorkDir, ignored);
}

void FtpTestServer::start() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orv-ftp-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for the FTP server");
  FWorkDir = pattern;
  FHome = FWorkDir + "/home";
  std::filesystem::create_directory(FHome);
  const std::string portFile = FWorkDir + "/port";

  std::vector<std::string> arguments = {"/usr/bin/python3", FOptions.scriptPath, "--home", FHome,
                                        "--user", FOptions.user, "--password", FOptions.password,
                                        "--port", "0", "--port-file", portFile};
  arguments.insert(arguments.end(), FOptions.extraArguments.begin(), FOptions.extraArguments.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  FPid = ::fork();
  if (FPid < 0) throw std::runtime_error("cannot start the FTP server");
  if (FPid == 0) {
    // The server must not outlive a test program that dies.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      throw std::runtime_error("the FTP server ended at start-up (" + FOptions.scriptPath + ")");
    }
    std::ifstream in(portFile);
    if (in >> FPort && FPort > 0 && acceptsConnections(FPort)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("the FTP server did not start listening");
}

void FtpTestServer::stop() {
  if (FPid <= 0) return;
  ::kill(FPid, SIGTERM);
  int status;
  for (int i = 0; i < 250; ++i) {
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(FPid, SIGKILL);
  ::waitpid(FPid, &status, 0);
  FPid = -1;
}
