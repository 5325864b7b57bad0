/*
 * Maps the four job options through one table that both the parser and the usage text read. A new
 * option therefore needs only one entry.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvella {

namespace {

struct TOption {
  const char* Name;
  TUnattendedJob Job;
  const char* Help;
};

const std::array<TOption, 4> kOptions{{
    {"--uppgradera", TUnattendedJob::Upgrade, "keeps the dated copy of Orvella2.exe and downloads the new one"},
    {"--testa", TUnattendedJob::Test, "tests the FTP settings by fetching the probe file Orvella2.dsk"},
    {"--sakerhetskopiera", TUnattendedJob::Backup,
     "has the database server write the day's backup and waits for its verdict"},
    {"--sand", TUnattendedJob::Send, "compresses the day's backup into Archive and sends it to the FTP server"},
}};

}  // namespace

const char* OptionOf(TUnattendedJob job) {
  for (const TOption& option : kOptions)
    if (option.Job == job) return option.Name;
  return "";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  // Only an empty list opens the window. Any argument, even just --help, leaves Window false.
  if (arguments.empty()) {
    line.Window = true;
    return line;
  }
  for (const std::string& argument : arguments) {
    // --help may stand anywhere and beside jobs, and it is not checked for repeats.
    if (argument == "--help") {
      line.Help = true;
      continue;
    }
    const auto option = std::find_if(kOptions.begin(), kOptions.end(),
                                     [&](const TOption& o) { return argument == o.Name; });
    // Parsing stops at the first bad argument; the jobs already read stay in Jobs beside Error.
    if (option == kOptions.end()) {
      line.Error = "unknown option '" + argument + "'";
      return line;
    }
    // A repeated job such as '--testa --testa' is an error, not a second run.
    if (std::find(line.Jobs.begin(), line.Jobs.end(), option->Job) != line.Jobs.end()) {
      line.Error = "option '" + argument + "' given twice";
      return line;
    }
    line.Jobs.push_back(option->Job);
  }
  return line;
}

std::string UsageText() {
  std::string text =
      "Usage: Orvella2Upp [--uppgradera] [--testa] [--sakerhetskopiera] [--sand]\n"
      "Without options the window opens. With options the jobs run without a window, in the order given,\n"
      "with the settings the window keeps; the exit status is 0 only when every job succeeded.\n";
  for (const TOption& option : kOptions) {
    std::string name = option.Name;
    // Pads each name to 20 columns, so every help text starts at column 23. The longest name,
    // '--sakerhetskopiera', has 18 characters, and the --help line is padded by hand to the same
    // column.
    name.resize(20, ' ');
    text += "  " + name + option.Help + "\n";
  }
  text += "  --help              prints this text";
  return text;
}

}  // namespace orvella
