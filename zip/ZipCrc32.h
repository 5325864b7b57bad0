// The CRC-32 of zip entries: reflected polynomial 0xEDB88320, start value
// 0xFFFFFFFF, result complemented. Table-driven, sixteen bytes per step, long
// buffers in two lanes; the tables are constants built by the compiler, so
// any number of archivers on any number of threads share them safely.
//
// Threading: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvella {

// Continues a running (not yet complemented) CRC over `count` bytes. Start
// with 0xFFFFFFFF and complement the final value.
uint32_t UpdateZipCrc32(uint32_t running, const void* data, size_t count);

// The finished CRC-32 of one buffer.
inline uint32_t ZipCrc32(const void* data, size_t count) { return ~UpdateZipCrc32(0xFFFFFFFFu, data, count); }

}  // namespace orvella
