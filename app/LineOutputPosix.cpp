/*
 * Writes each line to standard output with a newline and flushes it at once; the command line is
 * ignored, and no state is kept.
 */
#include "app/LineOutput.h"

#include <cstdio>

namespace orvella {

struct TLineOutput::TImpl {};

TLineOutput::TLineOutput(const std::string&) {}

TLineOutput::~TLineOutput() = default;

void TLineOutput::Write(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace orvella
