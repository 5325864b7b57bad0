// A real FTP server for one test: starts scripts/ftp-server on a free loopback
// port with a fresh temporary home, waits until it accepts connections, and
// stops it (by its process id) and removes the home when destroyed.
//
//   FtpTestServer server;                    // throws std::runtime_error on failure
//   ftp.Host = "127.0.0.1"; ftp.Port = server.port();
//   ftp.User = server.user(); ftp.Password = server.password();
//   ... files appear under server.home() ...
//
// Self-contained (no Qt, no test framework): any test program can compile the
// .cpp. It finds the script through ORV_SOURCE_DIR, or through the path given.
//
// Threading: create and destroy on one thread; the accessors are read-only.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella {

class FtpTestServer {
 public:
  struct Options {
    std::string user = "286542-gbmvtq";
    std::string password = "vintra5839";
    std::vector<std::string> extraArguments;  // passed on to the script
    std::string scriptPath;                   // empty: ORV_SOURCE_DIR/scripts/ftp-server
  };

  FtpTestServer();
  explicit FtpTestServer(const Options& options);
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  int port() const { return FPort; }
  const std::string& home() const { return FHome; }  // the account's root folder
  const std::string& user() const { return FOptions.user; }
  const std::string& password() const { return FOptions.password; }
  pid_t pid() const { return FPid; }

  // Stops the server now (the destructor then only cleans up).
  void stop();

 private:
  void start();

  Options FOptions;
  std::string FWorkDir;  // holds home/ and the port file
  std::string FHome;
  int FPort = 0;
  pid_t FPid = -1;
};

}  // namespace orvella
