// Text conversions the zip writer needs: names inside the archiver are UTF-16,
// the file system speaks UTF-8, and names inside an archive must carry the
// bytes a Swedish Windows would write: its ANSI code page Windows-1252 and its
// OEM code page 850. The tables are our own, so the result never depends on
// the locale or on iconv.
//
// Threading: every function is pure and may be called from any thread.
#pragma once

#include <optional>
#include <string>

namespace orvella {

// UTF-8 <-> UTF-16. Malformed input (a bad UTF-8 sequence, a lone surrogate)
// becomes U+FFFD, so the conversion never fails.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// The Windows-1252 bytes of `text`, or nothing when a character has no byte in
// that code page (the round trip through the code page would change the text).
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the control characters of the same value, as on Windows.
std::optional<std::string> Utf16ToAnsi(const std::u16string& text);
std::u16string AnsiToUtf16(const std::string& ansi);

// Converts Windows-1252 bytes to code page 850, byte for byte (the length
// never changes). A character that code page 850 lacks becomes its nearest
// plain ASCII look-alike where there is one (a curly quote becomes a straight
// one), else "?".
std::string AnsiToOem(const std::string& ansi);

// Code page 850 bytes back to UTF-16 (for tests and diagnostics).
std::u16string OemToUtf16(const std::string& oem);

}  // namespace orvella
