// The program itself: without a display it says so in one line and ends
// with a non-zero exit code, never with a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella {

namespace {

// The defaults, not exited and code -1, stay when the pipe cannot be made. code holds the exit
// status, or the negated signal number when a signal ended the program.
struct Outcome {
  bool exited = false;
  int code = -1;
  std::string errors;
};

// Runs the program with exactly `environment` and collects its error output.
Outcome runProgram(std::vector<std::string> environment) {
  const std::string program = std::string(ORV_BINARY_DIR) + "/app/Orvella2Upp";
  int pipeFds[2];
  // A failed pipe returns the defaults, which fail the test's first expectation.
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> env;
    // env points into the child's copy of environment, which lives until execve replaces the
    // process.
    for (auto& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execve(program.c_str(), argv, env.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Outcome outcome;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) outcome.errors.append(buffer, size_t(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.exited = WIFEXITED(status);
  outcome.code = outcome.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
  return outcome;
}

class WithoutDisplay : public ::testing::TestWithParam<std::vector<std::string>> {};

}  // namespace

TEST_P(WithoutDisplay, SaysSoInOneLineAndExitsNonZero) {
  std::vector<std::string> environment = GetParam();
  // HOME and PATH are added to every case; nothing else from the test's own environment reaches
  // the program.
  environment.push_back("HOME=/tmp");
  environment.push_back("PATH=/usr/bin:/bin");
  const Outcome outcome = runProgram(environment);
  EXPECT_TRUE(outcome.exited) << "ended by signal " << -outcome.code;
  EXPECT_NE(outcome.code, 0);
  EXPECT_NE(outcome.code, 127) << "the program could not be started";
  // Exactly one newline means a single line of output. It must mention "display" and suggest
  // xvfb-run, and the exit must be a normal non-zero one rather than a signal.
  EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
  EXPECT_NE(outcome.errors.find("display"), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("xvfb-run"), std::string::npos) << outcome.errors;
}

// Four environments are tried: no display variables at all, an X display with no server behind it,
// a Wayland display with a runtime folder, and a Qt platform forced to xcb.
INSTANTIATE_TEST_SUITE_P(
    Environments, WithoutDisplay,
    ::testing::Values(std::vector<std::string>{},                                  // nothing set
                      std::vector<std::string>{"DISPLAY=:87"},                     // no server there
                      std::vector<std::string>{"WAYLAND_DISPLAY=wayland-87", "XDG_RUNTIME_DIR=/tmp"},
                      std::vector<std::string>{"QT_QPA_PLATFORM=xcb"}));           // Qt itself finds none

}  // namespace orvella
