// The registry store's text form: the registry editor's export syntax, read
// into keys and values and written back. Pure functions of text, no files:
// the store (Registry.h) reads and writes the file around them.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Orvella]
//   "1"="True"
//   "Count"=dword:0000002a
//   "Raw"=hex:01,02
//   "Path"=hex(2):25,54,4d,50,25,00
//
// A key named in two sections is one key holding the values of both (a later
// line for the same value wins), as the registry editor imports such a file.
// Under the header "Windows Registry Editor Version 5.00" hex(2) and hex(7)
// data are UTF-16LE and are read as such.
//
// Threading: no shared state.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace orvella {

struct TRegistryTextKey {
  std::string Path;  // full name, e.g. "HKEY_CURRENT_USER\Software\Orvella"
  std::vector<std::pair<std::string, TRegValue>> Values;
};

struct TRegistryText {
  std::vector<TRegistryTextKey> Keys;  // in order of first appearance
  std::size_t ErrorLine = 0;           // 1-based line of the first fault; 0: none
  std::string Error;                   // what is wrong at ErrorLine
  bool Ok() const { return ErrorLine == 0; }
};

// Reads a whole store text. A text that does not parse gives no keys and the
// line and description of its first fault.
TRegistryText ParseRegistryText(const std::string& text);

// The text of `keys` in the "REGEDIT4" form that ParseRegistryText reads back
// to the same keys and values.
std::string FormatRegistryText(const std::vector<TRegistryTextKey>& keys);

}  // namespace orvella
