// orvella-settings: reads and writes text values of the per-user registry
// store through the store's own code, so that scripts (the demo) take the
// store's lock, keep a store that is a link a link, and write the syntax the
// program reads.
//
//   orvella-settings get KEY NAME                   prints the text; exit 1 when missing
//   orvella-settings set KEY NAME TEXT [KEY NAME TEXT ...]
//
// KEY is a path below HKEY_CURRENT_USER, with or without that root name in
// front ("HKEY_CURRENT_USER\Software\Orvella\..." or "Software\Orvella\...").
// The store is the program's own (RegistryStorePath). Exit status 2 for a
// wrong command line, 1 for a store that cannot be read or written.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace orvella {

namespace {

const std::string kRoot = "HKEY_CURRENT_USER";

// The absolute path OpenKey takes: "\" and the path without the root's name.
std::string absoluteKey(std::string key) {
  if (key.size() >= kRoot.size() && SameText(key.substr(0, kRoot.size()), kRoot) &&
      (key.size() == kRoot.size() || key[kRoot.size()] == '\\'))
    key.erase(0, kRoot.size());
  if (key.empty() || key[0] != '\\') key = "\\" + key;
  return key;
}

int usage() {
  std::fputs("usage: orvella-settings get KEY NAME\n"
             "       orvella-settings set KEY NAME TEXT [KEY NAME TEXT ...]\n",
             stderr);
  return 2;
}

int get(TRegistry& registry, const std::string& key, const std::string& name) {
  if (!registry.OpenKey(absoluteKey(key), false)) return 1;
  const std::optional<TRegValue> value = registry.ReadValue(name);
  if (!value || (value->Type != TRegistryValueKind::String && value->Type != TRegistryValueKind::ExpandString))
    return 1;
  std::printf("%s\n", registry.ReadString(name).c_str());
  return 0;
}

// Each value is one change of the store, made under its lock.
int set(TRegistry& registry, const std::vector<std::string>& triples) {
  for (size_t i = 0; i < triples.size(); i += 3) {
    if (!registry.OpenKey(absoluteKey(triples[i]), true)) {
      std::fprintf(stderr, "orvella-settings: cannot create the key %s in %s\n", triples[i].c_str(),
                   registry.StorePath().c_str());
      return 1;
    }
    registry.WriteString(triples[i + 1], triples[i + 2]);
  }
  return 0;
}

}  // namespace

}  // namespace orvella

using namespace orvella;

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  TRegistry registry;
  try {
    if (args[0] == "get" && args.size() == 3) return get(registry, args[1], args[2]);
    if (args[0] == "set" && args.size() >= 4 && (args.size() - 1) % 3 == 0)
      return set(registry, std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const Exception& error) {
    std::fprintf(stderr, "orvella-settings: %s\n", error.what());
    return 1;
  }
  return usage();
}
