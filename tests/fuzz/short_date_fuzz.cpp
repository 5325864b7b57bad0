// Fuzzes the reading of a locale's date format (the C library's D_FMT, from
// the locale's data on disk) into a picture, and the writing of a date by a
// picture. Beyond "no crash": a picture, when there is one, writes the text of
// a format without conversions exactly as it stands, so no literal letter or
// quote is ever read as a field; and any bytes as a picture write a date.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ShortDate.h"

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TDate date{2031, 1, 3};
  const std::optional<std::string> picture = PictureOfLocaleDateFormat(text);
  if (picture) WriteDate(date, *picture);
  if (text.find('%') == std::string::npos && (!picture || WriteDate(date, *picture) != text)) std::abort();
  WriteDate(date, text);
  WriteDate({-1, 0, 99}, text);
  return 0;
}
