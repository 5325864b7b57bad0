// The text helpers that the engines and the window share: the strict integer
// conversion, trimming and case-blind comparison.
//
// Threading: pure functions.
#pragma once

#include <cstdint>
#include <string>

namespace orvella {

// The one integer rule: leading blanks are skipped, then an optional "-" or
// "+", then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X". Nothing may follow; the value must fit a signed 32-bit integer.
// Returns false (and leaves value alone) for anything else.
bool TryStrToInt(const std::string& text, int32_t& value);

// The same rule; text that is no integer raises EConvertError
// ("'<text>' is not a valid integer value").
int32_t StrToInt(const std::string& text);

// Removes leading and trailing blanks and control characters (bytes <= 32).
std::string TrimText(const std::string& text);

// True when both texts are equal ignoring the case of ASCII letters.
bool SameText(const std::string& a, const std::string& b);

// The ASCII letter in lower case; every other byte as it is.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace orvella
