// The command line: no arguments open the window; job options run without
// it, in the order given; anything else is refused with the reason.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace orvella {

namespace {

using Jobs = std::vector<TUnattendedJob>;
// One-letter names keep the expected job lists in the cases short.
constexpr auto U = TUnattendedJob::Upgrade;
constexpr auto T = TUnattendedJob::Test;
constexpr auto B = TUnattendedJob::Backup;
constexpr auto S = TUnattendedJob::Send;

// One command line and what parsing it must give: whether the window opens, whether help is asked
// for, the jobs in order, and the error text, which is empty when there is none.
struct LineCase {
  std::vector<std::string> arguments;
  bool window;
  bool help;
  Jobs jobs;
  std::string error;
};

// Names each case in test output by its arguments, separated by spaces.
void PrintTo(const LineCase& c, std::ostream* out) {
  for (const auto& a : c.arguments) *out << a << ' ';
}

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, IsParsed) {
  const TCommandLine line = ParseCommandLine(GetParam().arguments);
  EXPECT_EQ(line.Window, GetParam().window);
  EXPECT_EQ(line.Help, GetParam().help);
  EXPECT_EQ(line.Jobs, GetParam().jobs);
  EXPECT_EQ(line.Error, GetParam().error);
}

// A repeated option keeps its first job and reports the repeat, the error names the first unknown
// argument while jobs before it stay listed, options match case-sensitively, and "--help" after a
// job still leaves that job listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        LineCase{{}, true, false, {}, ""},
        LineCase{{"--help"}, false, true, {}, ""},
        LineCase{{"--sakerhetskopiera", "--sand"}, false, false, {B, S}, ""},
        LineCase{{"--sand", "--sakerhetskopiera"}, false, false, {S, B}, ""},
        LineCase{{"--uppgradera", "--testa", "--sakerhetskopiera", "--sand"}, false, false, {U, T, B, S}, ""},
        LineCase{{"--testa", "--help"}, false, true, {T}, ""},
        LineCase{{"--sand", "--sand"}, false, false, {S}, "option '--sand' given twice"},
        LineCase{{"--send"}, false, false, {}, "unknown option '--send'"},
        LineCase{{"--testa", "-platform", "offscreen"}, false, false, {T}, "unknown option '-platform'"},
        LineCase{{""}, false, false, {}, "unknown option ''"},
        LineCase{{"--SAND"}, false, false, {}, "unknown option '--SAND'"}));

// Each option the parser accepts must appear in the usage text.
TEST(CommandLineUsage, NamesEveryOption) {
  const std::string usage = UsageText();
  for (const char* option : {"--uppgradera", "--testa", "--sakerhetskopiera", "--sand", "--help"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_NE(usage.back(), '\n') << "written as lines";
}

}  // namespace

}  // namespace orvella
