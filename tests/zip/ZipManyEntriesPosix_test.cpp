// Linux only: every entry is read back by the Linux readers, and 65,535
// files would take Wine minutes to make.
// The most entries a plain end record counts: 65,535 (65,469 small files in
// 66 folders, and the folders themselves). Every entry must be there under its
// own name with its own bytes, and the count needs the Zip64 end records.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

class ManyEntries : public ScratchTest {};

TEST_F(ManyEntries, SixtyFiveThousandFiveHundredThirtyFiveAreAllThere) {
  constexpr int kFolders = 66;
  constexpr int kEntries = 65535;
  constexpr int kFiles = kEntries - kFolders;
  const fs::path tree = root / "tree";
  std::set<std::string> expected;
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = "mapp" + std::to_string(f);
    fs::create_directories(tree / folder);
    expected.insert(folder + "/");
  }
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "mapp" + std::to_string(i % kFolders) + "/fil" + std::to_string(i) + ".txt";
    std::ofstream(tree / name, std::ios::binary) << "rad " << i << '\n';
    expected.insert(name);
  }

  const fs::path archive = root / "many.zip";
  TZipArchiver zip;
  zip.SetFileName(archive.string());
  zip.Open(fmCreate);
  zip.SetBaseDir(tree.string());
  zip.AddMatching(std::string("*"));
  EXPECT_EQ(zip.FileCount(), kEntries);
  EXPECT_EQ(zip.IndexOf("MAPP7/FIL7.TXT"), zip.IndexOf("mapp7/fil7.txt")) << "the name index is case-free";
  EXPECT_GE(zip.IndexOf("mapp65/fil65.txt"), 0);
  zip.Close();

  // The end record's counts hold 0xFFFF; the Zip64 end record has the real count.
  const std::string bytes = readFile(archive);
  const size_t end = bytes.size() - 22;
  ASSERT_EQ(u32(bytes, end), 0x06054B50u);
  EXPECT_EQ(u16(bytes, end + 8), 0xFFFF);
  const size_t locator = end - 20;
  ASSERT_EQ(u32(bytes, locator), 0x07064B50u);
  const size_t zip64End = locator - 56;
  ASSERT_EQ(u32(bytes, zip64End), 0x06064B50u);
  EXPECT_EQ(u32(bytes, zip64End + 24), static_cast<uint32_t>(kEntries));

  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "bad = [i.filename for i in z.infolist() if not i.filename.endswith('/') and\n"
      "       z.read(i) != ('rad ' + i.filename.split('fil')[1].split('.')[0] + '\\n').encode()]\n"
      "print(len(z.infolist()), len(bad))\n"
      "open(sys.argv[2], 'w').write('\\n'.join(i.filename for i in z.infolist()))\n";
  writeFile(root / "check.py", script);
  const CommandResult python =
      run("/usr/bin/python3 " + quoted(root / "check.py") + " " + quoted(archive) + " " + quoted(root / "names"));
  EXPECT_EQ(python.output, std::to_string(kEntries) + " 0\n") << "entries, entries with wrong content";
  std::set<std::string> names;
  std::istringstream lines(readFile(root / "names"));
  for (std::string line; std::getline(lines, line);) names.insert(line);
  EXPECT_TRUE(names == expected) << names.size() << " distinct names read back";
  const CommandResult unzip = run("unzip -tqq " + quoted(archive));
  EXPECT_EQ(unzip.status, 0) << unzip.output.substr(0, 2000);
}

}  // namespace

}  // namespace orvella
