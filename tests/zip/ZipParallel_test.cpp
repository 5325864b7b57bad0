// Compression on several threads: archives whose blocks were deflated apart
// (each primed with the 32 KiB before it) are accepted by unzip, 7z and
// Python's zipfile, hold the same data as the one-thread archive, stay within
// half a percent of its size, and begin with the same first block. The CRC
// joined from the blocks' CRCs is checked against zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipDeflatePool.h"

namespace orvella {

namespace {

using namespace ziptest;

constexpr size_t kBlock = 524288;

struct ParallelCase {
  const char* name;
  size_t size;
  bool noise;
  int mode;
  unsigned threads;
};

void PrintTo(const ParallelCase& c, std::ostream* os) { *os << c.name; }

class Parallel : public ScratchTest, public ::testing::WithParamInterface<ParallelCase> {
 protected:
  // Archives the backup file with `threads`; returns the archive's entry.
  ParsedEntry archiveWith(unsigned threads, const fs::path& archive) {
    TZipArchiver zip;
    zip.SetCompressionThreads(threads);
    zip.SetCompressionMode(GetParam().mode);
    zip.SetFileName(archive.string());
    zip.Open(fmCreate);
    zip.SetBaseDir(base.string());
    zip.AddMatching(std::string("Orvella_240517.gbk"));
    zip.Close();
    const ParsedArchive parsed = parse(readFile(archive));
    EXPECT_EQ(parsed.entries.size(), 1u);
    return parsed.entries.empty() ? ParsedEntry{} : parsed.entries[0];
  }
};

TEST_P(Parallel, ArchiveIsValidAndHoldsTheSameData) {
  const ParallelCase& c = GetParam();
  const std::string content = c.noise ? noiseBytes(c.size) : textBytes(c.size);
  writeFile(base / "Orvella_240517.gbk", content);
  const fs::path oneThread = root / "one.zip", several = root / "several.zip";
  const ParsedEntry single = archiveWith(1, oneThread);
  const ParsedEntry parallel = archiveWith(c.threads, several);

  expectHeadersAgree(parallel);
  EXPECT_EQ(parallel.method(), 8);
  EXPECT_EQ(parallel.crc(), zlibCrc(content)) << "the CRC joined from the blocks";
  EXPECT_EQ(parallel.uncompressedSize(), content.size());
  const double growth = double(parallel.compressedSize()) / double(single.compressedSize()) - 1.0;
  EXPECT_LE(growth, 0.005) << parallel.compressedSize() << " bytes against " << single.compressedSize();
  // The first block has no dictionary either way: its bytes are the same.
  const size_t marker = single.data.find(std::string("\x00\x00\xFF\xFF", 4));
  ASSERT_NE(marker, std::string::npos);
  EXPECT_TRUE(parallel.data.compare(0, marker + 4, single.data, 0, marker + 4) == 0);

  expectReadersAccept(several);
  EXPECT_EQ(digest(extracted(several, root / "out")), digest({{"Orvella_240517.gbk", content}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parallel,
    ::testing::Values(ParallelCase{"twoBlocks", kBlock + 1, false, 1, 2},
                      ParallelCase{"severalBlocks", 3 * kBlock + 777, false, 1, 2},
                      ParallelCase{"manyBlocksFewThreads", 23 * kBlock + 12345, false, 1, 2},
                      ParallelCase{"manyBlocksManyThreads", 23 * kBlock + 12345, false, 1, 5},
                      ParallelCase{"incompressible", 6 * kBlock + 5, true, 1, 3},
                      ParallelCase{"normalMode", 5 * 2 * kBlock + 9, false, 6, 2},
                      ParallelCase{"maximumMode", 4 * 3 * kBlock + 9, false, 9, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZipCrc32Combine, JoinsBlockCrcsLikeOnePass) {
  const std::string data = noiseBytes(3 * 100000 + 17);
  const size_t cuts[][2] = {{0, 0}, {1, 1}, {100000, 100000}, {65536, 200000}, {300016, 1}};
  for (const auto& cut : cuts) {
    const std::string a = data.substr(0, cut[0]), b = data.substr(cut[0], cut[1]);
    EXPECT_EQ(ZipCrc32Combine(zlibCrc(a), zlibCrc(b), b.size()), zlibCrc(a + b)) << cut[0] << "+" << cut[1];
  }
#ifndef _WIN32
  // Lengths beyond 32 bits, against zlib's 64-bit combine (the Windows build
  // of the library has no 64-bit offsets to compare with).
  for (uint64_t length : {uint64_t(1) << 31, (uint64_t(1) << 32) + 5, uint64_t(5) << 33}) {
    EXPECT_EQ(ZipCrc32Combine(0x12345678u, 0x9ABCDEF0u, length),
              static_cast<uint32_t>(crc32_combine64(0x12345678u, 0x9ABCDEF0u, static_cast<z_off64_t>(length))))
        << length;
  }
#endif
}

}  // namespace

}  // namespace orvella
