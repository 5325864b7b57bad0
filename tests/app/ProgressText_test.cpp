// The progress line: Swedish, a decimal comma, the size and time left only
// when the size is known; and the throttle that keeps it to a few a second.
#include "app/ProgressText.h"

#include <gtest/gtest.h>

namespace orvella {

namespace {

// Each case pairs a progress record with the exact line it must give. The record's leading flag
// picks "Sänder" when true and "Hämtar" when false. Next come the name, the bytes done and the
// total, where -1 means unknown. The last value serves as the elapsed seconds: 3.4 MB over
// 3400000/2100000 s gives 2.1 MB/s.
struct TransferCase {
  TTransferProgress progress;
  std::string text;
};

// Failure messages name a case by its expected line rather than by its raw bytes.
void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.text; }

class TransferProgressTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferProgressTest, IsWritten) { EXPECT_EQ(TransferProgressText(GetParam().progress), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferProgressTest,
    ::testing::Values(
        TransferCase{{false, "Orvella2.exe", 3'400'000, 12'000'000, 3400000.0 / 2100000.0},
                     "Hämtar Orvella2.exe: 3,4 av 12,0 MB (28 %), 2,1 MB/s, cirka 4 s kvar"},
        TransferCase{{false, "Orvella2.exe", 3'400'000, -1, 3400000.0 / 2100000.0},
                     "Hämtar Orvella2.exe: 3,4 MB, 2,1 MB/s"},
        TransferCase{{true, "Orvella_240517.zip", 0, 12'000'000, 0}, "Sänder Orvella_240517.zip: 0,0 av 12,0 MB (0 %)"},
        TransferCase{{true, "a.zip", 12'000'000, 12'000'000, 4}, "Sänder a.zip: 12,0 av 12,0 MB (100 %), 3,0 MB/s"},
        TransferCase{{false, "x", 1'000'000, 400'000'000, 1}, "Hämtar x: 1,0 av 400,0 MB (0 %), 1,0 MB/s, cirka 7 min kvar"},
        TransferCase{{false, "x", 0, 0, 0}, "Hämtar x: 0,0 av 0,0 MB (100 %)"},
        TransferCase{{false, "x", 10, 1000, 0}, "Hämtar x: 0,0 av 0,0 MB (1 %)"},
        TransferCase{{false, "x", 999'999'999'999, 1'000'000'000'000, 1}, "Hämtar x: 1000000,0 av 1000000,0 MB (99 %), 1000000,0 MB/s, cirka 1 s kvar"},
        TransferCase{{false, "x", 50'000'000, 100'000'000, 1e-9}, "Hämtar x: 50,0 av 100,0 MB (50 %), 50000000000,0 MB/s, cirka 1 s kvar"}));

// The percentage is cut, not rounded: 199 of 200 is 99. Reading more than the size caps it at 100,
// and a zero size counts as 100.
TEST(CompressionProgress, IsThePercentageOfTheBackupRead) {
  EXPECT_EQ(CompressionProgressText("Orvella_240517.gbk", 0, 200), "Komprimerar Orvella_240517.gbk: 0 %");
  EXPECT_EQ(CompressionProgressText("b.gbk", 199, 200), "Komprimerar b.gbk: 99 %");
  EXPECT_EQ(CompressionProgressText("b.gbk", 250, 200), "Komprimerar b.gbk: 100 %") << "a backup that grew";
  EXPECT_EQ(CompressionProgressText("b.gbk", 0, 0), "Komprimerar b.gbk: 100 %");
}

// Nothing is due at the start; the first line needs a full interval. After each line let through,
// another full interval must pass. A ten-second gap lets one line through, not a burst for the
// missed intervals.
TEST(ProgressThrottle, LetsOneLinePerIntervalFromTheStart) {
  using namespace std::chrono;
  const auto start = TProgressThrottle::TClock::time_point(seconds(100));
  TProgressThrottle throttle(milliseconds(250), start);
  EXPECT_FALSE(throttle.Due(start));
  EXPECT_FALSE(throttle.Due(start + milliseconds(249)));
  EXPECT_TRUE(throttle.Due(start + milliseconds(250)));
  EXPECT_FALSE(throttle.Due(start + milliseconds(251)));
  EXPECT_FALSE(throttle.Due(start + milliseconds(499)));
  EXPECT_TRUE(throttle.Due(start + milliseconds(500)));
  EXPECT_TRUE(throttle.Due(start + seconds(10)));
  EXPECT_FALSE(throttle.Due(start + seconds(10)));
}

}  // namespace

}  // namespace orvella
