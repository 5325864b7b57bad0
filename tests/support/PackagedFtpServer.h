// One of Debian's FTP servers (proftpd, vsftpd, pure-ftpd) for one test, run
// by tests/support/packaged-ftp-server as the user running the test, on a
// free loopback port, serving a fresh temporary root folder; stopped by its
// process id and its folders removed when destroyed. Linux only.
//
//   const std::string reason = PackagedFtpServer::WhyNot("vsftpd", user);
//   if (!reason.empty()) GTEST_SKIP() << reason;
//   PackagedFtpServer server({"proftpd"});      // throws std::runtime_error
//   ftp.Port = server.port(); ... files under server.root() ...
//
// Threading: create and destroy on one thread.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella {

class PackagedFtpServer {
 public:
  struct Options {
    std::string server;                        // "proftpd", "vsftpd" or "pure-ftpd"
    std::string user = "286542-gbmvtq";        // the program's fixed account
    std::string password = "vintra5839";
    std::vector<std::string> config;           // extra configuration lines (options for pure-ftpd)
  };

  // Why the server cannot serve the account here (not installed nor
  // unpacked, running as root, a user namespace or a compiler the server's
  // start needs and the system lacks), or "".
  static std::string WhyNot(const std::string& server, const std::string& user);

  explicit PackagedFtpServer(const Options& options);
  ~PackagedFtpServer();
  PackagedFtpServer(const PackagedFtpServer&) = delete;
  PackagedFtpServer& operator=(const PackagedFtpServer&) = delete;

  int port() const { return FPort; }
  const std::string& root() const { return FRoot; }  // the folder served, as the server names it too
  const std::string& user() const { return FOptions.user; }
  const std::string& password() const { return FOptions.password; }
  pid_t pid() const { return FPid; }
  // Stops the server now (the destructor then only cleans up).
  void stop();

 private:
  void start();
  std::string logTail() const;  // the end of the server's own output, for a start that failed

  Options FOptions;
  std::string FWork;  // holds root/, the server's configuration and logs
  std::string FRoot;
  int FPort = 0;
  pid_t FPid = -1;
};

}  // namespace orvella
