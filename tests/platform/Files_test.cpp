// The file layer: DOS times, attribute values, path and wildcard rules, and
// the real file system's listing, times and failures.
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

struct DosCase {
  const char* name;
  int year, month, day, hour, minute, second;
  uint16_t time, date;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DosCase& c, std::ostream* os) { *os << c.name; }

class DosTimes : public ::testing::TestWithParam<DosCase> {};

TEST_P(DosTimes, Encodes) {
  const DosCase& c = GetParam();
  const DosDateTime t = MakeDosDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
  EXPECT_EQ(t.Time, c.time);
  EXPECT_EQ(t.Date, c.date);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosTimes,
    ::testing::Values(DosCase{"backupDay", 2024, 5, 17, 14, 3, 27, 0x706D, 0x58B1},
                      DosCase{"twoSecondResolution", 2024, 5, 17, 14, 3, 26, 0x706D, 0x58B1},
                      DosCase{"firstDosMoment", 1980, 1, 1, 0, 0, 0, 0x0000, 0x0021},
                      DosCase{"before1980IsClamped", 1979, 12, 31, 23, 59, 59, 0x0000, 0x0021},
                      DosCase{"epochIsClamped", 1970, 1, 1, 1, 0, 0, 0x0000, 0x0021},
                      DosCase{"lastDosMoment", 2107, 12, 31, 23, 59, 58, 0xBF7D, 0xFF9F},
                      DosCase{"after2107IsClamped", 2108, 1, 1, 0, 0, 0, 0xBF7D, 0xFF9F},
                      DosCase{"leapSecond", 2016, 12, 31, 23, 59, 60, 0xBF7D, 0x499F}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Files, AttributeValues) {
  EXPECT_EQ(FileAttributes("Orvella_240517.gbk", false, 0644), 0x20u);
  EXPECT_EQ(FileAttributes("Archive", true, 0755), 0x10u);
  EXPECT_EQ(FileAttributes("locked.gbk", false, 0444), 0x21u);
  EXPECT_EQ(FileAttributes(".hidden", false, 0600), 0x22u);
  EXPECT_EQ(FileAttributes(".config", true, 0500), 0x13u);
}

struct PathCase {
  const char* path;
  const char* base;
  const char* expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class FullPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(FullPaths, Resolves) {
  EXPECT_EQ(FullPath(GetParam().path, GetParam().base), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullPaths,
                         ::testing::Values(PathCase{"x.zip", "/backup", "/backup/x.zip"},
                                           PathCase{"Archive\\x.zip", "/backup/", "/backup/Archive/x.zip"},
                                           PathCase{"./a/../b//c/", "/r", "/r/b/c"},
                                           PathCase{"/abs/./p", "/ignored", "/abs/p"},
                                           PathCase{"../../..", "/a/b", "/"},
                                           PathCase{"", "/base/dir", "/base/dir"}));

TEST(Files, FullPathOfRelativeBaseUsesCurrentDirectory) {
  EXPECT_EQ(FullPath("f", "rel"), fs::current_path().string() + "/rel/f");
}

struct WildcardCase {
  const char* text;
  const char* mask;
  bool matches;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WildcardCase& c, std::ostream* os) { *os << c.text << " ~ " << c.mask; }

class Wildcards : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcards, Match) {
  EXPECT_EQ(MatchesWildcard(std::string(GetParam().text), std::string(GetParam().mask)), GetParam().matches)
      << GetParam().text << " ~ " << GetParam().mask;
}

INSTANTIATE_TEST_SUITE_P(Cases, Wildcards,
                         ::testing::Values(WildcardCase{"Orvella_240517.gbk", "Orvella_240517.gbk", true},
                                           WildcardCase{"orvella_240517.GBK", "Orvella_240517.gbk", true},
                                           WildcardCase{"Orvella_240517.gbk", "Orvella_2405??.gbk", true},
                                           WildcardCase{"Orvella_24051.gbk", "Orvella_2405??.gbk", false},
                                           WildcardCase{"README", "*.*", true},
                                           WildcardCase{"a.b.c", "*.c", true},
                                           WildcardCase{"abc", "a*b*c", true},
                                           WildcardCase{"abXc", "a*b", false},
                                           WildcardCase{"", "*", true},
                                           WildcardCase{"x", "", false},
                                           WildcardCase{"\xC3\xA5r.txt", "\xC3\x85R.TXT", true}));

class FilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orv-files-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  fs::path dir;
  FileSystem& files = SystemFileSystem();
};

TEST_F(FilesOnDisk, ListReportsMatchesWithAttributesAndSkipsSpecialFiles) {
  write(dir / "a.gbk", "12345");
  write(dir / ".h.gbk", "");
  write(dir / "b.txt", "x");
  ASSERT_EQ(mkfifo((dir / "pipe.gbk").c_str(), 0600), 0);
  fs::create_directory_symlink(dir / "sub", dir / "link");
  std::set<std::string> names;
  for (const FoundFile& f : files.List(dir.string(), "*.gbk")) {
    names.insert(f.Name);
    if (f.Name == "a.gbk") {
      EXPECT_EQ(f.Size, 5u);
      EXPECT_EQ(f.Attributes, 0x20u);
    }
    if (f.Name == ".h.gbk") {
      EXPECT_EQ(f.Attributes, 0x22u);
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"a.gbk", ".h.gbk"}));

  std::set<std::string> all;
  for (const FoundFile& f : files.List(dir.string(), "*")) {
    all.insert(f.Name);
    if (f.Name == "link") {
      EXPECT_TRUE(f.SymbolicLink);
    }
    if (f.Name == "sub") {
      EXPECT_EQ(f.Attributes, 0x10u);
    }
  }
  EXPECT_EQ(all, (std::set<std::string>{"a.gbk", ".h.gbk", "b.txt", "sub", "link"}));
  EXPECT_TRUE(files.List((dir / "missing").string(), "*").empty());
}

TEST_F(FilesOnDisk, LastWriteTimeIsLocal) {
  write(dir / "f", "x");
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 17;
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 27;
  local.tm_isdst = -1;
  const utimbuf times{std::mktime(&local), std::mktime(&local)};
  ASSERT_EQ(utime((dir / "f").c_str(), &times), 0);
  const auto t = files.LastWriteTime((dir / "f").string());
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->Time, 0x706D);
  EXPECT_EQ(t->Date, 0x58B1);
  EXPECT_FALSE(files.LastWriteTime((dir / "none").string()).has_value());
}

TEST_F(FilesOnDisk, HandleReadsWritesSeeksAndCuts) {
  int error = 0;
  auto file = files.CreateFile((dir / "f").string(), error);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Write("hello world", 11), 11u);
  EXPECT_EQ(file->Size(), 11u);
  ASSERT_TRUE(file->Seek(6));
  char buffer[16] = {};
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer), "world");
  EXPECT_TRUE(file->SetSize(5));
  EXPECT_EQ(file->Size(), 5u);
  EXPECT_TRUE(file->Flush());
  file.reset();
  // Creating again empties the file.
  file = files.CreateFile((dir / "f").string(), error);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 0u);
}

TEST_F(FilesOnDisk, RefusalsCarryTheSystemError) {
  int error = 0;
  EXPECT_FALSE(files.CreateFile((dir / "missing" / "x.zip").string(), error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(files.OpenRead((dir / "sub").string(), error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(files.OpenRead((dir / "gone").string(), error));
  EXPECT_EQ(error, ENOENT);
}

TEST_F(FilesOnDisk, ShortWriteOnFullDevice) {
  int error = 0;
  auto full = files.CreateFile("/dev/full", error);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->Write("abc", 3), 0u);
  EXPECT_EQ(full->LastError(), ENOSPC);
}

TEST_F(FilesOnDisk, SameFileSeesThroughLinks) {
  write(dir / "sub" / "f", "x");
  fs::create_directory_symlink(dir / "sub", dir / "alias");
  EXPECT_TRUE(files.SameFile((dir / "alias" / "f").string(), (dir / "sub" / "f").string()));
  EXPECT_FALSE(files.SameFile((dir / "sub" / "f").string(), (dir / "sub").string()));
  EXPECT_FALSE(files.SameFile((dir / "none").string(), (dir / "none").string()));
}

TEST_F(FilesOnDisk, TempFileIsNewAndPrefixed) {
  int error = 0;
  std::string path;
  auto file = files.CreateTempFile(dir.string(), "FC", path, error);
  ASSERT_TRUE(file);
  EXPECT_EQ(fs::path(path).parent_path(), dir);
  EXPECT_EQ(fs::path(path).filename().string().rfind("FC", 0), 0u);
  EXPECT_TRUE(files.DeleteFile(path));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
