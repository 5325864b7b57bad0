/*
 * Reads settings strings from the registry, each call through a TRegistry object of its own that
 * opens its key with create-if-missing. The database location is split at its first colon.
 */
#include "app/Settings.h"

#include "platform/Registry.h"

namespace orvella {

TDatabaseLocation SplitDatabaseLocation(const std::string& location) {
  const size_t colon = location.find(':');
  // For example, "srv:C:\data" gives "srv" and "C:\data", since only the first colon splits; a
  // text with no colon is all path.
  if (colon == std::string::npos) return {"", location};
  return {location.substr(0, colon), location.substr(colon + 1)};
}

TDatabaseLocation ReadDatabaseLocation() {
  std::string location;
  {
    TRegistry registry;
    registry.OpenKey(kCompanyKey, true);
    location = registry.ReadString(kDatabaseLocationValue);
    registry.CloseKey();
  }
  return SplitDatabaseLocation(location);
}

std::string ReadSetting(const char* key) {
  TRegistry registry;
  registry.OpenKey(key, true);
  std::string text = registry.ReadString(kSettingValue);
  registry.CloseKey();
  return text;
}

}  // namespace orvella
