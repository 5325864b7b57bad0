#include "platform/Shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace orvella {

namespace {

// Runs argv[0] (searched on PATH when it holds no "/") in a grandchild of its
// own session, so that no zombie is left and the program outlives ours. A
// file that the system does not know as a program runs as a shell script,
// as it does when started from a shell.
// Everything the children need is prepared before fork: after fork in a
// threaded program only async-signal-safe calls are allowed.
void spawnDetached(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void ShellOpen(const std::string& file) {
  if (file.empty()) return;
  // A bare name would be searched on PATH by exec; the file meant is the one
  // in the current directory.
  const std::string path = file.find('/') == std::string::npos ? "./" + file : file;
  if (::access(path.c_str(), X_OK) == 0)
    spawnDetached({path});
  else
    spawnDetached({"xdg-open", path});
}

namespace {

// No elevation prompt is offered on Linux: every start fails.
class NoElevation : public ElevationShell {
 public:
  Start StartElevated(const std::string&, const std::string&, int& error) override {
    error = ENOSYS;
    return Start::Failed;
  }
  bool WaitForExit(unsigned long&, int& error) override {
    error = ENOSYS;
    return false;
  }
};

}  // namespace

std::unique_ptr<ElevationShell> SystemElevationShell() { return std::make_unique<NoElevation>(); }

bool ElevationAvailable() { return false; }

std::string OwnProgramFile() {
  std::vector<char> name(4096);
  const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
  if (length <= 0 || size_t(length) >= name.size()) return "";
  return std::string(name.data(), size_t(length));
}

}  // namespace orvella
