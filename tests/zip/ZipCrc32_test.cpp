// The CRC-32 against known answers from Python's zlib.crc32 and against
// zlib's own crc32() over every length and alignment of a buffer.
#include "zip/ZipCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

namespace orvella {

namespace {

struct CrcCase {
  std::string data;
  uint32_t crc;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CrcCase& c, std::ostream* os) { *os << c.data.size() << " bytes"; }

class KnownCrcs : public ::testing::TestWithParam<CrcCase> {};

TEST_P(KnownCrcs, Match) {
  EXPECT_EQ(ZipCrc32(GetParam().data.data(), GetParam().data.size()), GetParam().crc);
}

// Expected values: Python's zlib.crc32.
INSTANTIATE_TEST_SUITE_P(Cases, KnownCrcs,
                         ::testing::Values(CrcCase{"", 0x00000000}, CrcCase{"a", 0xE8B7BE43},
                                           CrcCase{"123456789", 0xCBF43926},
                                           CrcCase{"The quick brown fox jumps over the lazy dog", 0x414FA339},
                                           CrcCase{std::string(1000, '\0'), 0x060B1780}));

TEST(ZipCrc32, AgreesWithZlibOverEveryLengthAndAlignment) {
  std::vector<unsigned char> buffer(4096 + 64);
  uint32_t x = 1;
  for (auto& b : buffer) b = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
  for (size_t start = 0; start < 16; ++start) {
    for (size_t length = 0; length < 300; ++length) {
      ASSERT_EQ(ZipCrc32(buffer.data() + start, length), crc32(0, buffer.data() + start, length))
          << start << "+" << length;
    }
    ASSERT_EQ(ZipCrc32(buffer.data() + start, 4096), crc32(0, buffer.data() + start, 4096));
  }
}

TEST(ZipCrc32, AgreesWithZlibOnLongBuffersAroundTheLaneSplit) {
  // Long buffers are split in two lanes whose CRCs are joined afterwards.
  std::vector<unsigned char> buffer((1 << 20) + 64);
  uint32_t x = 7;
  for (auto& b : buffer) b = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
  for (size_t length : {4095u, 4096u, 4097u, 4111u, 4112u, 4127u, 4128u, 65549u, (1u << 20) + 7}) {
    for (size_t start : {0u, 1u, 3u, 8u, 13u}) {
      ASSERT_EQ(ZipCrc32(buffer.data() + start, length), crc32(0, buffer.data() + start, length))
          << start << "+" << length;
    }
  }
  // Continuing from a running value other than the start value.
  const uint32_t head = UpdateZipCrc32(0xFFFFFFFF, buffer.data(), 100);
  EXPECT_EQ(~UpdateZipCrc32(head, buffer.data() + 100, 9000), crc32(0, buffer.data(), 9100));
}

TEST(ZipCrc32, RunningValueContinuesAcrossPieces) {
  const std::string text = "Orvella backup in several blocks of uneven length";
  uint32_t running = 0xFFFFFFFF;
  for (size_t at = 0; at < text.size(); at += 7) {
    running = UpdateZipCrc32(running, text.data() + at, std::min<size_t>(7, text.size() - at));
  }
  EXPECT_EQ(~running, ZipCrc32(text.data(), text.size()));
}

TEST(ZipCrc32, ThreadsStartingTogetherAgree) {
  // The tables are constants: no first user can catch them half built.
  const std::string data(1 << 16, 'q');
  const uint32_t expected = crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
  std::vector<uint32_t> results(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = ZipCrc32(data.data(), data.size()); });
  }
  for (auto& t : threads) t.join();
  for (uint32_t r : results) EXPECT_EQ(r, expected);
}

}  // namespace

}  // namespace orvella
