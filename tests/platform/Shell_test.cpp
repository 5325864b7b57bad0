// Running a program with administrator rights, on every platform: the
// command line that carries its arguments, and what a run reports for each
// answer of the system (a stand-in shell: the system's prompt cannot be
// answered by a test).
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace orvella {

namespace {

// One row of the quoting table: the arguments handed to QuoteArguments and the exact command line
// expected back; name only labels the case in reports.
struct QuoteCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string line;
};

// Lets the test framework show a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class QuotedArguments : public ::testing::TestWithParam<QuoteCase> {};

// The whole line is compared, so separators and quoting must match byte for byte.
TEST_P(QuotedArguments, SplitBackIntoTheSameArguments) {
  EXPECT_EQ(QuoteArguments(GetParam().arguments), GetParam().line);
}

// The rows show the rules: arguments join with single blanks, and an empty list gives an empty
// line. An argument with no blank, tab or quote passes unchanged, even with backslashes. An empty
// argument becomes "". A blank or tab wraps the argument in quotes, and an inner quote gets a
// backslash. Backslashes before a quote are doubled plus one: two backslashes then a quote become
// five backslashes then a quote. A trailing backslash inside quotes is doubled so that it cannot
// escape the closing quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedArguments,
    ::testing::Values(QuoteCase{"none", {}, ""}, QuoteCase{"plain", {"--uppgradera"}, "--uppgradera"},
                      QuoteCase{"two", {"--uppgradera", "x"}, "--uppgradera x"},
                      QuoteCase{"empty", {"a", ""}, "a \"\""},
                      QuoteCase{"blank", {"C:\\Program Files\\Orvella"}, "\"C:\\Program Files\\Orvella\""},
                      QuoteCase{"tab", {"a\tb"}, "\"a\tb\""},
                      QuoteCase{"quote", {"say \"hej\""}, "\"say \\\"hej\\\"\""},
                      QuoteCase{"backslashes before a quote", {"a\\\\\"b"}, "\"a\\\\\\\\\\\"b\""},
                      QuoteCase{"trailing backslash in quotes", {"C:\\Mapp med blank\\"},
                                "\"C:\\Mapp med blank\\\\\""},
                      QuoteCase{"backslashes left alone", {"C:\\Orvella\\"}, "C:\\Orvella\\"},
                      QuoteCase{"Swedish", {"Företag 1"}, "\"Företag 1\""}),
    [](const auto& info) {
      // Test names may only hold letters, digits and underscores, so "backslashes before a quote"
      // is reported as backslashes_before_a_quote.
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// A shell that answers as told and notes what it was asked.
class ScriptedShell : public ElevationShell {
 public:
  // What StartElevated answers, for every call.
  Start StartAnswer = Start::Started;
  // Handed back through error only when StartAnswer is Failed; other answers leave the caller's
  // error as it was.
  int StartError = 0;
  // False makes WaitForExit fail with WaitError instead of giving ExitCode.
  bool WaitAnswer = true;
  unsigned long ExitCode = 0;
  int WaitError = 0;
  // The arguments of the last StartElevated call, kept so that a test can check what RunElevated
  // asked for.
  std::string Program, Parameters;
  // Counts WaitForExit calls, including ones that fail.
  int Waits = 0;

  // Records the request before answering, so the record exists even when the answer is Declined or
  // Failed.
  Start StartElevated(const std::string& program, const std::string& parameters, int& error) override {
    Program = program;
    Parameters = parameters;
    if (StartAnswer == Start::Failed) error = StartError;
    return StartAnswer;
  }
  // The count goes up before the answer is chosen, so a lost wait still counts as one.
  bool WaitForExit(unsigned long& exitCode, int& error) override {
    ++Waits;
    if (!WaitAnswer) {
      error = WaitError;
      return false;
    }
    exitCode = ExitCode;
    return true;
  }
};

// The first four fields script the shell; outcome, reportedExit, reportedError and waits are what
// the run must report.
struct RunCase {
  const char* name;
  ElevationShell::Start start;
  int startError;
  bool waited;
  unsigned long exitCode;
  ElevatedOutcome outcome;
  unsigned long reportedExit;
  int reportedError;
  int waits;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ElevatedRuns : public ::testing::TestWithParam<RunCase> {};

// Every row runs the same program with one plain argument, which QuoteArguments passes through
// unchanged as the parameters.
TEST_P(ElevatedRuns, ReportTheSystemsAnswer) {
  const RunCase& c = GetParam();
  ScriptedShell shell;
  shell.StartAnswer = c.start;
  shell.StartError = c.startError;
  shell.WaitAnswer = c.waited;
  shell.ExitCode = c.exitCode;
  // Fixed for all rows; only a failed wait may surface it, as in lost_while_waiting.
  shell.WaitError = 6;
  // The program path, blanks and all, goes to the shell as it is; only the arguments are joined
  // into one line.
  const ElevatedRun run = RunElevated(shell, "C:\\Program Files\\Orvella\\Orvella2Upp.exe", {"--uppgradera"});
  EXPECT_EQ(shell.Program, "C:\\Program Files\\Orvella\\Orvella2Upp.exe");
  EXPECT_EQ(shell.Parameters, "--uppgradera");
  EXPECT_EQ(run.Outcome, c.outcome);
  EXPECT_EQ(run.ExitCode, c.reportedExit);
  EXPECT_EQ(run.Error, c.reportedError);
  // With the Declined and Failed answers, the waited field of the row never matters, because no
  // wait happens.
  EXPECT_EQ(shell.Waits, c.waits) << "only a started program is waited for";
}

using Start = ElevationShell::Start;
// Exit code 3 is still Finished, with the code reported and no error: the run itself worked.
// Declined reports neither error nor exit code. A failed start carries the shell's error, 2 here.
// A lost wait is Failed with the wait's error, 6, after one wait.
INSTANTIATE_TEST_SUITE_P(
    Answers, ElevatedRuns,
    ::testing::Values(RunCase{"succeeded", Start::Started, 0, true, 0, ElevatedOutcome::Finished, 0, 0, 1},
                      RunCase{"ended_with_a_failure", Start::Started, 0, true, 3, ElevatedOutcome::Finished, 3, 0, 1},
                      RunCase{"declined", Start::Declined, 0, true, 0, ElevatedOutcome::Declined, 0, 0, 0},
                      RunCase{"not_started", Start::Failed, 2, true, 0, ElevatedOutcome::Failed, 0, 2, 0},
                      RunCase{"lost_while_waiting", Start::Started, 0, false, 0, ElevatedOutcome::Failed, 0, 6, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty program fails with ENOENT before the shell is asked, so Program stays empty and nothing
// is waited for.
TEST(ElevatedRun, WithoutAProgramNothingIsAsked) {
  ScriptedShell shell;
  const ElevatedRun run = RunElevated(shell, "", {"--uppgradera"});
  EXPECT_EQ(run.Outcome, ElevatedOutcome::Failed);
  EXPECT_EQ(run.Error, ENOENT);
  EXPECT_EQ(shell.Program, "");
  EXPECT_EQ(shell.Waits, 0);
}

// OwnProgramFile must name the running executable, which for this test binary contains Shell_test.
TEST(ElevatedRun, TheOwnProgramFileIsThisTest) {
  const std::string own = OwnProgramFile();
  EXPECT_NE(own.find("Shell_test"), std::string::npos) << own;
}

}  // namespace

}  // namespace orvella
