// Opening a listed file again below its folder on Linux: a symbolic link
// anywhere below the folder is never followed, and a pipe put in the file's
// place does not block. Both ways of opening are tested: openat2 where the
// kernel has it, and the step-by-step open used where it does not.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/FileBeneath.h"
#include "tests/support/TestFiles.h"

namespace orvella {

namespace {

namespace fs = std::filesystem;
using testfiles::writeFile;

using Opener = BeneathOpen (*)(const std::string&, const std::string&, const FileIdentity&);

struct LinkCase {
  const char* name;
  std::function<void(const fs::path& base, const fs::path& outside)> change;
  BeneathRefusal refusal;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

struct OpenerCase {
  const char* name;
  Opener open;
};

class LinksBeneath : public ::testing::TestWithParam<std::tuple<LinkCase, OpenerCase>> {
 protected:
  void SetUp() override {
    folder = std::make_unique<testfiles::TemporaryFolder>("orv-beneath");
    base = folder->path() / "base";
    outside = folder->path() / "outside";
    writeFile(base / "sub" / "backup.gbk", "the backup");
    writeFile(outside / "backup.gbk", "SECRET");
    listed = *IdentifyEntry((base / "sub" / "backup.gbk").string());
  }
  std::unique_ptr<testfiles::TemporaryFolder> folder;
  fs::path base, outside;
  FileIdentity listed;
};

TEST_P(LinksBeneath, AreNeverFollowed) {
  const auto& [c, opener] = GetParam();
  c.change(base, outside);
  BeneathOpen opened = opener.open(base.string(), "sub/backup.gbk", listed);
  EXPECT_EQ(opened.Refusal, c.refusal);
  EXPECT_FALSE(opened.File);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinksBeneath,
    ::testing::Combine(
        ::testing::Values(
            LinkCase{"fileSwappedForALinkOutside",
                     [](const fs::path& base, const fs::path& outside) {
                       fs::rename(base / "sub" / "backup.gbk", base / "old.gbk");
                       fs::create_symlink(outside / "backup.gbk", base / "sub" / "backup.gbk");
                     },
                     BeneathRefusal::Link},
            // Even a link to the very file found: what a link points at can
            // change between the check and the read.
            LinkCase{"fileSwappedForALinkToItself",
                     [](const fs::path& base, const fs::path&) {
                       fs::rename(base / "sub" / "backup.gbk", base / "old.gbk");
                       fs::create_symlink(base / "old.gbk", base / "sub" / "backup.gbk");
                     },
                     BeneathRefusal::Link},
            LinkCase{"folderSwappedForALink",
                     [](const fs::path& base, const fs::path& outside) {
                       fs::rename(base / "sub", base / "sub.old");
                       fs::create_directory_symlink(outside, base / "sub");
                     },
                     BeneathRefusal::Link},
            LinkCase{"folderSwappedForALinkToAFile",
                     [](const fs::path& base, const fs::path& outside) {
                       fs::rename(base / "sub", base / "sub.old");
                       fs::create_symlink(outside / "backup.gbk", base / "sub");
                     },
                     BeneathRefusal::Link},
            LinkCase{"pipeInItsPlace",
                     [](const fs::path& base, const fs::path&) {
                       fs::rename(base / "sub" / "backup.gbk", base / "old.gbk");
                       ASSERT_EQ(mkfifo((base / "sub" / "backup.gbk").c_str(), 0600), 0);
                     },
                     BeneathRefusal::NotAFile}),
        ::testing::Values(OpenerCase{"openat2OrStepwise", &OpenFileBeneath},
                          OpenerCase{"stepwise", &OpenFileBeneathStepwise})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(LinksBeneathBase, TheBaseFolderItselfMayBeReachedThroughALink) {
  testfiles::TemporaryFolder folder("orv-beneath");
  writeFile(folder.path() / "real" / "backup.gbk", "the backup");
  fs::create_directory_symlink(folder.path() / "real", folder.path() / "alias");
  const FileIdentity listed = *IdentifyEntry((folder.path() / "real" / "backup.gbk").string());
  for (Opener open : {&OpenFileBeneath, &OpenFileBeneathStepwise}) {
    BeneathOpen opened = open((folder.path() / "alias").string(), "backup.gbk", listed);
    EXPECT_EQ(opened.Refusal, BeneathRefusal::None);
    EXPECT_TRUE(opened.File);
  }
}

// A held folder is the folder first reached: a folder put in its place
// under its name later changes nothing for the files opened from it.
TEST(HeldFolderBeneath, StaysTheFolderFirstReached) {
  testfiles::TemporaryFolder folder("orv-beneath");
  const fs::path base = folder.path() / "base";
  writeFile(base / "backup.gbk", "the backup");
  const FileIdentity listed = *IdentifyEntry((base / "backup.gbk").string());
  BeneathFolder held(base.string());
  fs::rename(base, folder.path() / "moved");
  writeFile(base / "backup.gbk", "SWAPPED IN");
  BeneathOpen opened = held.Open("backup.gbk", listed);
  ASSERT_EQ(opened.Refusal, BeneathRefusal::None);
  char text[10];
  ASSERT_EQ(opened.File->Read(text, sizeof text), sizeof text);
  EXPECT_EQ(std::string(text, sizeof text), "the backup");
}

}  // namespace

}  // namespace orvella
