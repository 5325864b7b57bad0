#include "platform/ShortDate.h"

#include <cstdio>
#include <string_view>

namespace orvella {

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string number(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

// Day of the week, 0 for Sunday (Sakamoto's rule, proleptic Gregorian).
int weekday(const TDate& date) {
  static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (date.Month < 1 || date.Month > 12) return 0;
  const int year = date.Month < 3 ? date.Year - 1 : date.Year;
  const int day = (year + year / 4 - year / 100 + year / 400 + offsets[(date.Month + 11) % 12] + date.Day) % 7;
  return (day + 7) % 7;
}

std::string monthName(const TDate& date, bool shortName) {
  if (date.Month < 1 || date.Month > 12) return {};
  const std::string name = kMonthNames[date.Month - 1];
  return shortName ? name.substr(0, 3) : name;
}

std::string dayName(const TDate& date, bool shortName) {
  const std::string name = kDayNames[weekday(date)];
  return shortName ? name.substr(0, 3) : name;
}

// One run of a picture letter, at most four long.
std::string field(char letter, size_t length, const TDate& date) {
  switch (letter) {
    case 'd':
      if (length <= 2) return number(date.Day, int(length));
      return dayName(date, length == 3);
    case 'M':
      if (length <= 2) return number(date.Month, int(length));
      return monthName(date, length == 3);
    default:  // 'y': one or two letters the year in the century, more the whole year
      if (length == 1) return std::to_string(((date.Year % 100) + 100) % 100);
      if (length == 2) return number(((date.Year % 100) + 100) % 100, 2);
      return number(date.Year, 4);
  }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isLetterOrQuote(char c) { return c == '\'' || isAsciiLetter(c); }

// Literal text of a C library format, written into a picture: a run of
// letters (with the quotes among them) between quotes, so that no letter is
// read as a field; a quote doubled, inside quotes and out.
void appendLiteral(std::string& picture, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (!isLetterOrQuote(text[i])) {
      picture += text[i++];
      continue;
    }
    size_t end = i;
    bool letters = false;
    while (end < text.size() && isLetterOrQuote(text[end])) letters |= isAsciiLetter(text[end++]);
    std::string run;
    for (char c : text.substr(i, end - i)) run += c == '\'' ? "''" : std::string(1, c);
    picture += letters ? "'" + run + "'" : run;
    i = end;
  }
}

// The picture of one C library conversion (flags and modifiers read), or
// nothing for a conversion that is no part of a date.
std::optional<std::string> pictureOfConversion(char conversion, bool unpadded) {
  switch (conversion) {
    case 'd': return std::string(unpadded ? "d" : "dd");
    case 'e': return std::string("d");
    case 'm': return std::string(unpadded ? "M" : "MM");
    case 'y': return std::string("yy");
    case 'Y': return std::string("yyyy");
    case 'b':
    case 'h': return std::string("MMM");
    case 'B': return std::string("MMMM");
    case 'a': return std::string("ddd");
    case 'A': return std::string("dddd");
    case 'D': return std::string("MM/dd/yy");
    case 'F': return std::string("yyyy-MM-dd");
    default: return std::nullopt;
  }
}

}  // namespace

std::string WriteDate(const TDate& date, const std::string& format) {
  std::string text;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'') {
      // Quoted text; two quotes stand for one, inside and outside quotes.
      if (i + 1 < format.size() && format[i + 1] == '\'') {
        text += '\'';
        i += 2;
        continue;
      }
      for (++i; i < format.size(); ++i) {
        if (format[i] != '\'') text += format[i];
        else if (i + 1 < format.size() && format[i + 1] == '\'') text += format[i++];
        else break;
      }
      ++i;
      continue;
    }
    if (c != 'd' && c != 'M' && c != 'y') {
      text += c;
      ++i;
      continue;
    }
    size_t length = 1;
    while (length < 4 && i + length < format.size() && format[i + length] == c) ++length;
    text += field(c, length, date);
    i += length;
  }
  return text;
}

std::optional<std::string> PictureOfLocaleDateFormat(const std::string& localeFormat) {
  std::string picture;
  std::string literal;  // text that stands for itself, since the last field
  for (size_t i = 0; i < localeFormat.size(); ++i) {
    if (localeFormat[i] != '%') {
      literal += localeFormat[i];
      continue;
    }
    // %[flags][width][E|O]conversion: "-" and "_" drop the zero padding; the
    // width, "0", "^", "#" and the alternative forms change no field.
    bool unpadded = false;
    ++i;
    while (i < localeFormat.size() && std::string_view("-_0^#").find(localeFormat[i]) != std::string_view::npos) {
      const char flag = localeFormat[i++];
      if (flag == '-' || flag == '_') unpadded = true;
    }
    while (i < localeFormat.size() && localeFormat[i] >= '0' && localeFormat[i] <= '9') ++i;
    if (i < localeFormat.size() && (localeFormat[i] == 'E' || localeFormat[i] == 'O')) ++i;
    if (i >= localeFormat.size()) return std::nullopt;
    const char conversion = localeFormat[i];
    if (conversion == '%' || conversion == 'n' || conversion == 't') {
      literal += conversion == '%' ? '%' : conversion == 'n' ? '\n' : '\t';
      continue;
    }
    const std::optional<std::string> field = pictureOfConversion(conversion, unpadded);
    if (!field) return std::nullopt;
    appendLiteral(picture, literal);
    literal.clear();
    picture += *field;
  }
  appendLiteral(picture, literal);
  return picture;
}

}  // namespace orvella
