#include "zip/ZipCrc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace orvella {

static_assert(std::endian::native == std::endian::little, "the sixteen-byte step reads words little-endian");

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;
using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

// tables[0] is the classic byte table; tables[k][b] is the CRC of byte b
// followed by k zero bytes, which lets one step fold sixteen input bytes
// with sixteen independent lookups instead of a chain of sixteen.
constexpr Tables makeTables() {
  Tables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][b] = c;
  }
  for (uint32_t b = 0; b < 256; ++b) {
    for (int k = 1; k < kSlices; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = makeTables();

// Product of two polynomials modulo the CRC polynomial, bit-reflected
// (0x80000000 is the polynomial 1).
constexpr uint32_t multiplyModulo(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(2^k) modulo the polynomial, for k = 0..63.
constexpr std::array<uint32_t, 64> makePowers() {
  std::array<uint32_t, 64> p{};
  p[0] = 1u << 30;  // x
  for (int k = 1; k < 64; ++k) p[k] = multiplyModulo(p[k - 1], p[k - 1]);
  return p;
}

constexpr std::array<uint32_t, 64> kPowers = makePowers();

// x^(8n) modulo the polynomial: what appending n zero bytes multiplies by.
uint32_t shiftForBytes(uint64_t n) {
  uint32_t result = 1u << 31;
  for (int k = 3; n != 0; n >>= 1, ++k) {
    if (n & 1) result = multiplyModulo(kPowers[k], result);
  }
  return result;
}

inline uint32_t step16(const Tables& t, uint32_t crc, const unsigned char* p) {
  uint32_t w[4];
  std::memcpy(w, p, 16);
  w[0] ^= crc;
  return t[15][w[0] & 0xFF] ^ t[14][(w[0] >> 8) & 0xFF] ^ t[13][(w[0] >> 16) & 0xFF] ^ t[12][w[0] >> 24] ^
         t[11][w[1] & 0xFF] ^ t[10][(w[1] >> 8) & 0xFF] ^ t[9][(w[1] >> 16) & 0xFF] ^ t[8][w[1] >> 24] ^
         t[7][w[2] & 0xFF] ^ t[6][(w[2] >> 8) & 0xFF] ^ t[5][(w[2] >> 16) & 0xFF] ^ t[4][w[2] >> 24] ^
         t[3][w[3] & 0xFF] ^ t[2][(w[3] >> 8) & 0xFF] ^ t[1][(w[3] >> 16) & 0xFF] ^ t[0][w[3] >> 24];
}

}  // namespace

uint32_t UpdateZipCrc32(uint32_t crc, const void* data, size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  const Tables& t = kTables;
  // Long buffers run as two interleaved lanes, whose CRCs are independent
  // chains the processor can work on at once; the second lane's CRC is then
  // joined to the first by the rule crc(A B) = crc(A)·x^(8|B|) + crc(B).
  constexpr size_t kLaneMinimum = 4096;
  if (count >= kLaneMinimum) {
    const size_t lane = (count / 2) & ~size_t(15);
    const unsigned char* second = p + lane;
    uint32_t crcSecond = 0xFFFFFFFFu;
    for (size_t done = 0; done < lane; done += 16) {
      crc = step16(t, crc, p + done);
      crcSecond = step16(t, crcSecond, second + done);
    }
    crc = ~(multiplyModulo(shiftForBytes(lane), ~crc) ^ ~crcSecond);
    p += 2 * lane;
    count -= 2 * lane;
  }
  while (count >= 16) {
    crc = step16(t, crc, p);
    p += 16;
    count -= 16;
  }
  while (count-- > 0) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
  return crc;
}

}  // namespace orvella
