// Fuzzes the registry store's text parser: any text either parses or names the
// line of its first fault, and what parses is written back to a text that
// reads back to the same keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/RegistryText.h"

namespace orvella {

namespace {

bool sameKeys(const std::vector<TRegistryTextKey>& a, const std::vector<TRegistryTextKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].Path != b[k].Path || a[k].Values.size() != b[k].Values.size()) return false;
    for (std::size_t v = 0; v < a[k].Values.size(); ++v) {
      const auto& [nameA, valueA] = a[k].Values[v];
      const auto& [nameB, valueB] = b[k].Values[v];
      if (nameA != nameB || valueA.Type != valueB.Type || valueA.Data != valueB.Data) return false;
    }
  }
  return true;
}

}  // namespace

}  // namespace orvella

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TRegistryText parsed = ParseRegistryText(text);
  if (!parsed.Ok()) {
    if (!parsed.Keys.empty() || parsed.Error.empty()) std::abort();
    return 0;
  }
  const TRegistryText again = ParseRegistryText(FormatRegistryText(parsed.Keys));
  if (!again.Ok() || !sameKeys(parsed.Keys, again.Keys)) std::abort();
  return 0;
}
