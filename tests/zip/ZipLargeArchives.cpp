// An entry over 4 GiB, as the program makes it: the window's archiver and
// settings (clFastest, mode 1, names in the OEM code page, buffers flushed),
// a backup of sparse zeros just over 4 GiB, and a small entry after it.
// Every independent reader tests the whole archive, the data included.
// About a minute: built and run in the plain build only, with the label
// "large" (tests/zip/CMakeLists.txt). The entry just under the limit, which
// stays without Zip64 fields, is ZipCompress_test's
// SourceOneByteBelowTheLimitIsStored.
#include <gtest/gtest.h>

#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

uint64_t u64(const std::string& s, size_t at) { return u32(s, at) | (uint64_t(u32(s, at + 4)) << 32); }

// Runs the commands at once (each reader takes a while over 4 GiB) and
// gives each one's status and output.
std::vector<CommandResult> runTogether(const std::vector<std::string>& commands, const fs::path& scratch) {
  std::string script;
  for (size_t i = 0; i < commands.size(); ++i) {
    const std::string out = quoted(scratch / ("reader" + std::to_string(i)));
    script += "(" + commands[i] + ") >" + out + ".out 2>&1; echo $? >" + out + ".status &\n";
  }
  script += "wait\n";
  writeFile(scratch / "readers.sh", script);
  run("bash " + quoted(scratch / "readers.sh"));
  std::vector<CommandResult> results;
  for (size_t i = 0; i < commands.size(); ++i) {
    const fs::path out = scratch / ("reader" + std::to_string(i));
    results.push_back({std::atoi(readFile(out.string() + ".status").c_str()), readFile(out.string() + ".out")});
  }
  return results;
}

TEST(LargeArchives, ABackupOverFourGibibytesIsStoredWithZip64FieldsInBothHeaders) {
  const fs::path root = fs::temp_directory_path() / ("orv-zip-large-" + std::to_string(testfiles::processId()));
  fs::remove_all(root);
  const fs::path base = root / "backup";
  fs::create_directories(base / "Archive");
  const uint64_t size = 0x100000000ull + 12345;
  const fs::path backup = base / "Orvella_240517.gbk";
  { std::ofstream(backup).flush(); }
  fs::resize_file(backup, size);
  writeFile(base / "kopia" / "Orvella_240517.gbk", "after");
  const fs::path archive = base / "Archive" / "Orvella_240517.zip";

  ScriptedPrompt prompt;
  TZipArchiver zip;  // the window's archiver, as the window sets it up
  zip.SetName("zKomprimering");
  zip.SetCompressionLevel(clFastest);
  zip.SetCompressionMode(1);
  zip.SetFailurePrompt(&prompt);
  zip.SetFileName(archive.string());
  zip.Open(fmCreate);
  zip.SetBaseDir(base.string());
  zip.AddMatching("Orvella_240517.gbk", 10431, "");
  zip.Close();
  EXPECT_TRUE(prompt.texts.empty()) << prompt.texts[0];

  // The big entry: all ones in both headers' size fields, both sizes in
  // both Zip64 extra fields, the headers agreeing; the small one classic.
  const std::string bytes = readFile(archive);
  const size_t end = bytes.size() - 22;
  ASSERT_EQ(u16(bytes, end + 10), 2);
  const size_t central = u32(bytes, end + 16);
  const std::string header = bytes.substr(central, 46);
  const std::string centralExtra = bytes.substr(central + 46 + u16(header, 28), u16(header, 30));
  const std::string local = bytes.substr(0, 30);
  const std::string localExtra = bytes.substr(30 + u16(local, 26), u16(local, 28));
  EXPECT_EQ(header.substr(6, 24), local.substr(4, 24));
  EXPECT_EQ(u16(local, 4), 45);
  EXPECT_EQ(u32(local, 18), 0xFFFFFFFFu);
  EXPECT_EQ(u32(local, 22), 0xFFFFFFFFu);
  ASSERT_EQ(localExtra.size(), 20u);
  ASSERT_EQ(centralExtra.size(), 20u);
  EXPECT_EQ(localExtra, centralExtra);
  EXPECT_EQ(u16(localExtra, 0), 1);
  EXPECT_EQ(u64(localExtra, 4), size);
  const uint64_t compressed = u64(localExtra, 12);
  const size_t second = central + 46 + u16(header, 28) + 20;
  EXPECT_EQ(u32(bytes, second + 42), 30 + 18 + 20 + compressed) << "bytes between the entries";
  EXPECT_EQ(u16(bytes, second + 30), 0) << "the small entry needs no Zip64 field";

  const std::string name = quoted(archive);
  const std::vector<CommandResult> readers = runTogether(
      {"unzip -tqq " + name, "/usr/bin/python3 -m zipfile -t " + name, "7z t " + name,
       "cat " + name + " | bsdtar -xOf - | cmp -n " + std::to_string(size + 5) + " - /dev/zero"},
      root);
  EXPECT_EQ(readers[0].status, 0) << "unzip -t: " << readers[0].output;
  EXPECT_EQ(readers[1].status, 0) << "python zipfile -t: " << readers[1].output;
  EXPECT_EQ(readers[2].status, 0) << "7z t: " << readers[2].output;
  // bsdtar, reading the stream by its local headers, gives all the bytes:
  // the zeros of the backup and then "after", where the zeros end.
  EXPECT_NE(readers[3].output.find("differ: byte " + std::to_string(size + 1)), std::string::npos)
      << "bsdtar -x: " << readers[3].output;
  EXPECT_EQ(readers[3].output.find("bsdtar"), std::string::npos) << readers[3].output;
  testfiles::removeAll(root);
}

}  // namespace

}  // namespace orvella
