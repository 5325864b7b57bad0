/*
 * Builds the Swedish progress lines. Sizes are given in decimal megabytes with a decimal comma,
 * and percentages are truncated toward zero. Speed and time left come from the average rate since
 * the transfer began.
 */
#include "app/ProgressText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella {

namespace {

const double kMegabyte = 1000.0 * 1000.0;

std::string wholeNumber(int64_t value) { return std::to_string(value); }

// "cirka 4 s kvar", "cirka 3 min kvar": rounded, and never less than a
// second while something is left.
std::string timeLeft(double seconds) {
  // For example, 0.3 s becomes "1 s". From 59.5 s up the minute branch applies, so 59.6 s gives
  // llround(0.99) = "1 min".
  const int64_t whole = std::max<int64_t>(1, std::llround(seconds));
  if (whole < 60) return "cirka " + wholeNumber(whole) + " s kvar";
  return "cirka " + wholeNumber(std::llround(seconds / 60)) + " min kvar";
}

int64_t percentOf(int64_t part, int64_t whole) {
  // An unknown or zero total, or a part at or past the total, counts as 100 %.
  if (whole <= 0 || part >= whole) return 100;
  if (part <= 0) return 0;
  // long double keeps part * 100 from overflowing; the cast truncates, so 2 of 3 gives 66.
  return static_cast<int64_t>(static_cast<long double>(part) * 100 / whole);
}

}  // namespace

std::string DecimalComma(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string result = text;
  for (char& c : result)
    if (c == '.') c = ',';
  return result;
}

std::string TransferProgressText(const TTransferProgress& p) {
  std::string line = std::string(p.Upload ? "Sänder " : "Hämtar ") + p.FileName + ": " +
                     DecimalComma(p.Bytes / kMegabyte);
  const bool known = p.Total >= 0;
  // For example, Bytes 3 400 000 of Total 12 000 000 gives "3,4 av 12,0 MB (28 %)".
  if (known) line += " av " + DecimalComma(p.Total / kMegabyte) + " MB (" + wholeNumber(percentOf(p.Bytes, p.Total)) + " %)";
  else line += " MB";
  // Without elapsed time there is no rate, and this return also avoids a division by zero.
  if (p.Seconds <= 0) return line;
  const double perSecond = p.Bytes / p.Seconds;
  line += ", " + DecimalComma(perSecond / kMegabyte) + " MB/s";
  // For example, 8.6 MB left at 2.1 MB/s is 4.1 s, which gives "cirka 4 s kvar". This part appears
  // only when the total is known, the rate is positive and bytes remain.
  if (known && perSecond > 0 && p.Bytes < p.Total) line += ", " + timeLeft((p.Total - p.Bytes) / perSecond);
  return line;
}

std::string CompressionProgressText(const std::string& fileName, int64_t read, int64_t total) {
  return "Komprimerar " + fileName + ": " + wholeNumber(percentOf(read, total)) + " %";
}

}  // namespace orvella
