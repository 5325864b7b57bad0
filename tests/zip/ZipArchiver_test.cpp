// The archive session as the program drives it: the bytes of the container,
// names, times and attributes, the search below BaseDir, and the session's
// rules (create empties, no self-inclusion, errors that reach the caller).
// Every archive made here is also checked by unzip, Python's zipfile and 7z.
#include "zip/ZipArchiver.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/CodePages.h"
#include "tests/zip/ZipTestSupport.h"

namespace orvella {

namespace {

using namespace ziptest;

// Each session test works under the fixture's `base` folder and writes its archive into base's
// Archive subfolder, so a search below `base` also walks the archive's own folder and shows
// whether the archive is left out.
class ZipSession : public ScratchTest {
 protected:
  fs::path archive() const { return base / "Archive" / "Orvella_240517.zip"; }
};

TEST_F(ZipSession, ArchiveWithoutEntriesIsTheBareEndRecord) {
  // An archive without entries is just the end-of-central-directory record: its 4-byte signature
  // and 18 zero bytes (entry counts, directory size, offset, comment length), 22 bytes in all, the
  // size later tests check with file_size.
  const std::string endRecord = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  {  // Close right after Open
    TZipArchiver zip;
    zip.SetFileName(archive().string());
    zip.Open(fmCreate);
    zip.Close();
    EXPECT_EQ(readFile(archive()), endRecord);
    // A second Close on a closed session must neither throw nor rewrite the file; the block checks
    // nothing after it.
    zip.Close();  // closing again does nothing
  }
  {  // a mask that matches nothing
    TZipArchiver zip;
    // No file of that name exists under base, so the search finds nothing, yet Close still writes
    // the end record.
    zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
    EXPECT_EQ(readFile(archive()), endRecord);
    EXPECT_EQ(zip.FileCount(), 0);
  }
  expectReadersAccept(archive());
}

TEST_F(ZipSession, BackupFileHeadersAreByteExact) {
  const fs::path backup = base / "Orvella_240517.gbk";
  const std::string content = textBytes(200000);
  writeFile(backup, content);
  // A fixed local time makes the DOS time and date fields predictable: 14:03:27 gives
  // (14<<11)|(3<<5)|(27/2) = 0x706D and 2024-05-17 gives (44<<9)|(5<<5)|17 = 0x58B1, which appear
  // little-endian in the expected header bytes below.
  setLocalTime(backup, 2024, 5, 17, 14, 3, 27);

  TZipArchiver zip;
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  ASSERT_EQ(zip.FileCount(), 1);
  // The lookup name differs from the stored one only in case and still finds entry 0, so IndexOf
  // ignores case.
  EXPECT_EQ(zip.IndexOf("orvella_240517.GBK"), 0);

  const std::string bytes = readFile(archive());
  // Local header: signature, version 20, flags 0, deflate, time, date, ...
  EXPECT_EQ(bytes.substr(0, 14), std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00\x6D\x70\xB1\x58", 14));
  // Offset 26 of the local header holds the name length (0x12, 18 bytes) and the extra-field
  // length (0), followed directly by the name.
  EXPECT_EQ(bytes.substr(26, 4 + 18), std::string("\x12\x00\x00\x00Orvella_240517.gbk", 22));
  const ParsedArchive parsed = parse(bytes);
  ASSERT_EQ(parsed.entries.size(), 1u);
  const ParsedEntry& e = parsed.entries[0];
  // Central header bytes 4 to 7 are version made by and version needed to extract, both 20 here.
  EXPECT_EQ(e.central.substr(4, 4), std::string("\x14\x00\x14\x00", 4));
  // 0x20 is the archive attribute alone, expected for an ordinary writable file.
  EXPECT_EQ(e.externalAttributes(), 0x20u);
  EXPECT_EQ(e.offset(), 0u);
  EXPECT_EQ(e.crc(), zlibCrc(content));
  EXPECT_EQ(e.uncompressedSize(), content.size());
  // With flags 0 there is no data descriptor, so the local header itself must carry the final
  // sizes and CRC, not zeros.
  EXPECT_EQ(u32(e.local, 18), e.compressedSize()) << "the local header keeps the real compressed size";
  EXPECT_EQ(u32(e.local, 14), e.crc()) << "the local header keeps the real CRC";
  expectHeadersAgree(e);
  EXPECT_TRUE(parsed.contiguous);

  expectReadersAccept(archive());
  EXPECT_EQ(digest(extracted(archive(), root / "out")), digest({{"Orvella_240517.gbk", content}}));
}

TEST_F(ZipSession, NamesTimesAndAttributesOfSeveralEntries) {
  const std::string swedish = "s\xC3\xA5g.gbk";        // "såg.gbk"
  const std::string foreign = "k\xC4\x81rlis.gbk";     // a-macron: not in Windows-1252
  writeFile(base / testfiles::utf8Path(swedish), "sv");
  writeFile(base / testfiles::utf8Path(foreign), "lv");
  writeFile(base / "locked.gbk", "ro");
  fs::permissions(base / "locked.gbk", fs::perms::owner_read | fs::perms::group_read);
  writeFile(base / ".dold.gbk", "hidden");
  writeFile(base / "tom.gbk", "");
  setLocalTime(base / "tom.gbk", 1975, 6, 1, 12, 0, 0);  // before DOS dates begin

  TZipArchiver zip;
  zipAsTheProgramDoes(zip, archive(), "*.gbk");
  const ParsedArchive parsed = parse(readFile(archive()));
  ASSERT_EQ(parsed.entries.size(), 5u);
  std::map<std::string, const ParsedEntry*> byName;
  for (const ParsedEntry& e : parsed.entries) {
    expectHeadersAgree(e);
    byName[e.name] = &e;
  }
  // The name carries no UTF-8 flag; "å" fits Windows-1252, so it is stored as the code page 850
  // byte 0x86.
  ASSERT_TRUE(byName.count("s\x86g.gbk")) << "the Swedish letter is stored in code page 850";
  EXPECT_EQ(byName["s\x86g.gbk"]->flags(), 0);
  ASSERT_TRUE(byName.count(foreign));
  EXPECT_EQ(byName[foreign]->flags(), 0x0800) << "a name outside Windows-1252 is UTF-8 with bit 11";
  ASSERT_TRUE(byName.count("locked.gbk"));
  // 0x21 is archive plus read-only, from the owner-write bit removed above; 0x22 below is archive
  // plus hidden, given to the dot-prefixed name.
  EXPECT_EQ(byName["locked.gbk"]->externalAttributes(), 0x21u);
  ASSERT_TRUE(byName.count(".dold.gbk"));
  EXPECT_EQ(byName[".dold.gbk"]->externalAttributes(), 0x22u);
  ASSERT_TRUE(byName.count("tom.gbk"));
  const ParsedEntry& empty = *byName["tom.gbk"];
  // An empty source is stored (method 0) with zero CRC and sizes, not deflated.
  EXPECT_EQ(empty.method(), 0);
  EXPECT_EQ(empty.crc(), 0u);
  EXPECT_EQ(empty.compressedSize(), 0u);
  EXPECT_EQ(empty.uncompressedSize(), 0u);
  // 1975 lies before the DOS epoch, so the time becomes 0 and the date 0x0021: year 0 (1980),
  // month 1 (1<<5), day 1.
  EXPECT_EQ(u16(empty.central, 12), 0x0000) << "time clamped to 1980-01-01 00:00";
  EXPECT_EQ(u16(empty.central, 14), 0x0021) << "date clamped to 1980-01-01";
  EXPECT_TRUE(parsed.contiguous);

  expectReadersAccept(archive());
  // Python reads unflagged names as code page 437, which shares "å" with 850.
  EXPECT_EQ(digest(extracted(archive(), root / "out")), digest({{swedish, "sv"},
                                                {foreign, "lv"},
                                                {"locked.gbk", "ro"},
                                                {".dold.gbk", "hidden"},
                                                {"tom.gbk", ""}}));
}

// The copy in the Archive folder is a separate file and is included, the other day's file does not
// match, and only the archive itself is excluded.
TEST_F(ZipSession, SearchFindsTheNameInSubdirectoriesButNeverTheArchiveItself) {
  writeFile(base / "Orvella_240517.gbk", "top");
  writeFile(base / "Archive" / "Orvella_240517.gbk", "old copy");
  writeFile(base / "a" / "b" / "Orvella_240517.gbk", "deep");
  writeFile(base / "a" / "Orvella_240518.gbk", "other day");
#ifndef _WIN32  // Wine makes no symbolic links
  // The link points back to base; following it would repeat the whole tree endlessly.
  fs::create_directory_symlink(base, base / "a" / "loop");  // a link back up is not followed
#endif

  TZipArchiver zip;
  zipAsTheProgramDoes(zip, archive(), "Orvella_240517.gbk");
  expectReadersAccept(archive());
  EXPECT_EQ(digest(extracted(archive(), root / "out")), digest({{"Orvella_240517.gbk", "top"},
                                                {"Archive/Orvella_240517.gbk", "old copy"},
                                                {"a/b/Orvella_240517.gbk", "deep"}}));

  // A mask matching everything, the archive among it: every file and
  // directory but the archive, also when BaseDir reaches it through a link.
#ifdef _WIN32  // Wine makes no symbolic links: the base is reached directly
  const fs::path reach = base;
#else
  // Through this alias the archive's path reads differently from the FileName, yet the session
  // must still recognise and skip it.
  const fs::path reach = root / "alias";
  fs::create_directory_symlink(base, reach);
#endif
  TZipArchiver all;
  all.SetFileName(archive().string());
  all.Open(fmCreate);
  all.SetBaseDir(reach.string());
  all.AddMatching(std::string("*.*"));
  all.Close();
  expectReadersAccept(archive());
  const auto entries = extracted(archive(), root / "out");
  // Directories come back as entries ending in "/", so their presence shows the mask also adds
  // folders; the loop link must not appear as one.
  EXPECT_EQ(entries.count("Archive/Orvella_240517.zip"), 0u);
  EXPECT_EQ(entries.count("Archive/"), 1u);
  EXPECT_EQ(entries.count("a/b/"), 1u);
  EXPECT_EQ(entries.count("a/Orvella_240518.gbk"), 1u);
  EXPECT_EQ(entries.count("a/loop/"), 0u);
}

TEST_F(ZipSession, NamesDifferingOnlyInCaseMakeOneEntry) {
  writeFile(base / "Orvella_240517.gbk", "one");
  writeFile(base / "ORVELLA_240517.GBK", "two");
  TZipArchiver zip;
  // The lowercase mask matches both spellings; on a case-insensitive system the second write
  // replaced the first file, so either content is accepted, but only one entry may result.
  zipAsTheProgramDoes(zip, archive(), "orvella_240517.gbk");
  EXPECT_EQ(zip.FileCount(), 1);
  expectReadersAccept(archive());
  const auto entries = extracted(archive(), root / "out");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries.begin()->second == "one" || entries.begin()->second == "two");
}

TEST_F(ZipSession, ArchiveInMissingFolderCannotBeCreated) {
  const fs::path missing = base / "Saknas" / "Orvella_240517.zip";
  TZipArchiver zip;
  // The name set here prefixes session error messages, as seen in the next test; the create error
  // below carries only the full path.
  zip.SetName("zKomprimering");
  // A relative FileName is reported with its full path.
  const fs::path previous = fs::current_path();
  // Working from base lets the relative FileName resolve to `missing`; the previous folder is
  // restored after the check.
  fs::current_path(base);
  zip.SetFileName(std::string("Saknas/Orvella_240517.zip"));
  try {
    zip.Open(fmCreate);
    ADD_FAILURE() << "Open succeeded";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + missing.string());
  }
  fs::current_path(previous);
  EXPECT_FALSE(zip.Active());
  // A failed Open leaves the session inactive and makes no part of the missing folder.
  EXPECT_FALSE(fs::exists(base / "Saknas"));
}

TEST_F(ZipSession, MisuseRaisesNumberedErrors) {
  TZipArchiver zip;
  zip.SetName("zKomprimering");
  try {
    // AddMatching before Open fails with native error 13; the message adds the session name and
    // the number padded to five digits.
    zip.AddMatching(std::string("x"));
    ADD_FAILURE();
  } catch (const EZipException& e) {
    EXPECT_EQ(e.NativeError(), 13);
    EXPECT_EQ(e.Message(), "zKomprimering: Archive is not open - Native error: 00013");
  }
  // A FileName ending in a separator names a folder, which Open refuses with error 10.
  zip.SetFileName((base / "Archive" / "").string());
  try {
    zip.Open(fmCreate);
    ADD_FAILURE();
  } catch (const EZipException& e) {
    EXPECT_EQ(e.NativeError(), 10);
  }
  zip.SetCompressionMode(6);
  try {
    // Mode 10 is out of range (error 5) and leaves the earlier mode 6, seen as level clNormal,
    // unchanged.
    zip.SetCompressionMode(10);
    ADD_FAILURE();
  } catch (const EZipException& e) {
    EXPECT_EQ(e.NativeError(), 5);
  }
  EXPECT_EQ(zip.CompressionMode(), 6);
  EXPECT_EQ(zip.CompressionLevel(), clNormal);
}

TEST(ZipSettings, LevelAndModeAreTwoViewsOfOneSetting) {
  TZipArchiver zip;
  // A new archiver starts at the fastest level, mode 1.
  EXPECT_EQ(zip.CompressionLevel(), clFastest);
  EXPECT_EQ(zip.CompressionMode(), 1);
  EXPECT_EQ(zip.Zip64Mode(), zmAuto);  // Zip64 fields only where an entry needs them
  const std::pair<TZipCompressionLevel, int> levels[] = {{clNone, 0}, {clFastest, 1}, {clNormal, 6}, {clMax, 9}};
  for (auto [level, mode] : levels) {
    zip.SetCompressionLevel(level);
    EXPECT_EQ(zip.CompressionMode(), mode);
  }
  // Reading a mode back as a level groups 0 as none, 1 to 3 fastest, 4 to 6 normal and 7 to 9 max,
  // while each level maps to a single mode above.
  const TZipCompressionLevel byMode[] = {clNone, clFastest, clFastest, clFastest, clNormal,
                                         clNormal, clNormal, clMax, clMax, clMax};
  for (int mode = 0; mode <= 9; ++mode) {
    zip.SetCompressionMode(mode);
    EXPECT_EQ(zip.CompressionLevel(), byMode[mode]) << mode;
  }
}

TEST_F(ZipSession, OpenEmptiesAnExistingArchiveEvenWhenNothingFollows) {
  writeFile(archive(), std::string(5000, 'x'));
  TZipArchiver zip;
  zip.SetFileName(archive().string());
  zip.Open(fmCreate);
  // Open with fmCreate truncates an existing file at once, before anything is added.
  EXPECT_EQ(fs::file_size(archive()), 0u);
  // A missing BaseDir adds nothing and raises nothing, so Close writes just the 22-byte end
  // record.
  zip.SetBaseDir((base / "missing").string());
  zip.AddMatching(std::string("*.gbk"));
  zip.Close();
  EXPECT_EQ(fs::file_size(archive()), 22u);
}

TEST_F(ZipSession, LaterAddsInOneSessionKeepAndReplaceEntries) {
  writeFile(base / "a.gbk", textBytes(70000));
  writeFile(base / "b.gbk", "bee");
  TZipArchiver zip;
  zip.SetFileName(archive().string());
  // Temporary files go to root, so the loop at the end can check that none whose name starts with
  // "FC" remain there.
  zip.SetTempDir(Utf8ToUtf16(root.string()));
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  zip.AddMatching(std::string("a.gbk"));
  zip.AddMatching(std::string("b.gbk"));
  // The file changes between adds; the third AddMatching must take the new content and replace the
  // old entry in place of adding a third.
  writeFile(base / "a.gbk", "new a");
  zip.AddMatching(std::string("a.gbk"));  // replaces the first entry, keeps the second
  EXPECT_EQ(zip.FileCount(), 2);
  zip.Close();
  expectReadersAccept(archive());
  EXPECT_EQ(digest(extracted(archive(), root / "out")), digest({{"a.gbk", "new a"}, {"b.gbk", "bee"}}));
  // Replacing an entry must leave no unused bytes between the entries.
  EXPECT_TRUE(parse(readFile(archive())).contiguous);
  for (const auto& entry : fs::directory_iterator(root)) {
    EXPECT_NE(entry.path().filename().string().rfind("FC", 0), 0u) << "temporary file left behind";
  }
}

TEST_F(ZipSession, ArchiversOnTwoThreadsProduceSoundArchives) {
  writeFile(base / "one" / "data.gbk", textBytes(1500000));
  writeFile(base / "two" / "data.gbk", noiseBytes(900000));
  // Each thread owns its own archiver, source folder and archive file; nothing is shared but the
  // process.
  auto work = [&](const std::string& folder) {
    TZipArchiver zip;
    zip.SetFileName((root / (folder + ".zip")).string());
    zip.Open(fmCreate);
    zip.SetBaseDir((base / folder).string());
    zip.AddMatching(std::string("data.gbk"));
    zip.Close();
  };
  // One source is text and one noise, so the threads compress data of very different kinds at
  // once.
  std::thread first(work, "one"), second(work, "two");
  first.join();
  second.join();
  for (const char* folder : {"one", "two"}) {
    const fs::path made = root / (std::string(folder) + ".zip");
    expectReadersAccept(made);
    EXPECT_EQ(digest(extracted(made, root / "out")), digest({{"data.gbk", readFile(base / folder / "data.gbk")}}));
  }
}

}  // namespace

}  // namespace orvella
