// Our own tables of Windows-1252 and code page 850, independent of any
// locale. On Linux they are the conversions of CodePages.h; on Windows the
// system converts, and the tests hold the system's results against these
// tables byte for byte.
//
// Threading: pure functions.
#pragma once

#include <optional>
#include <string>

namespace orvella {

std::optional<std::string> TableUtf16ToAnsi(const std::u16string& text);
std::u16string TableAnsiToUtf16(const std::string& ansi);
std::string TableAnsiToOem(const std::string& ansi);
std::u16string TableOemToUtf16(const std::string& oem);

// The plain ASCII stand-in for a Windows-1252 character that code page 850
// lacks (a curly quote becomes a straight one), else "?". Both platforms use
// it: the system's own nearest characters include control bytes (the bullet
// would become 0x07), which have no place in an archive's names.
char AsciiLookAlike(char16_t c);

}  // namespace orvella
