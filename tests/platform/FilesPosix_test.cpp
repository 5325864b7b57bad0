// The file layer's Linux side: "/" paths, a listing that skips pipes and
// reports links, a full device, and links seen through.
#include "platform/Files.h"
#include "platform/FileBeneath.h"
#include "tests/platform/FilesTestSupport.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

namespace orvella {

namespace {

namespace fs = std::filesystem;
using filestest::FilesOnDisk;
using testfiles::readFile;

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

// The listing's one look at an entry gives what a caller would otherwise
// ask again: the entry's identity and last-write time, but for a link only
// what it leads to (its size), never the link's own time or identity.
TEST_F(FilesOnDisk, ListGivesTheEntrysIdentityAndTimeButNotALinks) {
  write(dir / "a.gbk", "12345");
  fs::create_symlink(dir / "a.gbk", dir / "link.gbk");
  std::map<std::string, FoundFile> found;
  for (const FoundFile& f : files.List(dir.string(), "*.gbk")) found[f.Name] = f;
  ASSERT_EQ(found.size(), 2u);
  const FoundFile& plain = found["a.gbk"];
  ASSERT_TRUE(plain.Identity && plain.LastWrite);
  EXPECT_EQ(*plain.Identity, *IdentifyEntry((dir / "a.gbk").string()));
  const DosDateTime written = *files.LastWriteTime((dir / "a.gbk").string());
  EXPECT_EQ(plain.LastWrite->Date, written.Date);
  EXPECT_EQ(plain.LastWrite->Time, written.Time);
  const FoundFile& link = found["link.gbk"];
  EXPECT_TRUE(link.SymbolicLink);
  EXPECT_EQ(link.Size, 5u);
  EXPECT_FALSE(link.Identity);
  EXPECT_FALSE(link.LastWrite);
  EXPECT_EQ(files.Find((dir / "a.gbk").string())->Identity, plain.Identity);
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

// A move that would replace something is refused, whatever has the name:
// a file, a link to a file, a link to nothing. Both names stay as they were.
struct TakenNameCase {
  const char* name;
  void (*take)(const fs::path& target, const fs::path& dir);
};

void PrintTo(const TakenNameCase& c, std::ostream* os) { *os << c.name; }

class MoveWithoutReplacingTest : public FilesOnDisk, public ::testing::WithParamInterface<TakenNameCase> {};

TEST_P(MoveWithoutReplacingTest, RefusesATakenName) {
  write(dir / "new", "new bytes");
  write(dir / "elsewhere", "kept");
  GetParam().take(dir / "target", dir);
  const auto before = fs::symlink_status(dir / "target").type();
  int error = 0;
  EXPECT_FALSE(files.MoveWithoutReplacing((dir / "new").string(), (dir / "target").string(), error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(readFile(dir / "new"), "new bytes");
  EXPECT_EQ(fs::symlink_status(dir / "target").type(), before);
  EXPECT_EQ(readFile(dir / "elsewhere"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Names, MoveWithoutReplacingTest,
    ::testing::Values(
        TakenNameCase{"File", [](const fs::path& t, const fs::path&) { std::ofstream(t) << "old"; }},
        TakenNameCase{"LinkToAFile", [](const fs::path& t, const fs::path& d) { fs::create_symlink(d / "elsewhere", t); }},
        TakenNameCase{"LinkToNothing", [](const fs::path& t, const fs::path& d) { fs::create_symlink(d / "none", t); }},
        TakenNameCase{"Folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesOnDisk, MoveWithoutReplacingTakesAFreeName) {
  write(dir / "new", "new bytes");
  int error = 0;
  ASSERT_TRUE(files.MoveWithoutReplacing((dir / "new").string(), (dir / "target").string(), error));
  EXPECT_EQ(readFile(dir / "target"), "new bytes");
  EXPECT_FALSE(fs::exists(dir / "new"));
}

}  // namespace

// A program file that runs is in use: Linux refuses to write it (ETXTBSY),
// so it must be closed first. Once it has ended it is free; looking changes
// nothing.
TEST_F(FilesOnDisk, ARunningProgramsFileIsInUse) {
  const fs::path program = dir / "Orvella2";
  fs::copy_file("/bin/sleep", program);
  const std::string path = program.string();
  EXPECT_FALSE(files.InUse(path));
  EXPECT_EQ(ObstacleToChanging(files, path), ChangeObstacle::None);

  std::string name = path, seconds = "30";
  char* argv[] = {name.data(), seconds.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns once the program runs (or failed to).
  ASSERT_EQ(posix_spawn(&child, name.c_str(), nullptr, nullptr, argv, environ), 0);
  const bool inUse = files.InUse(path);
  const ChangeObstacle obstacle = ObstacleToChanging(files, path);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(inUse);
  EXPECT_EQ(obstacle, ChangeObstacle::FileInUse);
  EXPECT_FALSE(files.InUse(path)) << "ended";
  EXPECT_EQ(fs::file_size(program), fs::file_size("/bin/sleep")) << "unchanged";
}

}  // namespace orvella
