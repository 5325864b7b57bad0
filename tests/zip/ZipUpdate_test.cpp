// Updates beyond the program's one add: the overwrite modes when a found
// file's name is already an entry (by date, never, or by asking through the
// event or the prompt's question), BeginUpdate on a closed archive, and the
// parameterless add with its file and exclusion masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "platform/CodePages.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace orvella {

namespace {

using namespace ziptest;

// Each test gets its own archiver, and its archive lies in root, outside base, the folder that the
// adds search from.
class ZipUpdates : public ScratchTest {
 protected:
  fs::path archive() const { return root / "updates.zip"; }

  // This follows the same order as zipAsTheProgramDoes: the base folder is set after Open.
  // Temporary files go under root, so TearDown removes them with the scratch folder.
  void openArchive() {
    zip.SetFileName(archive().string());
    zip.SetTempDir(Utf8ToUtf16(root.string()));
    zip.Open(fmCreate);
    zip.SetBaseDir(base.string());
  }

  // The readers check the archive before it is extracted. extracted empties root/"out" first, so a
  // test can call this more than once.
  std::map<std::string, std::string> entries() {
    expectReadersAccept(archive());
    return extracted(archive(), root / "out");
  }

  TZipArchiver zip;
};

// ---- by date and never

enum class Stamp { Older, SameTwoSeconds, Newer };

// mode is the overwrite mode for the second add only. second is the write time given to the file
// before that add. expected is the content the entry must hold at the end.
struct DateCase {
  const char* name;
  TZipOverwriteMode mode;
  Stamp second;
  const char* expected;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class OverwriteByDate : public ZipUpdates, public ::testing::WithParamInterface<DateCase> {};

// Both adds find the same name, so FileCount stays 1 whatever the mode decides. Only the content
// shows whether the second add replaced the entry.
TEST_P(OverwriteByDate, DecidesWhetherTheSecondAddReplaces) {
  const DateCase& c = GetParam();
  const fs::path file = base / "a.gbk";
  writeFile(file, "first");
  setLocalTime(file, 2024, 5, 17, 12, 0, 0);
  openArchive();
  zip.Options().OverwriteMode = c.mode;
  zip.AddMatching(std::string("a.gbk"));

  writeFile(file, "second");
  switch (c.second) {
    case Stamp::Older: setLocalTime(file, 2024, 5, 16, 12, 0, 0); break;
    // 12:00:01 falls into the same two-second DOS step as the first add's 12:00:00. The stored
    // times are then equal, so both omIfNewer and omIfOlder keep "first".
    case Stamp::SameTwoSeconds: setLocalTime(file, 2024, 5, 17, 12, 0, 1); break;
    case Stamp::Newer: setLocalTime(file, 2024, 5, 18, 12, 0, 0); break;
  }
  zip.AddMatching(std::string("a.gbk"));
  EXPECT_EQ(zip.FileCount(), 1);
  zip.Close();
  EXPECT_EQ(entries(), (std::map<std::string, std::string>{{"a.gbk", c.expected}}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OverwriteByDate,
    ::testing::Values(DateCase{"alwaysReplacesEvenWithOlder", omAlways, Stamp::Older, "second"},
                      DateCase{"neverReplacesEvenWithNewer", omNever, Stamp::Newer, "first"},
                      DateCase{"ifNewerReplacesWithNewer", omIfNewer, Stamp::Newer, "second"},
                      DateCase{"ifNewerKeepsForOlder", omIfNewer, Stamp::Older, "first"},
                      DateCase{"ifNewerKeepsForTheSameDosTime", omIfNewer, Stamp::SameTwoSeconds, "first"},
                      DateCase{"ifOlderReplacesWithOlder", omIfOlder, Stamp::Older, "second"},
                      DateCase{"ifOlderKeepsForNewer", omIfOlder, Stamp::Newer, "first"},
                      DateCase{"ifOlderKeepsForTheSameDosTime", omIfOlder, Stamp::SameTwoSeconds, "first"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- by asking

struct PromptCase {
  // answers are matched to the questions in the order they are asked. questions is how many
  // overwrite questions must be asked. modeAfter is the OverwriteMode after the add, since an
  // answer "to all" switches it to omAlways or omNever.
  const char* name;
  std::vector<TZipOverwriteAnswer> answers;
  bool withPrompt;
  size_t questions;
  TZipOverwriteMode modeAfter;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class OverwriteByAsking : public ZipUpdates, public ::testing::WithParamInterface<PromptCase> {
 protected:
  const std::vector<std::string> names = {"a.gbk", "b.gbk", "c.gbk"};

  // Archives the three files, then writes them anew for a second add.
  void firstAddThenChange() {
    // The first add runs with the default mode into an empty archive, and only then is omPrompt
    // set. Only the second add can ask.
    for (const std::string& name : names) writeFile(base / name, "old " + name);
    openArchive();
    zip.AddMatching(std::string("*.gbk"));
    for (const std::string& name : names) writeFile(base / name, "new " + name);
    zip.Options().OverwriteMode = omPrompt;
  }
};

TEST_P(OverwriteByAsking, TheQuestionsAnswersDecide) {
  const PromptCase& c = GetParam();
  firstAddThenChange();
  ScriptedPrompt prompt;
  prompt.overwriteAnswers.assign(c.answers.begin(), c.answers.end());
  // With no prompt set, no question can be asked and nothing is replaced. The local prompt still
  // records zero texts for the checks below.
  zip.SetFailurePrompt(c.withPrompt ? &prompt : nullptr);
  zip.AddMatching(std::string("*.gbk"));
  EXPECT_EQ(zip.Options().OverwriteMode, c.modeAfter);
  zip.Close();

  // The search's order is the listing's: read from each question which entry
  // it was about, and what its answer (or an answer "to all" before it) meant.
  ASSERT_EQ(prompt.overwriteTexts.size(), c.questions);
  std::map<std::string, std::string> expected;
  for (const std::string& name : names) expected[name] = "old " + name;
  std::optional<bool> toAll;
  std::set<std::string> asked;
  for (size_t i = 0; i < prompt.overwriteTexts.size(); ++i) {
    const std::string& text = prompt.overwriteTexts[i];
    // A text such as: Overwrite file "b.gbk" with ".../b.gbk" gives the entry name b.gbk, the text
    // between its first two quotes.
    const size_t open = text.find('"'), close = text.find('"', open + 1);
    const std::string name = text.substr(open + 1, close - open - 1);
    asked.insert(name);
    EXPECT_EQ(text, "Overwrite file \"" + name + "\" with \"" + (base / name).string() + "\"");
    // The i-th answer belongs to the i-th question, because ScriptedPrompt pops its answers in
    // order.
    const TZipOverwriteAnswer answer = c.answers[i];
    if (answer == TZipOverwriteAnswer::Yes || answer == TZipOverwriteAnswer::YesToAll) expected[name] = "new " + name;
    if (answer == TZipOverwriteAnswer::YesToAll) toAll = true;
    if (answer == TZipOverwriteAnswer::NoToAll) toAll = false;
  }
  // The names found after an answer "to all" are not asked about.
  if (toAll == true) {
    for (const std::string& name : names) {
      if (!asked.count(name)) expected[name] = "new " + name;
    }
  }
  EXPECT_EQ(entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteByAsking,
    ::testing::Values(
        PromptCase{"yesNoYes",
                   {TZipOverwriteAnswer::Yes, TZipOverwriteAnswer::No, TZipOverwriteAnswer::Yes}, true, 3, omPrompt},
        PromptCase{"noToAllSwitchesToNever", {TZipOverwriteAnswer::NoToAll}, true, 1, omNever},
        PromptCase{"yesToAllSwitchesToAlways", {TZipOverwriteAnswer::YesToAll}, true, 1, omAlways},
        PromptCase{"noThenYesToAll", {TZipOverwriteAnswer::No, TZipOverwriteAnswer::YesToAll}, true, 2, omAlways},
        PromptCase{"withoutAPromptNothingIsReplaced", {}, false, 0, omPrompt}),
    [](const auto& info) { return std::string(info.param.name); });

// With the event set, the prompt's overwrite question is never asked, although a prompt is
// installed. The event is called once for each name that already exists, and each call decides
// that name alone.
TEST_F(OverwriteByAsking, TheEventDecidesInsteadOfTheQuestion) {
  firstAddThenChange();
  ScriptedPrompt prompt;
  zip.SetFailurePrompt(&prompt);
  std::vector<std::string> asked;
  zip.OnConfirmOverwrite = [&](TZipBaseArchiver* sender, const std::u16string& source, const std::u16string& entry,
                               bool& confirm) {
    EXPECT_EQ(sender, &zip);
    EXPECT_TRUE(confirm) << "Confirm is preset to replace";
    // source is the found file's full path. entry is the name relative to base.
    EXPECT_EQ(Utf16ToUtf8(source), (base / Utf16ToUtf8(entry)).string());
    asked.push_back(Utf16ToUtf8(entry));
    confirm = entry != u"b.gbk";
  };
  zip.AddMatching(std::string("*.gbk"));
  zip.Close();
  EXPECT_TRUE(prompt.overwriteTexts.empty());
  // Sorting makes the check independent of the order of the search.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, names);
  EXPECT_EQ(entries(), (std::map<std::string, std::string>{
                           {"a.gbk", "new a.gbk"}, {"b.gbk", "old b.gbk"}, {"c.gbk", "new c.gbk"}}));
}

// ---- BeginUpdate and the parameterless add

TEST_F(ZipUpdates, BeginUpdateCreatesAClosedArchiveThatDoesNotExistYet) {
  writeFile(base / "a.gbk", "aa");
  writeFile(base / "b.gbk", "bb");
  zip.SetFileName(archive().string());
  zip.SetBaseDir(base.string());
  // BeginUpdate on a closed archive whose file does not exist yet opens it. It creates a file that
  // stays empty until EndUpdate.
  zip.BeginUpdate();
  EXPECT_TRUE(zip.Active());
  zip.AddMatching(std::string("a.gbk"));
  zip.AddMatching(std::string("b.gbk"));
  EXPECT_EQ(fs::file_size(archive()), 0u) << "nothing is written before the outermost EndUpdate";
  zip.EndUpdate();
  zip.Close();
  EXPECT_EQ(entries(), (std::map<std::string, std::string>{{"a.gbk", "aa"}, {"b.gbk", "bb"}}));
}

TEST_F(ZipUpdates, BeginUpdateRefusesAClosedArchiveThatExistsAndLeavesItAlone) {
  // The file exists but is no zip. BeginUpdate must throw native error 44, leave the archiver
  // inactive, and keep the bytes unchanged.
  writeFile(archive(), "not ours to empty");
  zip.SetName("zKomprimering");
  zip.SetFileName(archive().string());
  try {
    zip.BeginUpdate();
    ADD_FAILURE() << "an archive that cannot be read was opened";
  } catch (const EZipException& e) {
    EXPECT_EQ(e.NativeError(), 44);
  }
  EXPECT_FALSE(zip.Active());
  EXPECT_EQ(readFile(archive()), "not ours to empty");
}

// A file is taken when it matches a file mask and no exclusion mask. c.dat matches no file mask.
// skip* leaves out skip.gbk. hoppa leaves out its folder with e.gbk. The search goes into sub,
// which gives the entry name sub/d.gbk.
TEST_F(ZipUpdates, AddTakesTheFileMasksLeavingOutTheExclusionMasks) {
  writeFile(base / "a.gbk", "a");
  writeFile(base / "b.txt", "b");
  writeFile(base / "c.dat", "c");
  writeFile(base / "skip.gbk", "skipped by name");
  writeFile(base / "sub" / "d.gbk", "d");
  writeFile(base / "hoppa" / "e.gbk", "skipped with its folder");
  zip.FileMasks() = {u"*.gbk", u"*.txt"};
  zip.ExclusionMasks() = {u"skip*", u"hoppa"};
  // The masks are set, but Add throws as long as the archive is not open.
  EXPECT_THROW(zip.Add(), EZipException) << "the archive is not open";
  openArchive();
  zip.Add();
  zip.Close();
  EXPECT_EQ(entries(), (std::map<std::string, std::string>{
                           {"a.gbk", "a"}, {"b.txt", "b"}, {"sub/d.gbk", "d"}}));
}

}  // namespace

}  // namespace orvella
