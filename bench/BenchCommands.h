// The subcommands of orvella-bench. Each takes the arguments after its name
// and returns the process exit status: 0 only when the engine finished the
// work and the peer confirmed it.
#pragma once

#include <string>
#include <vector>

namespace orvella {

using BenchArgs = std::vector<std::string>;

int benchFtpGet(const BenchArgs& args);  // [--tls] HOST PORT USER PASSWORD REMOTE LOCAL
int benchFtpPut(const BenchArgs& args);  // [--tls] HOST PORT USER PASSWORD LOCAL REMOTE
int benchBackup(const BenchArgs& args);  // SERVER DATABASE-PATH BACKUP-FILE
int benchZip(const BenchArgs& args);     // ARCHIVE BASE-DIR MASK

}  // namespace orvella
