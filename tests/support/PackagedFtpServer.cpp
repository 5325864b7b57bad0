// Starts and stops tests/support/packaged-ftp-server for a test.
#include "tests/support/PackagedFtpServer.h"

#include "tests/support/ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace orvella {

namespace {

// The script is found only through ORV_SOURCE_DIR, with no relative fallback.
std::string scriptPath() { return std::string(ORV_SOURCE_DIR) + "/tests/support/packaged-ftp-server"; }

// Runs the script with the arguments; its standard output, and its exit
// status in status.
std::string runScript(const std::vector<std::string>& arguments, int& status) {
  // The child's standard output goes into a pipe. The parent reads it to the end, then waits for
  // the child to get the exit status.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe");
  std::vector<std::string> all = {"/usr/bin/python3", scriptPath()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers point into the strings in all, which stay alive until execv.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  // In the child, standard output becomes the pipe's write end, and both original ends are closed.
  // If execv fails, the child exits with 127 and writes nothing.
  if (child == 0) {
    ::dup2(pipeEnds[1], 1);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // The parent closed its write end just before this, so read reaches end of file once the child
  // has closed the pipe.
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  ::waitpid(child, &status, 0);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // Trailing line ends are stripped, so a one-line answer can be used directly as a message.
  return out;
}

}  // namespace

// Runs the script's check for the server and account. Exit status 0 means usable and gives "".
// Otherwise the script's output is the reason, or, if it printed nothing (as when execv fails), a
// message naming the script.
std::string PackagedFtpServer::WhyNot(const std::string& server, const std::string& user) {
  int status = 0;
  const std::string answer = runScript({"check", server, "--user", user}, status);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return answer.empty() ? "the launcher " + scriptPath() + " did not run" : answer;
}

// The same cleanup on failure as FtpTestServer: stop the server and remove the work folder, then
// rethrow, since no destructor will run.
PackagedFtpServer::PackagedFtpServer(const Options& options) : FOptions(options) {
  try {
    start();
  } catch (...) {
    stop();
    std::error_code ignored;
    if (!FWork.empty()) std::filesystem::remove_all(FWork, ignored);
    throw;
  }
}

// Reads the server's output file from the work folder and keeps only its last 600 bytes; a missing
// file gives "".
std::string PackagedFtpServer::logTail() const {
  std::ifstream in(FWork + "/server/" + FOptions.server + ".out", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return log.size() > 600 ? log.substr(log.size() - 600) : log;
}

// The server is stopped before its folders are removed; removal errors are ignored.
PackagedFtpServer::~PackagedFtpServer() {
  stop();
  std::error_code ignored;
  if (!FWork.empty()) std::filesystem::remove_all(FWork, ignored);
}

// Layout under the new temporary folder: root/ is served, server/ is the script's own work folder,
// and port receives the chosen port.
void PackagedFtpServer::start() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orv-ftpd-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for the FTP server");
  FWork = pattern;
  FRoot = FWork + "/root";
  std::filesystem::create_directory(FRoot);
  const std::string portFile = FWork + "/port";

  std::vector<std::string> arguments = {"/usr/bin/python3", scriptPath(), "run", FOptions.server,
                                        "--root", FRoot, "--work", FWork + "/server", "--port-file", portFile,
                                        "--user", FOptions.user, "--password", FOptions.password};
  // Each configuration line goes as its own --config pair, in the order given.
  for (const std::string& line : FOptions.config) {
    arguments.push_back("--config");
    arguments.push_back(line);
  }
  FPid = serverprocess::startTied(std::move(arguments));
  // Waits up to 60 seconds. A server that ended is already reaped; both failures add the end of
  // its log to the message.
  switch (serverprocess::waitForListening(FPid, portFile, 60, FPort)) {
    case serverprocess::Start::Listening: return;
    case serverprocess::Start::Ended: throw std::runtime_error(FOptions.server + " ended at start-up: " + logTail());
    case serverprocess::Start::TimedOut: break;
  }
  throw std::runtime_error(FOptions.server + " did not start listening: " + logTail());
}

// Sets FPid to -1, so a later call, such as the destructor's, does nothing.
void PackagedFtpServer::stop() {
  // The launcher stops the server it runs, by its process id, on SIGTERM.
  serverprocess::stop(FPid);
}

}  // namespace orvella
