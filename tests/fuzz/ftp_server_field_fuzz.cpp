// The FTP server field as typed by the user or read from the settings store:
// any bytes either give a host and a port in 1..65535 or raise the
// conversion error, and the parts stand in the text as it was given.
#include "app/FtpServerField.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string field(reinterpret_cast<const char*>(data), size);
  TFtpServerAddress address;
  try {
    address = ParseFtpServer(field);
  } catch (const EConvertError&) {
    return 0;
  }
  const std::string trimmed = TrimText(field);
  if (address.Port < 1 || address.Port > 65535) std::abort();
  if (address.Host != TrimText(address.Host)) std::abort();
  if (trimmed.find(address.Host) != 0 && !address.Host.empty()) std::abort();
  if (trimmed.find(':') == std::string::npos && (address.Port != kDefaultFtpPort || address.Host != trimmed))
    std::abort();
  return 0;
}
