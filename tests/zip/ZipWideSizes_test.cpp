// Zip64 fields in the entry headers. An entry whose sizes go into Zip64
// fields carries both sizes in the Zip64 extra field of its local header as
// of its central one, and the two headers agree; with zmAuto that happens
// only where needed, also when deflate makes more of a source than fits 32
// bits. Small files reach the limits here (zmAlways, and a lowered limit);
// archives over 4 GiB are in ZipLargeArchives.cpp.
#include <gtest/gtest.h>

#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

uint64_t u64(const std::string& s, size_t at) { return u32(s, at) | (uint64_t(u32(s, at + 4)) << 32); }

// One entry's records read straight from the archive's bytes.
struct WideEntry {
  std::string central, centralExtra, local, localExtra;
  uint64_t dataStart = 0;
};

std::vector<WideEntry> wideEntries(const std::string& bytes) {
  std::vector<WideEntry> entries;
  const size_t end = bytes.size() - 22;
  const uint16_t count = u16(bytes, end + 10);
  size_t at = u32(bytes, end + 16);
  for (int i = 0; i < count; ++i) {
    WideEntry e;
    e.central = bytes.substr(at, 46);
    e.centralExtra = bytes.substr(at + 46 + u16(e.central, 28), u16(e.central, 30));
    at += 46 + u16(e.central, 28) + u16(e.central, 30) + u16(e.central, 32);
    // The local header offset in the Zip64 field when the central one holds all ones.
    uint64_t offset = u32(e.central, 42);
    if (offset == 0xFFFFFFFFu) offset = u64(e.centralExtra, e.centralExtra.size() - 8);
    e.local = bytes.substr(offset, 30);
    e.localExtra = bytes.substr(offset + 30 + u16(e.local, 26), u16(e.local, 28));
    e.dataStart = offset + 30 + u16(e.local, 26) + u16(e.local, 28);
    entries.push_back(e);
  }
  return entries;
}

// Both headers hold all ones for the sizes, both extra fields the real
// sizes, version 45 in every version field, and the rest agrees.
void expectWideSizes(const WideEntry& e, uint64_t size, uint64_t compressed) {
  EXPECT_EQ(u32(e.local, 18), 0xFFFFFFFFu);
  EXPECT_EQ(u32(e.local, 22), 0xFFFFFFFFu);
  ASSERT_EQ(e.localExtra.size(), 20u) << "no Zip64 extra field in the local header";
  EXPECT_EQ(u16(e.localExtra, 0), 1);
  EXPECT_EQ(u16(e.localExtra, 2), 16);
  EXPECT_EQ(u64(e.localExtra, 4), size);
  EXPECT_EQ(u64(e.localExtra, 12), compressed);
  EXPECT_EQ(e.central.substr(6, 24), e.local.substr(4, 24)) << "local and central header differ";
  EXPECT_EQ(u16(e.central, 4), 45);
  EXPECT_EQ(u16(e.central, 6), 45);
  ASSERT_GE(e.centralExtra.size(), 20u);
  EXPECT_EQ(u16(e.centralExtra, 0), 1);
  EXPECT_EQ(u64(e.centralExtra, 4), size);
  EXPECT_EQ(u64(e.centralExtra, 12), compressed);
}

// The archiver with the size from which sizes go to Zip64 fields lowered,
// so that small files reach it.
class LowLimitArchiver : public TZipArchiver {
 public:
  using TZipBaseArchiver::SetWideSizeLimit;
};

struct WideCase {
  const char* name;
  size_t size;  // up to one block is compressed whole, more block by block
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideSizes : public ScratchTest, public ::testing::WithParamInterface<WideCase> {
 protected:
  fs::path archive() const { return base / "Archive" / "wide.zip"; }
  // The entry under test first, a small one after it.
  void writeSources(const std::string& content) {
    writeFile(base / "Orvella_240517.gbk", content);
    writeFile(base / "kopia" / "Orvella_240517.gbk", "after");
  }
  void expectContents(const std::string& content) {
    expectReadersAccept(archive());
    EXPECT_EQ(digest(extracted(archive(), root / "out")),
              digest({{"Orvella_240517.gbk", content}, {"kopia/Orvella_240517.gbk", "after"}}));
  }
};

TEST_P(WideSizes, AlwaysPutsBothSizesIntoBothHeaders) {
  const std::string content = textBytes(GetParam().size);
  writeSources(content);
  TZipArchiver zip;
  zip.SetZip64Mode(zmAlways);
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  const std::string bytes = readFile(archive());
  const std::vector<WideEntry> entries = wideEntries(bytes);
  ASSERT_EQ(entries.size(), 2u);
  const uint64_t compressed = u64(entries[0].centralExtra, 12);
  expectWideSizes(entries[0], content.size(), compressed);
  expectWideSizes(entries[1], 5, u64(entries[1].centralExtra, 12));
  // Nothing between the first entry's data and the second entry.
  EXPECT_EQ(entries[0].dataStart + compressed, u64(entries[1].centralExtra, 20));
  expectContents(content);
}

TEST_P(WideSizes, DeflateOutgrowingTheLimitWritesTheEntryAgainWithZip64Fields) {
  // Noise does not compress: its deflated form is a little larger than the
  // source, which stays below the limit.
  const std::string content = noiseBytes(GetParam().size);
  writeSources(content);
  LowLimitArchiver zip;
  zip.SetWideSizeLimit(content.size() + 1);
  ScriptedPrompt prompt;
  zip.SetFailurePrompt(&prompt);
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  EXPECT_TRUE(prompt.texts.empty());
  const std::string bytes = readFile(archive());
  const std::vector<WideEntry> entries = wideEntries(bytes);
  ASSERT_EQ(entries.size(), 2u);
  const uint64_t compressed = u64(entries[0].centralExtra, 12);
  EXPECT_GT(compressed, content.size());
  expectWideSizes(entries[0], content.size(), compressed);
  // The second entry is classic and follows the first one's data directly:
  // nothing of the first attempt is left.
  EXPECT_EQ(entries[1].localExtra.size(), 0u);
  EXPECT_EQ(entries[0].dataStart + compressed, u32(entries[1].central, 42));
  expectContents(content);
}

TEST_P(WideSizes, DisabledRefusesDeflateOutgrowingTheLimitWithoutRetry) {
  const std::string content = noiseBytes(GetParam().size);
  writeSources(content);
  LowLimitArchiver zip;
  zip.SetZip64Mode(zmDisabled);
  zip.SetWideSizeLimit(content.size() + 1);
  ScriptedPrompt prompt;
  prompt.answers = {TZipFailureAnswer::Ignore};
  zip.SetFailurePrompt(&prompt);
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_NE(prompt.texts[0].find("Zip64 mode is not enabled - Native error: 00041"), std::string::npos);
  EXPECT_FALSE(prompt.retryAllowed[0]);
  expectReadersAccept(archive());
  EXPECT_EQ(digest(extracted(archive(), root / "out")), digest({{"kopia/Orvella_240517.gbk", "after"}}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WideSizes,
                         ::testing::Values(WideCase{"oneBlock", 100000}, WideCase{"threeBlocks", 1200000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace orvella
