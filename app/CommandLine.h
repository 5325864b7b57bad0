// The program's command line. Without arguments the program opens its
// window; with job options it runs those jobs without a window, in the
// order given:
//
//   Orvella2Upp --uppgradera --testa --sakerhetskopiera --sand
//   Orvella2Upp --help
//
// A pure function of the arguments. Threading: any thread.
#pragma once

#include <string>
#include <vector>

namespace orvella {

enum class TUnattendedJob { Upgrade, Test, Backup, Send };

struct TCommandLine {
  bool Window = false;  // no arguments: the window
  bool Help = false;
  std::vector<TUnattendedJob> Jobs;  // in the order given
  std::string Error;  // what is wrong with the arguments; empty when nothing is
};

// `arguments` without the program's name.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The option of a job, "--uppgradera" for Upgrade.
const char* OptionOf(TUnattendedJob job);

// What --help prints: the usage and one line per option.
std::string UsageText();

}  // namespace orvella
