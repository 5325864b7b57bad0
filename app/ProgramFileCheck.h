// The check that a downloaded file may replace the product's program file:
// it must be a Windows program, and as long as the server said it would be.
// Pure functions: the caller reads the file's first bytes and its size.
//
// Threading: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvella {

// How many of a file's first bytes the check needs. The "PE" header of every
// linker's programs stands well within them.
inline constexpr size_t kProgramHeadLength = 64 * 1024;

// True when `head`, the first bytes of a file (all of them when the file is
// shorter than kProgramHeadLength), begins a Windows program: "MZ" at 0, and
// "PE\0\0" at the offset stored at 0x3C (32 bits, little-endian), which must
// lie within `head`.
bool IsWindowsProgram(std::string_view head);

// True when a downloaded file of `size` bytes, beginning with `head`, may
// replace the program file: a Windows program, and of `announcedSize` bytes
// when the server told the size (a negative `announcedSize` means it did not).
bool IsAcceptableProgram(std::string_view head, uint64_t size, int64_t announcedSize);

}  // namespace orvella
