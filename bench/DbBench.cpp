// orvella-bench backup SERVER DATABASE-PATH BACKUP-FILE: asks the server for a
// backup exactly as the program does, then reads the service's output to its
// end, so the exit status tells a finished backup (0) from a failed one (1,
// with the error's text on standard error). Prints the elapsed time.
#include <chrono>
#include <cstdio>

#include "bench/BenchCommands.h"
#include "dbservice/DbServices.h"

namespace orvella {

int benchBackup(const BenchArgs& args) {
  const auto started = std::chrono::steady_clock::now();
  std::size_t lines = 0;
  try {
    TDbBackupService backup;
    backup.SetServerName(args[0]);
    backup.SetProtocol(TProtocol::TCP);
    backup.SetLoginPrompt(false);
    backup.SetParams({"user_name=SYSDBA", "password=bramblefx"});
    backup.Attach();
    backup.SetDatabaseName(args[1]);
    backup.BackupFile().Clear();
    backup.BackupFile().Add(args[2]);
    backup.SetVerbose(true);
    backup.ServiceStart();
    lines = backup.ReadOutputToEnd().size();
    if (backup.Active()) backup.Detach();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("backup finished: %zu output lines in %.3f s\n", lines, seconds);
  return 0;
}

}  // namespace orvella
