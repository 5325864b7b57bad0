// What both registry implementations share: key paths, and the typed reads
// and writes over each one's ReadValue and WriteValue.
#include "platform/Registry.h"

#include "platform/Exceptions.h"
#include "platform/RegistryKeyPath.h"

namespace orvella {

// Splits on backslashes and keeps only non-empty parts, so "\\X\" gives "X" and a path of
// backslashes alone gives "".
std::string NormaliseKeyPath(const std::string& path) {
  std::string result, part;
  auto flush = [&] {
    if (part.empty()) return;
    if (!result.empty()) result += '\\';
    result += part;
    part.clear();
  };
  for (char c : path) {
    if (c == '\\') flush();
    else part += c;
  }
  flush();
  return result;
}

std::string ResolveKeyPath(const std::optional<std::string>& current, const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '\\';
  // An absolute path, or no open key, ignores the current key. The joining backslash is harmless
  // because empty parts are dropped: current "A" with "B\" gives "A\B", with "\C" gives "C".
  const std::string base = (absolute || !current) ? std::string() : *current;
  return NormaliseKeyPath(base + "\\" + path);
}

void TRegistry::CloseKey() { FCurrentKey.reset(); }

bool TRegistry::ValueExists(const std::string& name) { return ReadValue(name).has_value(); }

std::string TRegistry::ReadString(const std::string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  // Empty data returns "" before the type check, so an empty value of any type reads as text.
  if (!value || value->Data.empty()) return "";
  if (value->Type != TRegistryValueKind::String && value->Type != TRegistryValueKind::ExpandString)
    throw ERegistryException("Invalid data type for '" + name + "'");
  // Cuts at the first zero byte, dropping the stored terminator; data without one is returned
  // whole.
  return value->Data.substr(0, value->Data.find('\0'));
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  if (!value || value->Type != TRegistryValueKind::DWord || value->Data.size() != 4)
    throw ERegistryException("Invalid data type for '" + name + "'");
  std::uint32_t number = 0;
  // Builds the number from the last byte down, so bytes 2a 00 00 00 give 42.
  for (int b = 3; b >= 0; --b) number = (number << 8) | std::uint8_t(value->Data[b]);
  return std::int32_t(number);
}

void TRegistry::WriteString(const std::string& name, const std::string& text) {
  // Text after an embedded zero is dropped and exactly one terminator appended.
  WriteValue(name, {TRegistryValueKind::String, text.substr(0, text.find('\0')) + '\0'});
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& text) {
  WriteValue(name, {TRegistryValueKind::ExpandString, text.substr(0, text.find('\0')) + '\0'});
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  std::string bytes;
  // Emits the low byte first, so 42 becomes 2a 00 00 00, the order ReadInteger expects.
  for (int b = 0; b < 4; ++b) bytes += char((std::uint32_t(value) >> (8 * b)) & 0xFF);
  WriteValue(name, {TRegistryValueKind::DWord, bytes});
}

}  // namespace orvella
