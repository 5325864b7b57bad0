/*
 * On POSIX systems the public conversions of CodePages.h simply forward to the locale-independent
 * tables of CodePageTables.h.
 */
#include "platform/CodePages.h"
#include "platform/CodePageTables.h"

namespace orvella {

std::optional<std::string> Utf16ToAnsi(const std::u16string& text) { return TableUtf16ToAnsi(text); }
std::u16string AnsiToUtf16(const std::string& ansi) { return TableAnsiToUtf16(ansi); }
std::string AnsiToOem(const std::string& ansi) { return TableAnsiToOem(ansi); }
std::u16string OemToUtf16(const std::string& oem) { return TableOemToUtf16(oem); }

}  // namespace orvella
