// Starting other programs. ShellOpen starts a file the way the desktop would
// open it. On Linux the file is run directly when it is executable,
// otherwise it is handed to `xdg-open`; on Windows the shell opens it with
// its "open" verb. RunElevated runs a program with administrator rights and
// waits for it: on Windows through the shell's "runas" verb, which asks the
// user (the system's elevation prompt); Linux offers no such prompt here.
//
// Threading: any thread. A program started by ShellOpen is detached from
// this one (its own session, never waited for by the caller) and outlives
// it. RunElevated blocks its thread until the program ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvella {

// Starts `file` (a path, relative names resolved against the current
// directory). The outcome is not reported: a file that cannot be started
// simply does not start. Never raises.
void ShellOpen(const std::string& file);

// One command line from `arguments` that a Windows program's runtime splits
// back into exactly these arguments: an argument that is empty or holds a
// blank, a tab or a quote goes in quotes, a quote inside it and the
// backslashes right before a quote or before the closing quote are escaped;
// the arguments are joined with one blank.
std::string QuoteArguments(const std::vector<std::string>& arguments);

// How a run with administrator rights ended.
enum class ElevatedOutcome {
  Finished,  // the program ran and ended with ExitCode
  Declined,  // the user said no at the system's prompt: nothing ran
  Failed,    // it could not be started or waited for (Error: the system's code)
};

struct ElevatedRun {
  ElevatedOutcome Outcome = ElevatedOutcome::Failed;
  unsigned long ExitCode = 0;
  int Error = 0;
};

// The system's part of a run with administrator rights, so that a test can
// stand in for it. One object per run.
class ElevationShell {
 public:
  enum class Start { Started, Declined, Failed };
  virtual ~ElevationShell() = default;
  // Starts `program` with the command line `parameters` with administrator
  // rights; the system may ask the user first. Failed sets `error`.
  virtual Start StartElevated(const std::string& program, const std::string& parameters, int& error) = 0;
  // Waits for the started program to end and gives its exit status; false
  // with `error` set when it cannot be waited for.
  virtual bool WaitForExit(unsigned long& exitCode, int& error) = 0;
};

// The real one: on Windows the shell's "runas" verb; on Linux none is
// offered, every start fails with ENOSYS.
std::unique_ptr<ElevationShell> SystemElevationShell();
// Whether this platform can run a program with administrator rights at all.
bool ElevationAvailable();

// Runs `program` with `arguments` through `shell` and waits for it to end.
ElevatedRun RunElevated(ElevationShell& shell, const std::string& program, const std::vector<std::string>& arguments);

// The running program's own file, as a full path; empty when the system
// cannot tell.
std::string OwnProgramFile();

// This program once more, with `arguments`, with administrator rights
// through the system, waited for.
ElevatedRun RunSelfElevated(const std::vector<std::string>& arguments);

}  // namespace orvella
