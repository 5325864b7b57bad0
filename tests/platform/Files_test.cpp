// The file layer on every platform: DOS times, attribute values, wildcard
// rules, the real file system's handles, times and failures, and replacing a
// file in one step.
#include "platform/Exceptions.h"
#include "platform/Files.h"

#include "tests/platform/FaultyFiles.h"
#include "tests/platform/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

namespace orvella {

namespace {

namespace fs = std::filesystem;
using filestest::FilesOnDisk;
using testfiles::readFile;
using testfiles::setLocalWriteTime;

// One row of the DOS encoding table: the calendar fields given to MakeDosDateTime and the two
// 16-bit words it must yield, packed as FAT packs them, time as hour<<11 | minute<<5 | second/2
// and date as (year-1980)<<9 | month<<5 | day.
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
  // Worked row backupDay: 14:03:27 gives 14<<11 = 0x7000, 3<<5 = 0x60 and 27/2 = 13 = 0xD, so
  // 0x706D; 17 May 2024 gives 44<<9 = 0x5800, 5<<5 = 0xA0 and 17 = 0x11, so 0x58B1. An odd second
  // rounds down, which is why 26 and 27 give the same word.
  const DosDateTime t = MakeDosDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
  EXPECT_EQ(t.Time, c.time);
  EXPECT_EQ(t.Date, c.date);
}

// Moments outside the range clamp to its ends: anything before 1980 becomes 1 Jan 1980 00:00:00
// (date 0x0021, month 1 and day 1), anything after 2107 becomes 31 Dec 2107 23:59:58, the last
// even second. A leap second 60 is held to 59, which the two-second step stores as 58 (0xBF7D).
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

// The bits are the DOS values: 0x01 read-only, 0x02 hidden, 0x10 directory, 0x20 archive. Files
// get archive and directories do not; a mode without the owner's write bit (0444, 0500) adds
// read-only; a leading dot adds hidden, so the folder .config at 0500 is 0x10|0x02|0x01 = 0x13.
TEST(Files, AttributeValues) {
  EXPECT_EQ(FileAttributes("Orvella_240517.gbk", false, 0644), 0x20u);
  EXPECT_EQ(FileAttributes("Archive", true, 0755), 0x10u);
  EXPECT_EQ(FileAttributes("locked.gbk", false, 0444), 0x21u);
  EXPECT_EQ(FileAttributes(".hidden", false, 0600), 0x22u);
  EXPECT_EQ(FileAttributes(".config", true, 0500), 0x13u);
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

// Matching is case-blind, also for UTF-8 letters outside ASCII (å against Å); ? stands for exactly
// one character, so a name one short fails; *.* matches a name with no dot; * matches the empty
// text, while an empty mask matches nothing.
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

// The time is set as local wall time and must come back with the same words as the backupDay row,
// so LastWriteTime converts to local time, not UTC; a missing file gives an empty optional rather
// than a clamped time.
TEST_F(FilesOnDisk, LastWriteTimeIsLocal) {
  write(dir / "f", "x");
  ASSERT_TRUE(setLocalWriteTime(dir / "f", 2024, 5, 17, 14, 3, 27));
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
  // Zeroed so the bytes read form a terminated string; reading from offset 6 of the 11-byte file
  // asks for 16 and gets only the 5 that remain.
  char buffer[16] = {};
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer), "world");
  // Cutting to 5 keeps "hello" and the size follows at once; Flush must succeed before the handle
  // is dropped.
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
  // A refusal gives a null handle and puts the errno value in error; CreateFile makes no missing
  // parent folder, as the next check shows.
  EXPECT_FALSE(files.CreateFile((dir / "missing" / "x.zip").string(), error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // A folder opened for reading is refused with EISDIR rather than handed back as a handle.
  EXPECT_FALSE(files.OpenRead((dir / "sub").string(), error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(files.OpenRead((dir / "gone").string(), error));
  EXPECT_EQ(error, ENOENT);
}

TEST_F(FilesOnDisk, TempFileIsNewAndPrefixed) {
  int error = 0;
  std::string path;
  // The new file's full name comes back through path; it must lie directly in the given folder and
  // start with the prefix, which rfind at position 0 checks.
  auto file = files.CreateTempFile(dir.string(), "FC", path, error);
  ASSERT_TRUE(file);
  EXPECT_EQ(fs::path(path).parent_path(), dir);
  EXPECT_EQ(fs::path(path).filename().string().rfind("FC", 0), 0u);
  file.reset();  // Windows removes an open file only once it is closed
  EXPECT_TRUE(files.DeleteFile(path));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FilesOnDisk, ReplaceInOneStepPutsTheNewFileInPlace) {
  write(dir / "Orvella2.exe", "old");
  // The reserved file is created empty in the target's own folder, so ReplaceInOneStep moves it
  // within one folder; after the replace it no longer exists under its reserved name.
  const std::string reserved = ReserveFileBeside((dir / "Orvella2.exe").string());
  EXPECT_EQ(fs::path(reserved).parent_path(), dir);
  EXPECT_EQ(readFile(reserved), "");
  write(reserved, "new");
  ReplaceInOneStep(reserved, (dir / "Orvella2.exe").string());
  EXPECT_EQ(readFile(dir / "Orvella2.exe"), "new");
  EXPECT_FALSE(fs::exists(reserved));

  // Without a target the replacement simply takes its name.
  const std::string second = ReserveFileBeside((dir / "Orvella2.dsk").string());
  write(second, "probe");
  ReplaceInOneStep(second, (dir / "Orvella2.dsk").string());
  EXPECT_EQ(readFile(dir / "Orvella2.dsk"), "probe");
}

TEST_F(FilesOnDisk, AFailedReplaceLeavesBothFilesAsTheyWere) {
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directories(dir / "Orvella2.exe" / "inside");
  // Reserving beside a folder succeeds; the failure comes at the replace, as an EOSError, and
  // neither the folder's content nor the reserved file's text may change.
  const std::string reserved = ReserveFileBeside((dir / "Orvella2.exe").string());
  write(reserved, "new");
  EXPECT_THROW(ReplaceInOneStep(reserved, (dir / "Orvella2.exe").string()), EOSError);
  EXPECT_TRUE(fs::is_directory(dir / "Orvella2.exe" / "inside"));
  EXPECT_EQ(readFile(reserved), "new");
}

TEST_F(FilesOnDisk, ReservingInAMissingFolderNamesTheTarget) {
  try {
    // The error must name the target the caller gave, not the reserved name that could not be
    // made; FAIL catches the case where nothing is thrown.
    ReserveFileBeside((dir / "missing" / "Orvella2.exe").string());
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find("Cannot create file \"" + (dir / "missing" / "Orvella2.exe").string() + "\""),
              std::string::npos)
        << e.Message();
  }
}

}  // namespace

namespace {

struct FolderCase {
  const char* path;
  const char* folder;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.path; }

class FoldersOfPaths : public ::testing::TestWithParam<FolderCase> {};

// FolderOf cuts at the last / or \, whichever comes later, so mixed separators work; a bare name
// gives "." and a path at the root keeps its separator, giving "C:\" or "/" rather than an empty
// folder.
TEST_P(FoldersOfPaths, SplitAtTheLastSeparator) { EXPECT_EQ(FolderOf(GetParam().path), GetParam().folder); }

INSTANTIATE_TEST_SUITE_P(Cases, FoldersOfPaths,
                         ::testing::Values(FolderCase{"Orvella2.exe", "."},
                                           FolderCase{"/opt/orvella/Orvella2.exe", "/opt/orvella"},
                                           FolderCase{"C:\\Program Files\\Orvella\\Orvella2.exe",
                                                      "C:\\Program Files\\Orvella"},
                                           FolderCase{"C:\\Orvella2.exe", "C:\\"},
                                           FolderCase{"/Orvella2.exe", "/"},
                                           FolderCase{"program/sub\\Orvella2.exe", "program/sub"}));

// The real file system with the folder `refused` closed to new files, as the
// system's program folder is to an ordinary user.
class UnwritableFolder : public ForwardingFiles {
 public:
  // Refuses CreateTempFile with EACCES for exactly the string FRefused and passes every other
  // folder to the real file system, so another spelling of the same folder is not refused.
  // FolderWritable is not overridden yet reports false for the refused folder below, so its answer
  // comes through this call.
  explicit UnwritableFolder(std::string refused) : FRefused(std::move(refused)) {}
  std::unique_ptr<FileHandle> CreateTempFile(const std::string& directory, const std::string& prefix,
                                             std::string& path, int& error) override {
    if (directory == FRefused) {
      error = EACCES;
      return nullptr;
    }
    return FReal.CreateTempFile(directory, prefix, path, error);
  }

 private:
  std::string FRefused;
};

}  // namespace

// What keeps a program file from being changed, for files no program holds:
// an unwritable folder is told apart from a free one; the probe leaves no
// file behind.
TEST_F(FilesOnDisk, AnUnwritableFolderIsToldApartFromAFreeOne) {
  write(dir / "Orvella2.exe", "old program");
  const std::string program = (dir / "Orvella2.exe").string();
  const std::string missing = (dir / "sub" / "Orvella2.exe").string();

  // Baseline on the real file system: no holder and a writable folder mean no obstacle, and a
  // missing file counts as not in use.
  EXPECT_FALSE(files.InUse(program));
  EXPECT_TRUE(files.FolderWritable(dir.string()));
  EXPECT_EQ(ObstacleToChanging(files, program), ChangeObstacle::None);
  EXPECT_EQ(ObstacleToChanging(files, missing), ChangeObstacle::None) << "a missing file is in nobody's use";

  UnwritableFolder closed(dir.string());
  EXPECT_FALSE(closed.FolderWritable(dir.string()));
  EXPECT_EQ(ObstacleToChanging(closed, program), ChangeObstacle::FolderNotWritable);
  // The missing file lies in sub, a string that differs from the refused one, so its folder still
  // counts as writable.
  EXPECT_EQ(ObstacleToChanging(closed, missing), ChangeObstacle::None) << "its own folder is writable";

  EXPECT_EQ(readFile(dir / "Orvella2.exe"), "old program");
  // Counting entries shows the writability probe removed its temporary file: only the program file
  // and sub may remain.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2u) << "the program file and sub/, no probe left";
}

}  // namespace orvella
