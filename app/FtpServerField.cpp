/*
 * Splits an FTP server field at its last colon into host and port, so 'host:2121' gives 'host' and
 * 2121. Without a colon, the default port applies.
 */
#include "app/FtpServerField.h"

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace orvella {

TFtpServerAddress ParseFtpServer(const std::string& fieldText) {
  const std::string text = TrimText(fieldText);
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return {text, kDefaultFtpPort};
  const std::string portText = text.substr(colon + 1);
  const int32_t port = StrToInt(portText);
  if (port < 1 || port > 65535) throw EConvertError("'" + portText + "' is not a valid port number");
  return {TrimText(text.substr(0, colon)), port};
}

}  // namespace orvella
