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

namespace orvella {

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

namespace {

// `path` opened by another holder with the sharing `share` for as long as
// the object lives.
class HeldOpen {
 public:
  HeldOpen(const fs::path& path, DWORD share)
      : FHandle(CreateFileW(path.wstring().c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }
  bool isOpen() const { return FHandle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE FHandle;
};

struct HolderCase {
  const char* name;
  DWORD share;
  bool inUse;
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

class FileHeldOpen : public FilesOnDisk, public ::testing::WithParamInterface<HolderCase> {};

}  // namespace

// A file held open without sharing writing or deleting (as a running
// program's file is) is in use: it must be closed before it can be
// replaced. Held with full sharing, or closed again, it is free. Looking
// changes nothing.
TEST_P(FileHeldOpen, IsInUseUnlessEverythingIsShared) {
  const HolderCase& c = GetParam();
  write(dir / "Orvella2.exe", "old program");
  const std::string program = (dir / "Orvella2.exe").string();
  {
    HeldOpen holder(dir / "Orvella2.exe", c.share);
    ASSERT_TRUE(holder.isOpen());
    EXPECT_EQ(files.InUse(program), c.inUse);
    EXPECT_EQ(ObstacleToChanging(files, program), c.inUse ? ChangeObstacle::FileInUse : ChangeObstacle::None);
  }
  EXPECT_FALSE(files.InUse(program)) << "closed";
  EXPECT_EQ(ObstacleToChanging(files, program), ChangeObstacle::None);
  EXPECT_EQ(testfiles::readFile(dir / "Orvella2.exe"), "old program");
}

INSTANTIATE_TEST_SUITE_P(
    Holders, FileHeldOpen,
    ::testing::Values(HolderCase{"no sharing", 0, true}, HolderCase{"reading shared", FILE_SHARE_READ, true},
                      HolderCase{"no delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                      HolderCase{"no write sharing", FILE_SHARE_READ | FILE_SHARE_DELETE, true},
                      HolderCase{"everything shared", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 false}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace orvella
