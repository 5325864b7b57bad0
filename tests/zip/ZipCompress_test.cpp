// The compression stream on one thread: block boundaries, flushes, framing,
// stored entries, and the size limit of entries without Zip64 fields. The expected
// entry data is built here with zlib's framed stream, cut as the format
// requires, so the writer's raw stream must match it byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/CodePages.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

constexpr size_t kBlock = 524288;

// zlib stream at `level` in blocks: sync flush between blocks, finish at the
// end; then the 2 framing bytes and the 4-byte Adler-32 are cut off.
std::string expectedDeflate(const std::string& data, int level, size_t block, std::vector<size_t>* blockEnds) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, level), Z_OK);
  std::string out;
  std::vector<unsigned char> buffer(2 * block + 1024);
  for (size_t at = 0; at < data.size(); at += block) {
    const size_t n = std::min(block, data.size() - at);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    const bool last = at + n == data.size();
    EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
    out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    if (blockEnds) blockEnds->push_back(out.size() - 2);
  }
  deflateEnd(&z);
  return out.substr(2, out.size() - 6);
}

struct BlockCase {
  const char* name;
  size_t size;
  bool noise;
  int mode;
  bool noCompressionMask;
  uint16_t method;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class Blocks : public ScratchTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(Blocks, EntryDataIsTheCutDeflateStream) {
  const BlockCase& c = GetParam();
  const std::string content = c.noise ? noiseBytes(c.size) : textBytes(c.size);
  writeFile(base / "Orvella_240517.gbk", content);
  const fs::path archive = base / "Archive" / "x.zip";

  TZipArchiver zip;
  zip.SetCompressionThreads(1);  // one stream on one thread, as on a one-core machine
  zip.SetFileName(archive.string());
  zip.SetCompressionMode(c.mode);
  if (c.noCompressionMask) zip.NoCompressionMasks().push_back(u"*.gbk");
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  zip.AddMatching(std::string("Orvella_240517.gbk"));
  zip.Close();

  const ParsedArchive parsed = parse(readFile(archive));
  ASSERT_EQ(parsed.entries.size(), 1u);
  const ParsedEntry& e = parsed.entries[0];
  expectHeadersAgree(e);
  EXPECT_EQ(e.method(), c.method);
  EXPECT_EQ(e.crc(), zlibCrc(content));
  EXPECT_EQ(e.uncompressedSize(), content.size());
  EXPECT_NE(u32(e.local, 14), 0xFFFFFFFFu);
  if (c.method == 0) {
    EXPECT_EQ(e.data, content);
  } else {
    const size_t block = c.mode <= 3 ? kBlock : c.mode <= 6 ? 2 * kBlock : 3 * kBlock;
    std::vector<size_t> blockEnds;
    const std::string expected = expectedDeflate(content, c.mode, block, &blockEnds);
    EXPECT_EQ(e.data.size(), expected.size());
    EXPECT_TRUE(e.data == expected) << "entry data differs from the cut zlib stream";
    // Every block but the last ends with the empty stored block of a sync flush.
    for (size_t i = 0; i + 1 < blockEnds.size(); ++i) {
      EXPECT_EQ(e.data.substr(blockEnds[i] - 4, 4), std::string("\x00\x00\xFF\xFF", 4)) << "block " << i;
    }
  }
  expectReadersAccept(archive);
  EXPECT_EQ(digest(extracted(archive, root / "out")), digest({{"Orvella_240517.gbk", content}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Blocks,
    ::testing::Values(BlockCase{"empty", 0, false, 1, false, 0},
                      BlockCase{"oneByte", 1, false, 1, false, 8},
                      BlockCase{"exactlyOneBlock", kBlock, false, 1, false, 8},
                      BlockCase{"oneByteIntoSecondBlock", kBlock + 1, false, 1, false, 8},
                      BlockCase{"severalBlocks", 3 * kBlock + 777, false, 1, false, 8},
                      BlockCase{"incompressible", 2 * kBlock + 5, true, 1, false, 8},
                      BlockCase{"normalModeBlocks", 2 * kBlock + 9, false, 6, false, 8},
                      BlockCase{"maximumModeBlocks", 3 * kBlock + 9, false, 9, false, 8},
                      BlockCase{"noCompressionMask", kBlock + 100, false, 1, true, 0},
                      BlockCase{"modeZeroStores", 1000, true, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScratchTest, OneByteIsTheZlibOutputWithoutItsFraming) {
  writeFile(base / "one.gbk", "A");
  TZipArchiver zip;
  zipAsTheProgramDoes(zip, base / "Archive" / "one.zip", "one.gbk");
  const ParsedArchive parsed = parse(readFile(base / "Archive" / "one.zip"));
  ASSERT_EQ(parsed.entries.size(), 1u);
  unsigned char framed[64];
  uLongf length = sizeof framed;
  ASSERT_EQ(compress2(framed, &length, reinterpret_cast<const Bytef*>("A"), 1, 1), Z_OK);
  EXPECT_EQ(parsed.entries[0].data, std::string(reinterpret_cast<char*>(framed) + 2, length - 6));
}

TEST_F(ScratchTest, IncompressibleDataStaysDeflatedEvenWhenLarger) {
  const std::string content = noiseBytes(100000, 7);
  writeFile(base / "noise.gbk", content);
  TZipArchiver zip;
  zipAsTheProgramDoes(zip, base / "Archive" / "n.zip", "noise.gbk");
  const ParsedArchive parsed = parse(readFile(base / "Archive" / "n.zip"));
  ASSERT_EQ(parsed.entries.size(), 1u);
  EXPECT_EQ(parsed.entries[0].method(), 8);
  EXPECT_GT(parsed.entries[0].compressedSize(), content.size());
}

// A sparse file of `size` zero bytes: no room taken on the disk.
fs::path sparseFile(const fs::path& path, uintmax_t size) {
  { std::ofstream(path).flush(); }
  fs::resize_file(path, size);
  return path;
}

// With Zip64 disabled a source of 0xFFFFFFFF bytes, which needs Zip64
// fields, is refused before anything is written for it, and without Retry:
// another attempt cannot succeed.
TEST_F(ScratchTest, SourceOfFourGibibytesIsRefusedBeforeWriting) {
  const fs::path big = sparseFile(base / "Orvella_240517.gbk", 0xFFFFFFFFull);
  const fs::path archive = base / "Archive" / "big.zip";
  ScriptedPrompt prompt;
  prompt.answers = {TZipFailureAnswer::Ignore};
  uintmax_t sizeWhenAsked = 1;
  prompt.onAsk = [&] { sizeWhenAsked = fs::file_size(archive); };
  TZipArchiver zip;
  zip.SetZip64Mode(zmDisabled);
  zip.SetFailurePrompt(&prompt);
  zipAsTheProgramDoes(zip, archive, "Orvella_240517.gbk");
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_EQ(prompt.texts[0], "zKomprimering: Cannot compress file '" + big.string() +
                                 "'. Zip64 mode is not enabled - Native error: 00043. File processing error, "
                                 "possibly disk is full");
  EXPECT_FALSE(prompt.retryAllowed[0]);
  EXPECT_EQ(sizeWhenAsked, 0u) << "bytes were written for the refused entry";
  EXPECT_EQ(fs::file_size(archive), 22u);
}

TEST_F(ScratchTest, SourceOneByteBelowTheLimitIsStored) {
  sparseFile(base / "Orvella_240517.gbk", 0xFFFFFFFEull);
  const fs::path archive = base / "Archive" / "big.zip";
  ScriptedPrompt prompt;
  TZipArchiver zip;
  zip.SetFailurePrompt(&prompt);
  zipAsTheProgramDoes(zip, archive, "Orvella_240517.gbk");
  EXPECT_TRUE(prompt.texts.empty());
  const ParsedArchive parsed = parse(readFile(archive));
  ASSERT_EQ(parsed.entries.size(), 1u);
  const ParsedEntry& e = parsed.entries[0];
  expectHeadersAgree(e);
  EXPECT_EQ(e.uncompressedSize(), 0xFFFFFFFEu);
  EXPECT_EQ(e.crc(), 0x0F6A7026u);  // Python's zlib.crc32 over that many zero bytes
  EXPECT_EQ(u16(e.central, 6), 0x0014);
#ifndef _WIN32
  // Listing, not a full test: decompressing 4 GiB three times adds nothing here.
  const CommandResult listing = run("/usr/bin/python3 -m zipfile -l " + quoted(archive));
  EXPECT_EQ(listing.status, 0) << listing.output;
  EXPECT_NE(listing.output.find("4294967294"), std::string::npos) << listing.output;
#endif
}

}  // namespace

}  // namespace orvella
