// ftp-get and ftp-put: one passive, binary transfer through the FTP client, as
// the program makes them (login, type I, retr / STOR, no closing command);
// with --tls, on encrypted control and data connections.
// Exit status 0 only when the server confirmed the transfer. ftp-get prints
// how long the transfer took and how much longer the file took to be on the
// disk (the final flush every download ends with).
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "bench/BenchCommands.h"
#include "ftp/NetException.h"
#include "ftp/NetFTP.h"
#include "ftp/NetGlobal.h"

namespace orvella {

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

enum class Transfer { get, put };

int run(Transfer transfer, const BenchArgs& allArgs) {
  const bool tls = allArgs.size() > 6 && allArgs[0] == "--tls";
  const BenchArgs args(allArgs.begin() + (tls ? 1 : 0), allArgs.end());
  const std::string& host = args[0];
  const std::string& user = args[2];
  const std::string& password = args[3];
  int32_t port = 0;
  if (!TryStrToInt(args[1], port) || port <= 0 || port > 65535) {
    std::fprintf(stderr, "orvella-bench: not a port: %s\n", args[1].c_str());
    return 2;
  }
  try {
    TNetFTP ftp;
    ftp.Host = host;
    ftp.Port = port;
    ftp.User = user;
    ftp.Password = password;
    ftp.Passive = true;
    ftp.UseTls = tls;
    ftp.OpenSession();
    ftp.TransferType(ftBinary);
    if (transfer == Transfer::get) {
      // As DownloadFile does it, with the two parts timed apart: the
      // transfer, and the wait until every byte is on the disk.
      const auto started = Clock::now();
      TNetFileStream file(args[5], TNetFileStream::fmCreate);
      ftp.DownloadStream(args[4], file);
      const auto received = Clock::now();
      file.Close();
      std::printf("received %.3f s, on the disk %.3f s later\n", seconds(received - started),
                  seconds(Clock::now() - received));
    } else {
      ftp.UploadFile(args[4], args[5], false);
    }
    ftp.HangUp();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvella-bench: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int benchFtpGet(const BenchArgs& args) { return run(Transfer::get, args); }
int benchFtpPut(const BenchArgs& args) { return run(Transfer::put, args); }

}  // namespace orvella
