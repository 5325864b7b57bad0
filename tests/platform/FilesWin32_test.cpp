// The file layer's Windows side: drive letters and "\" in full paths, the
// system's attributes in a listing, and one file reached by two spellings.
#include "platform/Files.h"
#include "tests/platform/FilesTestSupport.h"

#include <windows.h>
#undef CreateFile
#undef DeleteFile
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using filestest::FilesOnDisk;

struct PathCase {
  const char* path;
  const char* base;
  const char* expected;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path << " in " << c.base; }

class FullPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(FullPaths, Resolve) { EXPECT_EQ(FullPath(GetParam().path, GetParam().base), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FullPaths,
    ::testing::Values(PathCase{"x.zip", "C:\\Backup", "C:\\Backup\\x.zip"},
                      PathCase{"Archive/x.zip", "C:\\Backup\\", "C:\\Backup\\Archive\\x.zip"},
                      PathCase{".\\a\\..\\b\\\\c\\", "D:\\r", "D:\\r\\b\\c"},
                      PathCase{"E:\\abs\\.\\p", "C:\\ignored", "E:\\abs\\p"},
                      PathCase{"..\\..\\..", "C:\\a\\b", "C:\\"},
                      PathCase{"\\rooted\\f", "D:\\base\\dir", "D:\\rooted\\f"},
                      PathCase{"D:rel", "D:\\base", "D:\\base\\rel"},
                      PathCase{"E:rel", "D:\\base", "E:\\rel"},
                      PathCase{"\\\\server\\share\\a\\..\\b", "C:\\", "\\\\server\\share\\b"},
                      PathCase{"", "C:\\base\\dir", "C:\\base\\dir"}));

TEST(Files, FullPathOfRelativeBaseUsesCurrentDirectory) {
  EXPECT_EQ(FullPath("f", "rel"), SystemFileSystem().CurrentDirectory() + "\\rel\\f");
}

TEST_F(FilesOnDisk, ListReportsTheSystemsAttributes) {
  write(dir / "a.gbk", "12345");
  write(dir / "locked.gbk", "");
  write(dir / "b.txt", "x");
  // Hidden first, read-only after: Wine keeps the hidden flag in an extended
  // attribute, which only root may write on a file that is read-only already.
  const std::wstring locked = (dir / "locked.gbk").wstring();
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  std::map<std::string, FoundFile> found;
  for (const FoundFile& f : files.List(dir.string(), "*.GBK")) found[f.Name] = f;
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found["a.gbk"].Size, 5u);
  EXPECT_EQ(found["a.gbk"].Attributes & ~faArchive, 0u);
  EXPECT_EQ(found["locked.gbk"].Attributes & (faReadOnly | faHidden), faReadOnly | faHidden);

  const auto sub = files.Find((dir / "sub").string());
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->Name, "sub");
  EXPECT_EQ(sub->Attributes & faDirectory, faDirectory);
  EXPECT_TRUE(files.List((dir / "missing").string(), "*").empty());
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FilesOnDisk, SameFileSeesThroughSpellings) {
  write(dir / "sub" / "f", "x");
  EXPECT_TRUE(files.SameFile((dir / "SUB" / "." / "F").string(), (dir / "sub" / "f").string()));
  EXPECT_FALSE(files.SameFile((dir / "sub" / "f").string(), (dir / "sub").string()));
  EXPECT_FALSE(files.SameFile((dir / "none").string(), (dir / "none").string()));
}

TEST_F(FilesOnDisk, SwedishNamesReachTheSystemUnchanged) {
  const std::string name = "\xC3\x85rsbackup \xC3\xB6.gbk";  // "Årsbackup ö.gbk"
  int error = 0;
  auto file = files.CreateFile(dir.string() + "\\" + name, error);
  ASSERT_TRUE(file) << error;
  file.reset();
  EXPECT_TRUE(fs::exists(dir / L"\u00C5rsbackup \u00F6.gbk"));
  const auto listed = files.List(dir.string(), "\xC3\xA5rs*");  // "års*": case-blind
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Name, name);
}

}  // namespace
