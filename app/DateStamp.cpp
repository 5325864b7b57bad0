/*
 * Cuts the stamp out of a short date text. When the cut is not six digits, the date is formatted
 * as yyMMdd instead.
 */
#include "app/DateStamp.h"

#include <algorithm>

namespace orvella {

std::string DateStampOf(const std::string& dateText) {
  // Places count characters, not bytes: a locale may write a month's name.
  std::string stamp;
  size_t place = 1;
  for (size_t i = 0; i < dateText.size(); ++place) {
    size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(dateText[i]);
    // The lead byte gives a UTF-8 character's length; a stray continuation byte counts as one
    // character.
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    // For '1234-56-78', places 3-4, 6-7 and 9-10 give '345678'.
    if (place == 3 || place == 4 || place == 6 || place == 7 || place == 9 || place == 10)
      stamp += dateText.substr(i, length);
    i += length;
  }
  return stamp;
}

std::string DateStampFor(const TDate& date, const std::string& shortFormat) {
  const std::string stamp = DateStampOf(FormatDate(date, shortFormat));
  const bool sixDigits =
      stamp.size() == 6 && std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; });
  // With text shaped like '78/56/1234', place 3 is '/'. The stamp is then not six digits, so
  // yyMMdd is used.
  if (sixDigits) return stamp;
  return FormatDate(date, "yyMMdd");
}

std::string TodaysDateStamp() { return DateStampFor(Today(), UserShortDateFormat()); }

std::string ShortDateText(const TDate& date) { return FormatDate(date, UserShortDateFormat()); }

}  // namespace orvella
