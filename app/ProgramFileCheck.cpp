/*
 * Checks the "MZ" and "PE\0\0" signatures in a file's first bytes. For a download, it also checks
 * the byte count against the size the server announced.
 */
#include "app/ProgramFileCheck.h"

namespace orvella {

namespace {

constexpr size_t kHeaderOffsetField = 0x3C;
constexpr std::string_view kSignature("PE\0\0", 4);

uint32_t readLittleEndian32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // Each byte is widened through unsigned char, so a high byte such as 0x80 adds 0x80 and is not
  // sign-extended.
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace

bool IsWindowsProgram(std::string_view head) {
  if (head.size() < kHeaderOffsetField + 4 || head.substr(0, 2) != "MZ") return false;
  // Held in 64 bits, so an offset near 0xFFFFFFFF plus 4 cannot wrap around in the bound check
  // below.
  const uint64_t signatureAt = readLittleEndian32(head, kHeaderOffsetField);
  if (signatureAt + kSignature.size() > head.size()) return false;
  return head.substr(size_t(signatureAt), kSignature.size()) == kSignature;
}

bool IsAcceptableProgram(std::string_view head, uint64_t size, int64_t announcedSize) {
  // A negative announcedSize skips the size comparison altogether.
  if (announcedSize >= 0 && uint64_t(announcedSize) != size) return false;
  // A head longer than the stated size would contradict it, so it is refused.
  return head.size() <= size && IsWindowsProgram(head);
}

}  // namespace orvella
