// orvella-bench: dispatches to the subcommand named by the first argument.
#include "bench/BenchCommands.h"

#include <cstdio>
#include <cstring>

namespace orvella {

namespace {

// argumentCount counts the positional arguments only; when the command's option leads, one more
// argument is expected, and run still receives it at the front of its arguments.
struct Command {
  const char* name;
  const char* usage;
  int (*run)(const BenchArgs&);
  size_t argumentCount;
  const char* option;  // an optional leading flag, or nullptr
};

const Command kCommands[] = {
    {"ftp-get", "[--tls] HOST PORT USER PASSWORD REMOTE LOCAL", benchFtpGet, 6, "--tls"},
    {"ftp-put", "[--tls] HOST PORT USER PASSWORD LOCAL REMOTE", benchFtpPut, 6, "--tls"},
    {"backup", "SERVER DATABASE-PATH BACKUP-FILE", benchBackup, 3, nullptr},
    {"zip", "ARCHIVE BASE-DIR MASK", benchZip, 3, nullptr},
};

// Lists every entry of kCommands in its order and returns 2, the exit status for a command line
// that names no command or has the wrong count.
int usage() {
  std::fprintf(stderr, "usage:\n");
  for (const Command& c : kCommands) std::fprintf(stderr, "  orvella-bench %s %s\n", c.name, c.usage);
  return 2;
}

}  // namespace

}  // namespace orvella

using namespace orvella;

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    BenchArgs args(argv + 2, argv + argc);
    // The option counts only as the first argument after the name: "ftp-get --tls h 21 u p r l"
    // gives 7 arguments, withOption is true and 6 + 1 matches.
    const bool withOption = c.option && !args.empty() && args[0] == c.option;
    if (args.size() != c.argumentCount + (withOption ? 1 : 0)) return usage();
    return c.run(args);
  }
  // A first argument that names no command also ends in the usage text.
  return usage();
}
