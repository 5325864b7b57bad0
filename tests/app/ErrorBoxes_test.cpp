// The texts of the two error handlers and of the message boxes, on either
// toolkit: the general box, the last resort and the lines of a box.
#include "WindowTestSupport.h"

#include "platform/Exceptions.h"

#include <stdexcept>

namespace orvella {

// One GeneralErrorText case: the handler's message and the exact text the box shows.
struct ErrorTextCase {
  const char* message;
  const char* shown;
};

class GeneralErrorBox : public ::testing::TestWithParam<ErrorTextCase> {};

// The traced cases compare the last character with '.'. "refused" ends in 'd' and "10061" ends in
// '1', and both sort after '.', so each gains a stop. '!', ')', a quote and a blank sort before it
// and are left alone. "ö" gains a stop because its last UTF-8 byte sorts after '.'. Empty text
// stays empty.
TEST_P(GeneralErrorBox, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
  EXPECT_EQ(GeneralErrorText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, GeneralErrorBox,
                         ::testing::Values(ErrorTextCase{"Connection refused", "Connection refused."},
                                           ErrorTextCase{"Done.", "Done."}, ErrorTextCase{"Stop!", "Stop!"},
                                           ErrorTextCase{"Trailing blank ", "Trailing blank "},
                                           ErrorTextCase{"Invalid data type for '1'", "Invalid data type for '1'"},
                                           ErrorTextCase{"Code 10061", "Code 10061."},
                                           ErrorTextCase{"(closed)", "(closed)"},
                                           ErrorTextCase{"Filen är låst: ö", "Filen är låst: ö."},
                                           ErrorTextCase{"", ""}));

// An OS error with code 5 and a plain std::runtime_error both become Stop boxes under the
// program's title, showing their message plus a full stop. The code itself does not appear in the
// text. The test continues after each handler runs, so a handled error does not end the program.
TEST_F(WindowTest, ErrorsOfHandlersReachTheGeneralBoxAndTheProgramGoesOn) {
  RunHandler([] { throw EOSError("A call to an OS function failed", 5); });
  RunHandler([] { throw std::runtime_error("plain error"); });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[0].Title, "Orvella Uppgradering");
  EXPECT_EQ(boxes[0].Text, "A call to an OS function failed.");
  EXPECT_EQ(boxes[1].Text, "plain error.");
}

// The last-resort text names the exception's class and the module, then puts the message on a line
// of its own. Unlike the general box, it adds a stop after "!" and after a closing quote, and adds
// none after a text that already ends in '.'.
TEST_F(WindowTest, TheLastResortBoxNamesTheErrorAndTheModule) {
  EXPECT_EQ(LastResortText(EFOpenError("Cannot open file \"x\""), "Orvella2Upp"),
            "Exception EFOpenError in module Orvella2Upp at 00000000.\nCannot open file \"x\".");
  EXPECT_EQ(LastResortText(Exception("Ends in a stop."), "Orvella2Upp"),
            "Exception Exception in module Orvella2Upp at 00000000.\nEnds in a stop.");
  // Showing the last-resort error gives exactly one box, whose title differs from the general
  // box's.
  ShowLastResortError(Exception("Library missing!"), "Orvella2Upp");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, "Application Error");
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[0].Text, "Exception Exception in module Orvella2Upp at 00000000.\nLibrary missing!.");
}

// The texts of the program break their lines with a carriage return alone;
// a box shows each such line on a line of its own.
struct BoxLinesCase {
  const char* text;
  const char* shown;
};

class BoxLinesOf : public ::testing::TestWithParam<BoxLinesCase> {};

// The cases show the rule: "\r\n" becomes one "\n", a lone "\r" becomes "\n", and an existing "\n"
// is kept. So "\r\n\r" gives "\n\n".
TEST_P(BoxLinesOf, ACarriageReturnStartsALine) { EXPECT_EQ(BoxLines(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Texts, BoxLinesOf,
                         ::testing::Values(BoxLinesCase{"one\rtwo", "one\ntwo"}, BoxLinesCase{"one\r\ntwo", "one\ntwo"},
                                           BoxLinesCase{"one\ntwo", "one\ntwo"}, BoxLinesCase{"a\r\rb", "a\n\nb"},
                                           BoxLinesCase{"end\r", "end\n"}, BoxLinesCase{"\r\n\r", "\n\n"},
                                           BoxLinesCase{"plain", "plain"}, BoxLinesCase{"", ""}));

}  // namespace orvella
