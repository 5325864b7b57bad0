// Name bytes, header images and the directory writer's records.
#include "zip/ZipFormat.h"

#include <gtest/gtest.h>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipDirectory.h"

namespace orvella {

namespace {

// One row of the table: a UTF-16 entry name, the bytes expected for it, and whether the UTF-8 flag
// should come back set.
struct NameCase {
  const char* name;
  std::u16string entryName;
  std::string bytes;
  bool utf8;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameBytes : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameBytes, Encode) {
  // The flag is an out-parameter. It starts false here and true at the other test, so both tests
  // show the function writes it rather than leaving it unchanged.
  bool utf8 = false;
  // true asks for names in the OEM code page.
  EXPECT_EQ(ZipNameBytes(GetParam().entryName, true, utf8), GetParam().bytes);
  EXPECT_EQ(utf8, GetParam().utf8);
}

// 250 single-byte characters put the name just under the 254-byte cut, so a few more characters
// decide where the cut falls.
const std::u16string kLongPrefix(250, u'a');

// A name whose characters all have OEM bytes stays unflagged. Any character outside the set turns
// the whole name into UTF-8. Only UTF-8 names are cut: 250 + 2 + 4 = 256 bytes becomes 254, and
// 250 + 3 + 2 = 255 stops at 253 so the two-byte character is not split.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameBytes,
    ::testing::Values(
        NameCase{"plain", u"Orvella_240517.gbk", "Orvella_240517.gbk", false},
        NameCase{"swedishInOem", u"s\u00E5 \u00E4 \u00F6.gbk", "s\x86 \x84 \x94.gbk", false},
        NameCase{"path", u"Archive/Orvella_240517.gbk", "Archive/Orvella_240517.gbk", false},
        NameCase{"outsideAnsiIsUtf8", u"\u00E5-\u0101.gbk", "\xC3\xA5-\xC4\x81.gbk", true},
        // 250 + 6 bytes: cut to 254.
        NameCase{"cutTo254", kLongPrefix + u"\u0101xxxx", std::string(250, 'a') + "\xC4\x81xx", true},
        // The cut would split a two-byte character: it stops before it.
        NameCase{"cutKeepsCharactersWhole", kLongPrefix + u"xxx\u0101", std::string(250, 'a') + "xxx", true},
        NameCase{"cutKeepsFourByteCharacterWhole", kLongPrefix + u"x\U0001F600", std::string(250, 'a') + "x",
                 true},
        NameCase{"longAnsiIsNotCut", std::u16string(300, u'b'), std::string(300, 'b'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameBytes, WithoutOemConversionStayAnsi) {
  bool utf8 = true;
  // With OEM conversion off, the same character gives its single ANSI byte, and the flag is
  // cleared.
  EXPECT_EQ(ZipNameBytes(u"s\u00E5", false, utf8), "s\xE5");
  EXPECT_FALSE(utf8);
}

TEST(HeaderImage, WritesFieldsInFileOrder) {
  // Each field gets a distinct value, so a field written at the wrong offset shows up as a
  // mismatch.
  TZipCentralHeader h;
  h.VersionMadeBy = h.VersionNeeded = 0x14;
  h.Flags = 0x0800;
  h.Method = 8;
  h.Time = 0x706D;
  h.Date = 0x58B1;
  h.Crc32 = 0x11223344;
  h.CompressedSize = 0x55667788;
  h.UncompressedSize = 0x99AABBCC;
  h.NameLength = 18;
  h.ExternalAttributes = 0x20;
  h.LocalHeaderOffset = 0x01020304;
  unsigned char central[46];
  h.WriteTo(central);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(central), 46),
            std::string("PK\x01\x02\x14\x00\x14\x00\x00\x08\x08\x00\x6D\x70\xB1\x58\x44\x33\x22\x11\x88\x77\x66\x55"
                        "\xCC\xBB\xAA\x99\x12\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00\x04\x03\x02\x01",
                        46));
  unsigned char local[30];
  // The local image is 30 bytes. Its run from the version needed through the name length matches
  // the central image's fields.
  h.WriteLocalTo(local);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(local), 30),
            std::string("PK\x03\x04\x14\x00\x00\x08\x08\x00\x6D\x70\xB1\x58\x44\x33\x22\x11\x88\x77\x66\x55"
                        "\xCC\xBB\xAA\x99\x12\x00\x00\x00",
                        30));
}

TEST(NameIndex, FindsNamesWithoutRegardToCaseAcrossGrowthAndRemoval) {
  TZipDirArray dir;
  // 6000 entries force the name index to grow many times. Add returns each entry's position.
  for (int i = 0; i < 6000; ++i) {
    TDirItem item;
    item.EntryName = Utf8ToUtf16("Dir/File_" + std::to_string(i) + ".GBK");
    EXPECT_EQ(dir.Add(item), i);
  }
  // Lookups ignore case; a missing name gives -1.
  EXPECT_EQ(dir.IndexOf(u"dir/file_0.gbk"), 0);
  EXPECT_EQ(dir.IndexOf(u"DIR/FILE_5999.GBK"), 5999);
  EXPECT_EQ(dir.IndexOf(u"dir/file_6000.gbk"), -1);
  // Deleting position 10 moves every later entry down one place, and the index follows the move.
  dir.Delete(10);
  EXPECT_EQ(dir.IndexOf(u"dir/file_10.gbk"), -1);
  EXPECT_EQ(dir.IndexOf(u"dir/file_11.gbk"), 10);
  EXPECT_EQ(dir[10].EntryName, u"Dir/File_11.GBK");
  // Renaming re-indexes the entry, and case folding also covers non-ASCII letters.
  dir.Rename(10, u"\u00C5ter.gbk");
  EXPECT_EQ(dir.IndexOf(u"\u00E5TER.GBK"), 10);
  // The copy carries a working index of its own.
  TZipDirArray copy = dir;
  EXPECT_EQ(copy.IndexOf(u"dir/file_5999.gbk"), 5998);
}

// An entry holds no copy of a path that its name or its folder already spell;
// renamed, it still reads the file it was found as.
TEST(EntryRecord, PathsSpelledByTheNameStayTheSourceAfterARename) {
  TZipDirArray dir;
  TDirItem item;
  item.EntryName = u"Mapp/Fil.txt";
  item.SourceBase = std::make_shared<const std::string>("/base");
  // These flags make the relative source path and the disk path derive from the entry name and
  // SourceBase rather than from stored copies.
  item.SourceRelativeIsName = true;
  item.SourcePathIsDiskPath = true;
  dir.Add(item);
  EXPECT_EQ(dir[0].SourceRelativePath(), "Mapp/Fil.txt");
  EXPECT_EQ(dir[0].SourceText(), "/base/Mapp/Fil.txt");
  // After the rename the source still reads "Mapp/Fil.txt", while the index finds only the new
  // name.
  dir.Rename(0, u"Annan.txt");
  EXPECT_EQ(dir[0].SourceRelativePath(), "Mapp/Fil.txt");
  EXPECT_EQ(dir[0].SourceText(), "/base/Mapp/Fil.txt");
  EXPECT_EQ(dir.IndexOf(u"ANNAN.TXT"), 0);
  EXPECT_EQ(dir.IndexOf(u"mapp/fil.txt"), -1);
}

// 65,535 entries no longer fit the end record's count: the Zip64 end record
// and its locator carry it. The entries are real (empty, stored), so the
// readers can check the whole archive.
class ManyEntries : public ziptest::ScratchTest, public ::testing::WithParamInterface<int> {};

TEST_P(ManyEntries, EndRecordsFollowTheCount) {
  const int count = GetParam();
  const auto path = root / "many.zip";
  int error = 0;
  std::unique_ptr<FileHandle> file = SystemFileSystem().CreateFile(path.string(), error);
  ASSERT_TRUE(file);
  // The manager writes the central directory and the end records to the open file.
  TZipDirManager manager(file.get(), "z");
  std::string locals;
  for (int i = 0; i < count; ++i) {
    TDirItem item;
    item.EntryName = Utf8ToUtf16("f" + std::to_string(i));
    TZipCentralHeader& h = item.Header;
    h.VersionMadeBy = h.VersionNeeded = kVersionDefault;
    h.Method = kMethodStored;
    h.Date = 0x58B1;
    h.NameLength = static_cast<uint16_t>(item.EntryName.size());
    h.ExternalAttributes = 0x20;
    // Each stored empty entry takes a 30-byte header plus its name, so the running length of
    // locals is the next entry's offset.
    h.LocalHeaderOffset = static_cast<uint32_t>(locals.size());
    unsigned char local[kLocalHeaderSize];
    h.WriteLocalTo(local);
    locals.append(reinterpret_cast<char*>(local), sizeof local);
    locals += Utf16ToUtf8(item.EntryName);
    manager.Dir.Add(std::move(item));
  }
  // The local records go in first, so the directory starts at locals.size().
  ASSERT_EQ(file->Write(locals.data(), locals.size()), locals.size());
  manager.SaveDirectory(true);
  // Releasing the handle finishes with the file before its bytes are read back.
  file.reset();

  const std::string bytes = ziptest::readFile(path);
  const size_t end = bytes.size() - 22;
  // 0xFFFF itself is the all-ones marker in the 16-bit count, so the Zip64 records appear from
  // that count on, not only above it.
  const bool zip64 = count >= 0xFFFF;
  EXPECT_EQ(ziptest::u16(bytes, end + 10), zip64 ? 0xFFFF : count);
  EXPECT_EQ(ziptest::u32(bytes, end + 16), locals.size()) << "directory offset";
  if (zip64) {
    // The locator takes the 20 bytes in front of the end record, and the Zip64 end record the 56
    // bytes in front of the locator.
    const size_t locator = end - 20;
    const size_t record = locator - 56;
    EXPECT_EQ(ziptest::u32(bytes, locator), 0x07064B50u);
    EXPECT_EQ(ziptest::u32(bytes, locator + 8), record);
    EXPECT_EQ(ziptest::u32(bytes, locator + 16), 1u);
    EXPECT_EQ(ziptest::u32(bytes, record), 0x06064B50u);
    // The size field counts the bytes that follow it: 56 - 12 = 44.
    EXPECT_EQ(ziptest::u32(bytes, record + 4), 44u);
    EXPECT_EQ(ziptest::u32(bytes, record + 24), static_cast<uint32_t>(count));
    EXPECT_EQ(ziptest::u32(bytes, record + 32), static_cast<uint32_t>(count));
    // The directory fills the space between the local records and the Zip64 end record.
    EXPECT_EQ(ziptest::u32(bytes, record + 40), record - locals.size()) << "directory size";
    EXPECT_EQ(ziptest::u32(bytes, record + 48), locals.size()) << "directory offset";
  } else {
    // Below the limit no locator signature sits in front of the end record.
    EXPECT_NE(ziptest::u32(bytes, end - 20), 0x07064B50u);
  }
  ziptest::expectReadersAccept(path);
}

// One below the 16-bit marker, at it, and above it.
INSTANTIATE_TEST_SUITE_P(Counts, ManyEntries, ::testing::Values(0xFFFE, 0xFFFF, 0x10005));

}  // namespace

}  // namespace orvella
