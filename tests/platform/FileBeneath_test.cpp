// Opening a listed file again below its folder, on every platform: the file
// found opens and reads; one put in its place, a folder, or a path that
// leaves the folder does not.
#include "platform/FileBeneath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/TestFiles.h"

namespace orvella {

namespace {

namespace fs = std::filesystem;
using testfiles::writeFile;

// Each test gets a fresh folder holding base/sub/backup.gbk with the ten bytes "the backup", and
// its identity is taken right after writing, so any later swap can be compared against it.
class FileBeneath : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::make_unique<testfiles::TemporaryFolder>("orv-beneath");
    base = folder->path() / "base";
    writeFile(base / "sub" / "backup.gbk", "the backup");
    listed = *IdentifyEntry((base / "sub" / "backup.gbk").string());
  }
  // The one-shot opener, always below base and always checked against the identity listed in
  // SetUp.
  BeneathOpen open(const std::string& relative) { return OpenFileBeneath(base.string(), relative, listed); }

  std::unique_ptr<testfiles::TemporaryFolder> folder;
  fs::path base;
  FileIdentity listed;
};

TEST_F(FileBeneath, AHeldFolderOpensEachFileBelowItWithItsSize) {
  writeFile(base / "other.gbk", "seven b");
  const FileIdentity other = *IdentifyEntry((base / "other.gbk").string());
  BeneathFolder held(base.string());
  // Two rounds show that a held folder opens the same files again and again; the sizes are 10 for
  // "the backup" and 7 for "seven b".
  for (int round = 0; round < 2; ++round) {
    BeneathOpen first = held.Open("sub/backup.gbk", listed);
    BeneathOpen second = held.Open("other.gbk", other);
    ASSERT_TRUE(first.File && second.File);
    EXPECT_EQ(first.Size, 10u);
    EXPECT_EQ(second.Size, 7u);
  }
  // The name exists, but its identity is not the listed one for backup.gbk, so the result is
  // Replaced and not a plain failure.
  EXPECT_EQ(held.Open("other.gbk", listed).Refusal, BeneathRefusal::Replaced);
  // The ".." step is refused as Outside even though this path leads back into base.
  EXPECT_EQ(held.Open("../base/other.gbk", other).Refusal, BeneathRefusal::Outside);
  // A held folder that does not exist does not throw; the failure appears on Open as Failed.
  EXPECT_EQ(BeneathFolder((base / "missing").string()).Open("other.gbk", other).Refusal, BeneathRefusal::Failed);
}

TEST_F(FileBeneath, TheFileFoundOpensAndReads) {
  BeneathOpen opened = open("sub/backup.gbk");
  ASSERT_EQ(opened.Refusal, BeneathRefusal::None);
  ASSERT_TRUE(opened.File);
  EXPECT_EQ(opened.File->Size(), 10u);
  char text[10];
  EXPECT_EQ(opened.File->Read(text, sizeof text), sizeof text);
  EXPECT_EQ(std::string(text, sizeof text), "the backup");
  // Write returning 0 shows the handle was opened without write access.
  EXPECT_EQ(opened.File->Write("x", 1), 0u);  // for reading only
}

struct RefusalCase {
  const char* name;
  std::function<void(const fs::path& base)> change;  // done after the listing
  std::string relative;
  BeneathRefusal refusal;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Shares the FileBeneath fixture, so each case changes a freshly listed folder.
class FileBeneathRefusals : public FileBeneath, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FileBeneathRefusals, Refuse) {
  const RefusalCase& c = GetParam();
  if (c.change) c.change(base);
  BeneathOpen opened = open(c.relative);
  EXPECT_EQ(opened.Refusal, c.refusal);
  EXPECT_FALSE(opened.File);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileBeneathRefusals,
    ::testing::Values(
        RefusalCase{"anotherFileInItsPlace",
                    [](const fs::path& base) {
                      // Renaming keeps the old file alive under another name, so the new file
                      // cannot get the freed identity and must show as Replaced.
                      fs::rename(base / "sub" / "backup.gbk", base / "old.gbk");
                      writeFile(base / "sub" / "backup.gbk", "another");
                    },
                    "sub/backup.gbk", BeneathRefusal::Replaced},
        RefusalCase{"aFolderInItsPlace",
                    [](const fs::path& base) {
                      fs::rename(base / "sub" / "backup.gbk", base / "old.gbk");
                      // A folder under the file's name is NotAFile, not Replaced.
                      fs::create_directory(base / "sub" / "backup.gbk");
                    },
                    "sub/backup.gbk", BeneathRefusal::NotAFile},
        RefusalCase{"gone", [](const fs::path& base) { fs::remove(base / "sub" / "backup.gbk"); },
                    "sub/backup.gbk", BeneathRefusal::Failed},
        RefusalCase{"parentStep", nullptr, "sub/../sub/backup.gbk", BeneathRefusal::Outside},
        RefusalCase{"dotStep", nullptr, "./sub/backup.gbk", BeneathRefusal::Outside},
        RefusalCase{"emptyStep", nullptr, "sub//backup.gbk", BeneathRefusal::Outside},
        RefusalCase{"fromTheRoot", nullptr, "/sub/backup.gbk", BeneathRefusal::Outside},
        RefusalCase{"nothing", nullptr, "", BeneathRefusal::Outside}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileBeneath, AMissingFileSaysWhy) {
  fs::remove(base / "sub" / "backup.gbk");
  // Besides the refusal, Error carries the errno from the failed open.
  EXPECT_EQ(open("sub/backup.gbk").Error, ENOENT);
}

TEST_F(FileBeneath, IdentityTellsFilesApart) {
  writeFile(base / "other.gbk", "the backup");
  // Same bytes as the listed file, yet a different identity: identity does not come from content.
  EXPECT_NE(*IdentifyEntry((base / "other.gbk").string()), listed);
  EXPECT_EQ(*IdentifyEntry((base / "sub" / "backup.gbk").string()), listed);
  // A missing path gives an empty optional, not an identity.
  EXPECT_FALSE(IdentifyEntry((base / "none.gbk").string()));
}

}  // namespace

}  // namespace orvella
