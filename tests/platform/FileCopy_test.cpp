// CopyToNewFile: a copy is whole under its name or not there at all, and an
// existing file of that name is never touched, whatever fails on the way.
#include "FaultyFiles.h"
#include "FilesTestSupport.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <random>

namespace orvella {

namespace filestest {
namespace {

// The fixed seed 11 gives the same bytes on every run; random bytes make a cut-short or misordered
// copy unlikely to match by chance.
std::string someBytes(size_t size) {
  std::mt19937 generator(11);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// Made is CopyToNewFile returning true, Kept is it returning false, and Raised is it throwing
// EFCreateError.
enum class Outcome { Made, Kept, Raised };

struct CopyCase {
  const char* name;
  std::function<void(FaultyFiles&, const fs::path& dir)> prepare;
  Outcome outcome;
  // "source" stands for kSource (see the test body); any value other than "-" and "source" is only
  // accepted as a folder when the target is not a regular file.
  std::string targetAfter;  // what the target holds afterwards; "-" none
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class CopyToNewFileTest : public FilesOnDisk, public ::testing::WithParamInterface<CopyCase> {
 protected:
  std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// 700 KiB, so the DiskFull case with 300 KiB of room fails partway through the copy, not at its
// start.
const std::string kSource = someBytes(700 * 1024);  // more than one chunk of the copy

TEST_P(CopyToNewFileTest, LeavesAWholeCopyOrNothing) {
  // fs::remove deletes the folder only when it is empty; with it gone, the folder holds just the
  // source, the target and any leftovers, which the count at the end relies on.
  fs::remove(dir / "sub");
  write(dir / "program.exe", kSource);
  FaultyFiles faulty;
  // Runs after the source is written and before the copy, so faults and a pre-existing target are
  // in place when the copy starts.
  GetParam().prepare(faulty, dir);
  const std::string target = (dir / "program_1.exe").string();

  Outcome outcome;
  try {
    outcome = CopyToNewFile(faulty, (dir / "program.exe").string(), target) ? Outcome::Made : Outcome::Kept;
  } catch (const EFCreateError& error) {
    outcome = Outcome::Raised;
    // The message must name the target, even when the fault struck the temporary file or the
    // source.
    EXPECT_NE(std::string(error.what()).find("Cannot create file \"" + target + "\"."), std::string::npos)
        << error.what();
  }

  EXPECT_EQ(outcome, GetParam().outcome);
  const std::string expected = GetParam().targetAfter == "source" ? kSource : GetParam().targetAfter;
  if (expected == "-") {
    EXPECT_FALSE(fs::exists(dir / "program_1.exe"));
  } else if (fs::is_regular_file(dir / "program_1.exe")) {
    EXPECT_TRUE(readFile(dir / "program_1.exe") == expected) << "the target holds other bytes";
  } else {
    EXPECT_TRUE(fs::is_directory(dir / "program_1.exe")) << "the folder is left alone";
  }
  if (fs::exists(dir / "program.exe")) {
    EXPECT_TRUE(readFile(dir / "program.exe") == kSource) << "the source is left alone";
  }
  // Each temporary file FaultyFiles saw created must be gone, whether it was moved onto the target
  // or deleted after a failure.
  for (const std::string& temporary : faulty.temporaryFiles) EXPECT_FALSE(fs::exists(temporary)) << temporary;
  const std::vector<std::string> left = namesIn(dir);
  // At most the source and the target may remain; a third name would be a leftover temporary file.
  EXPECT_LE(left.size(), 2u) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyToNewFileTest,
    ::testing::Values(
        CopyCase{"NoTarget", [](FaultyFiles&, const fs::path&) {}, Outcome::Made, "source"},
        CopyCase{"TargetExists",
                 [](FaultyFiles&, const fs::path& dir) { std::ofstream(dir / "program_1.exe") << "earlier"; },
                 Outcome::Kept, "earlier"},
        CopyCase{"EmptyTargetExists",
                 [](FaultyFiles&, const fs::path& dir) { std::ofstream(dir / "program_1.exe"); }, Outcome::Kept, ""},
        CopyCase{"DiskFull", [](FaultyFiles& f, const fs::path&) { f.room = 300 * 1024; }, Outcome::Raised, "-"},
        CopyCase{"DiskFullAtOnce", [](FaultyFiles& f, const fs::path&) { f.room = 0; }, Outcome::Raised, "-"},
        CopyCase{"FlushFails", [](FaultyFiles& f, const fs::path&) { f.failFlush = true; }, Outcome::Raised, "-"},
        CopyCase{"NameTakenBeforeTheMove",
                 [](FaultyFiles& f, const fs::path&) {
                   // Writes a file under the target name after the copy is complete but just
                   // before the move, so MoveWithoutReplacing finds the name taken; that file's
                   // "other" must survive and the copy reports Kept.
                   f.beforeMove = [](const std::string&, const std::string& to) { std::ofstream(to) << "other"; };
                 },
                 Outcome::Kept, "other"},
        CopyCase{"TargetIsAFolder",
                 [](FaultyFiles&, const fs::path& dir) { fs::create_directories(dir / "program_1.exe"); },
                 Outcome::Raised, "folder"},
        CopyCase{"SourceMissing", [](FaultyFiles&, const fs::path& dir) { fs::remove(dir / "program.exe"); },
                 Outcome::Raised, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace filestest

}  // namespace orvella
