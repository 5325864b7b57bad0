// The first bytes of a downloaded file, as the upgrade checks them before the
// file may replace the program: any bytes give an answer without reading
// outside them, and a file the check accepts has "MZ" at its start.
#include "app/ProgramFileCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  const bool program = IsWindowsProgram(head);
  if (program && head.substr(0, 2) != "MZ") std::abort();
  // The announced size decides only together with the header.
  if (IsAcceptableProgram(head, size, int64_t(size)) != program) std::abort();
  if (IsAcceptableProgram(head, size, int64_t(size) + 1)) std::abort();
  return 0;
}
