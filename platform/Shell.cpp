/*
 * Builds a command line from separate arguments and runs a program with administrator rights
 * through an ElevationShell. RunElevated quotes the arguments, asks the shell to start the
 * program, and only after a start waits for its exit. RunSelfElevated does the same for the
 * running program's own file through the system's shell.
 */
#include "platform/Shell.h"

#include <cerrno>

namespace orvella {

namespace {

bool needsQuotes(const std::string& argument) {
  // An empty argument must be quoted so that it survives as "".
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
}

// Backslashes are plain characters except in a run that ends at a quote:
// there each one is doubled, and the quote itself escaped.
void appendQuoted(std::string& line, const std::string& argument) {
  line += '"';
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // A run of n backslashes before a quote becomes 2n+1, so \" becomes \\\".
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

std::string QuoteArguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    if (needsQuotes(argument))
      appendQuoted(line, argument);
    else
      line += argument;
  }
  return line;
}

ElevatedRun RunElevated(ElevationShell& shell, const std::string& program, const std::vector<std::string>& arguments) {
  ElevatedRun run;
  // An empty program fails with ENOENT without calling the shell; Outcome stays Failed.
  if (program.empty()) {
    run.Error = ENOENT;
    return run;
  }
  switch (shell.StartElevated(program, QuoteArguments(arguments), run.Error)) {
    case ElevationShell::Start::Declined:
      run.Outcome = ElevatedOutcome::Declined;
      // A refusal is no error, so the code the shell set is cleared.
      run.Error = 0;
      return run;
    case ElevationShell::Start::Failed:
      return run;
    case ElevationShell::Start::Started:
      break;
  }
  // A failed wait leaves Outcome Failed with the wait's error code.
  if (shell.WaitForExit(run.ExitCode, run.Error)) run.Outcome = ElevatedOutcome::Finished;
  return run;
}

ElevatedRun RunSelfElevated(const std::vector<std::string>& arguments) {
  // An empty OwnProgramFile result ends in the ENOENT failure above.
  return RunElevated(*SystemElevationShell(), OwnProgramFile(), arguments);
}

}  // namespace orvella
