#include "app/Settings.h"

#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "platform/Text.h"

TDatabaseLocation SplitDatabaseLocation(const std::string& location) {
  const size_t colon = location.find(':');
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

TFtpServerAddress ParseFtpServer(const std::string& fieldText) {
  const std::string text = TrimText(fieldText);
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return {text, kDefaultFtpPort};
  const std::string portText = text.substr(colon + 1);
  const int32_t port = StrToInt(portText);
  if (port < 1 || port > 65535) throw EConvertError("'" + portText + "' is not a valid port number");
  return {text.substr(0, colon), port};
}
