// Starts and stops scripts/ftp-server for a test.
#include "tests/support/FtpTestServer.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/TestSockets.h"
#ifndef _WIN32
#include "tests/support/ServerProcess.h"
#endif

namespace orvella {

namespace {

// An absolute path under the source tree when ORV_SOURCE_DIR is defined; otherwise a path relative
// to the current directory.
std::string defaultScriptPath() {
#ifdef ORV_SOURCE_DIR
  return std::string(ORV_SOURCE_DIR) + "/scripts/ftp-server";
#else
  return "scripts/ftp-server";
#endif
}

}  // namespace

// The default options: the built-in account, no extra arguments and the default script.
FtpTestServer::FtpTestServer() : FtpTestServer(Options()) {}

// No destructor runs for a constructor that throws, so the catch must stop any server already
// started and remove the work folder itself before rethrowing.
FtpTestServer::FtpTestServer(const Options& options) : FOptions(options) {
  // Filled in here so that start and the error messages always see a real path.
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

// Stops first, so that the server no longer uses the folder when it is removed; removal errors are
// ignored so that the destructor cannot throw.
FtpTestServer::~FtpTestServer() {
  stop();
  std::error_code ignored;
  if (!FWorkDir.empty()) std::filesystem::remove_all(FWorkDir, ignored);
}

#ifdef _WIN32

// A program under Wine cannot start the Linux server itself: it asks the
// launcher (tests/support/ftp-launcher, started by CTest before the FTP
// tests) over loopback, which starts and stops scripts/ftp-server for it.
namespace {

// Reads the launcher's port from the file under the build folder and connects on loopback. It
// sends the request as one line and returns the reply's first line without its newline. A
// connection that closes without a reply gives "".
std::string askLauncher(const std::string& request) {
  std::ifstream portFile(std::string(ORV_BINARY_DIR) + "/ftp-launcher/port");
  int port = 0;
  if (!(portFile >> port)) throw std::runtime_error("the FTP server launcher is not running");
  const int s = testsockets::newSocket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    testsockets::closeSocket(s);
    throw std::runtime_error("cannot reach the FTP server launcher");
  }
  const std::string line = request + "\n";
  testsockets::sendBytes(s, line.data(), line.size());
  std::string reply;
  char buffer[1024];
  long n;
  // Reading stops at the first newline or when a receive gives 0 or less, whichever comes first.
  while (reply.find('\n') == std::string::npos && (n = testsockets::receiveBytes(s, buffer, sizeof buffer)) > 0)
    reply.append(buffer, static_cast<size_t>(n));
  testsockets::closeSocket(s);
  return reply.substr(0, reply.find('\n'));
}

// Splits on tabs and always gives at least one field: "ok\t21" gives {"ok", "21"}, and "" gives
// {""}.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

}  // namespace

void FtpTestServer::start() {
  // A tab-separated request: the word start, the user, the password, then each extra argument as
  // its own field.
  std::string request = "start\t" + FOptions.user + "\t" + FOptions.password;
  for (const std::string& argument : FOptions.extraArguments) request += "\t" + argument;
  const std::vector<std::string> reply = fields(askLauncher(request));
  // A good reply has exactly four fields: ok, port, home and process id. Otherwise the second
  // field, when there is one, is taken as the reason.
  if (reply.size() != 4 || reply[0] != "ok")
    throw std::runtime_error("the FTP server did not start: " + (reply.size() > 1 ? reply[1] : reply[0]));
  FPort = std::stoi(reply[1]);
  FHome = "Z:" + reply[2];  // the machine's root folder as Wine shows it
  FPid = std::stoi(reply[3]);
}

// FPid goes to -1 after the stop request, so a later stop, such as the destructor's after an
// explicit stop, sends nothing.
void FtpTestServer::stop() {
  if (FPid <= 0) return;
  askLauncher("stop\t" + std::to_string(FPid));
  FPid = -1;
}

#else

void FtpTestServer::start() {
  // mkdtemp replaces the XXXXXX in place, hence the writable pattern.data(); the home folder and
  // the port file both go inside the new folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "orv-ftp-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for the FTP server");
  FWorkDir = pattern;
  FHome = FWorkDir + "/home";
  std::filesystem::create_directory(FHome);
  const std::string portFile = FWorkDir + "/port";

  // Port 0 makes the server pick a free port and write it into the port file, where
  // waitForListening reads it.
  std::vector<std::string> arguments = {"/usr/bin/python3", FOptions.scriptPath, "--home", FHome,
                                        "--user", FOptions.user, "--password", FOptions.password,
                                        "--port", "0", "--port-file", portFile};
  arguments.insert(arguments.end(), FOptions.extraArguments.begin(), FOptions.extraArguments.end());
  FPid = serverprocess::startTied(std::move(arguments));
  // Waits up to 30 seconds. Listening returns with FPort set, and Ended has already reaped the
  // child and set FPid to -1. TimedOut falls through to the throw with FPid still set, so the
  // constructor's catch stops the server.
  switch (serverprocess::waitForListening(FPid, portFile, 30, FPort)) {
    case serverprocess::Start::Listening: return;
    case serverprocess::Start::Ended:
      throw std::runtime_error("the FTP server ended at start-up (" + FOptions.scriptPath + ")");
    case serverprocess::Start::TimedOut: break;
  }
  throw std::runtime_error("the FTP server did not start listening");
}

// serverprocess::stop sends SIGTERM, waits up to five seconds before SIGKILL, and sets FPid to -1,
// so a second call does nothing.
void FtpTestServer::stop() { serverprocess::stop(FPid); }

#endif

}  // namespace orvella
